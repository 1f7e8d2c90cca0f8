#!/usr/bin/env bash
# Installs what is missing, builds Vermix and its local fake server, starts the
# server with its sample company and opens Vermix pointed at it.
#
# On a machine without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it
# renders a tour instead: Vermix runs under the offscreen platform, signs in
# through its sign-in screen, visits every screen and writes one PNG per screen
# into a folder named at the end (./tour, or VERMIX_TOUR_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target vermix fake-server vermix-tour

# The demo accounts of the fake server.
EMAIL=julien.petit@atelier-vert.fr
TWO_FACTOR_EMAIL=claire.martin@atelier-vert.fr
PASSWORD=AtelierVert2025
CODE=123456

work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

port=${VERMIX_TRYOUT_PORT:-8787}
while listening "$port"; do port=$((port + 1)); done
# The server's log of writes goes to this terminal (and to a file, shown if it fails to start).
./build/tools/fake-server/fake-server --port "$port" > >(tee "$work/fake-server.log") 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  listening "$port" && break
  if ! kill -0 "$server_pid" 2>/dev/null; then echo "Le serveur d'essai n'a pas démarré." >&2; exit 1; fi
  sleep 0.1
done

# The try-out's own settings: the fake server on loopback and its test salt.
cat >"$work/appsettings.json" <<JSON
{
  "Api": { "baseUrl": "http://127.0.0.1:$port", "timeoutSeconds": 30 },
  "Updates": { "feedUrl": "http://127.0.0.1:$port/desktop-mac/appcast.xml" },
  "E2E": { "hkdfSalt": "test-salt-13c" }
}
JSON

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out=${VERMIX_TOUR_DIR:-$PWD/tour}
  echo "Pas d'affichage : visite de Vermix rendue en images (serveur d'essai sur le port $port)."
  QT_QPA_PLATFORM=offscreen ./build/tools/tour/vermix-tour --settings "$work/appsettings.json" --out "$out" \
    --email "$TWO_FACTOR_EMAIL" --password "$PASSWORD" --code "$CODE" --setup-email "$EMAIL"
else
  echo "Serveur d'essai sur http://127.0.0.1:$port"
  echo "Connexion : $EMAIL / $PASSWORD  (ou $TWO_FACTOR_EMAIL, code $CODE)"
  # The server keeps its sessions and every write in memory and stops when
  # Vermix closes: each try-out starts from the sample company and asks to
  # sign in. Vermix needs a Secret Service for its keychain: without one on
  # the session bus it runs with a private keyring of its own, in a fresh HOME
  # deleted on exit.
  secrets_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  secrets_activatable() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.ListActivatableNames 2>/dev/null | grep -q '"org.freedesktop.secrets"'
  }
  if secrets_owner || secrets_activatable; then
    ./build/src/vermix --settings "$work/appsettings.json" "$@"
  elif command -v gnome-keyring-daemon >/dev/null && command -v dbus-run-session >/dev/null; then
    echo "Pas de trousseau (Secret Service) dans cette session : trousseau privé le temps de l'essai."
    # The private session gets a HOME and runtime folder of its own: the display stays reachable.
    export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
      export WAYLAND_DISPLAY="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY"
    fi
    # Its file panels open in the user's own documents folder, not in that
    # HOME: the private session's user-dirs name it.
    documents=$(xdg-user-dir DOCUMENTS 2>/dev/null || true)
    if [ -z "$documents" ] || [ ! -d "$documents" ] || [ "$documents" = "$HOME" ]; then documents="$HOME/Documents"; fi
    if [ ! -d "$documents" ]; then documents="$HOME"; fi
    echo "Dossier des documents (exports, téléchargements) : $documents"
    sh tests/support/run-with-keyring.sh sh -c 'printf "XDG_DOCUMENTS_DIR=\"%s\"\n" "$1" >"$XDG_CONFIG_HOME/user-dirs.dirs"; shift; exec "$@"' \
      sh "$documents" ./build/src/vermix --settings "$work/appsettings.json" "$@"
  else
    echo "Pas de trousseau (Secret Service) : « Rester connecté » ne gardera rien." >&2
    ./build/src/vermix --settings "$work/appsettings.json" "$@"
  fi
fi
