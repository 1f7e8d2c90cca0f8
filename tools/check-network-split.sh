#!/bin/sh
# Lists what the program's objects need from Qt Network (any symbol that
# libQt6Network or libQCoro6Network defines, and any QNetwork*/QSsl*/QHttp*
# name). Only QtHttpClient may need any: the rest of the program must start
# without loading Qt Network.
# Usage: tools/check-network-split.sh [build-dir]
set -eu
build=${1:-build}
libdir=$(dirname "$(readlink -f "$(ldconfig -p | awk '/libQt6Network\.so\.6 .*x86-64/ {print $NF; exit}')")")
objects=$(find "$build/src/CMakeFiles" -name '*.o' | sort)
[ -n "$objects" ] || { echo "no object files under $build/src/CMakeFiles" >&2; exit 2; }

exported=$(mktemp)
trap 'rm -f "$exported"' EXIT
for lib in "$libdir/libQt6Network.so.6" "$libdir/libQCoro6Network.so.0"; do
    nm -D --defined-only "$lib" | awk '{print $NF}'
done | sed 's/@.*//' | sort -u >"$exported"

status=0
others=0
for object in $objects; do
    fromLibrary=$(nm --undefined-only "$object" | awk '{print $NF}' | sort -u | comm -12 - "$exported" | c++filt)
    byName=$(nm -C --undefined-only "$object" | grep -E 'QNetwork|QSsl|QHttp' | sed 's/^ *U //' || true)
    hits=$(printf '%s\n%s\n' "$fromLibrary" "$byName" | grep . | sort -u || true)
    case "$object" in
    */QtHttpClient.cpp.o)
        echo "$object (the client itself): $(printf '%s\n' "$hits" | grep -c .) Qt Network symbols" ;;
    *)
        others=$((others + 1))
        if [ -n "$hits" ]; then
            echo "$object needs Qt Network:"
            printf '%s\n' "$hits" | sed 's/^/    /'
            status=1
        fi ;;
    esac
done
[ "$status" -eq 0 ] && echo "$others other objects: no Qt Network symbol"
exit "$status"
