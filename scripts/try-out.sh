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
./build/tools/fake-server/fake-server --port "$port" >"$work/fake-server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  listening "$port" && break
  if ! kill -0 "$server_pid" 2>/dev/null; then cat "$work/fake-server.log" >&2; exit 1; fi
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
    --email "$TWO_FACTOR_EMAIL" --password "$PASSWORD" --code "$CODE"
else
  echo "Serveur d'essai sur http://127.0.0.1:$port"
  echo "Connexion : $EMAIL / $PASSWORD  (ou $TWO_FACTOR_EMAIL, code $CODE)"
  ./build/src/vermix --settings "$work/appsettings.json" "$@"
fi
