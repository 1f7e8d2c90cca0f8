#!/bin/sh
# Runs a command against a private Secret Service: a D-Bus session of its own,
# a fresh HOME, and a gnome-keyring unlocked with a test password. Nothing of
# the user's own session or keyring is touched.
#
#   tests/support/run-with-keyring.sh COMMAND [ARGS...]
#
# The command sees VERMIX_REQUIRE_SECRET_SERVICE=1: tests that need the keyring
# then fail, instead of skipping, if it does not answer.
set -eu

if [ "${VERMIX_KEYRING_SESSION:-}" != "1" ]; then
    export VERMIX_KEYRING_SESSION=1
    exec dbus-run-session -- sh "$0" "$@"
fi

workdir=$(mktemp -d "${TMPDIR:-/tmp}/vermix-keyring.XXXXXX")
daemon_pid=""
cleanup() {
    if [ -n "$daemon_pid" ]; then
        kill "$daemon_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$workdir/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$workdir/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$workdir" "$XDG_RUNTIME_DIR"
# The desktop of the caller must not steer QtKeychain towards another backend.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID \
    GNOME_KEYRING_CONTROL 2>/dev/null || true

# The daemon reads the password on stdin, creates and unlocks the login
# keyring, then prints the variables its clients need.
printed=$(printf '%s' "vermix-test-keyring" | gnome-keyring-daemon --unlock --components=secrets)
for assignment in $printed; do
    case "$assignment" in
        [A-Za-z_]*=*) export "$assignment" ;;
    esac
done

daemon_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null \
    | awk '/uint32/ { print $2 }') || daemon_pid=""

export VERMIX_REQUIRE_SECRET_SERVICE=1
status=0
"$@" || status=$?
exit "$status"
