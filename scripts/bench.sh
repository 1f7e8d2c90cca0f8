#!/usr/bin/env bash
# Builds every benchmark (Release, in build-release/), runs them one after
# another and ends with all their goal lines and how many were met:
#
#   scripts/bench.sh
#
# Benchmarks are the *_bench targets of tools/benchmarks (see benchmarks.list
# in the build folder); each prints "goal NAME: MEASURED (goal TARGET) met|missed".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# The idle benchmark starts the fake server, built with the tests.
jobs=${VERMIX_JOBS:-$(nproc)}
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --parallel "$jobs" --target benchmarks
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

log=$(mktemp "${TMPDIR:-/tmp}/vermix-bench.XXXXXX")
trap 'rm -f "$log"' EXIT
while IFS= read -r program; do
  [ -n "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  # The start-up benchmark starts Vermix itself: against a private keyring,
  # never the user's own session.
  runner=()
  case "$name" in
    startup_*) runner=(sh tests/support/run-with-keyring.sh) ;;
  esac
  if ! "${runner[@]}" "$program" 2>&1 | tee -a "$log"; then
    echo "goal $name: stopped with an error (goal runs to its end) missed" >>"$log"
  fi
done <build-release/tools/benchmarks/benchmarks.list

echo
echo "== goals"
grep '^goal ' "$log" || true
met=$(grep -c '^goal .* met$' "$log" || true)
missed=$(grep -c '^goal .* missed$' "$log" || true)
echo "$met met, $missed missed"
