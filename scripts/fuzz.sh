#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers on) and runs each one for a chosen time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS: run time per target (default 600). TARGET: among fuzz_wire_records,
# fuzz_module_records, fuzz_typed_input, fuzz_sealed_body, fuzz_local_cache,
# fuzz_number_text, fuzz_key_case, fuzz_http_response_reader, fuzz_body_inflater,
# fuzz_server_error_message (default: all). FUZZ_PARALLEL targets run at
# once (default 3), FUZZ_JOBS compile jobs (default 3). Corpora grow in
# build-fuzz/corpus/<target>, seeded from the sample bodies of tests/fixtures
# and the seeds of tests/fuzz/corpus; a crash is written to
# build-fuzz/findings/<target>/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_wire_records fuzz_module_records fuzz_typed_input fuzz_sealed_body fuzz_local_cache fuzz_number_text
    fuzz_key_case fuzz_http_response_reader fuzz_body_inflater fuzz_server_error_message)
fi
parallel=${FUZZ_PARALLEL:-3}
jobs=${FUZZ_JOBS:-3}

# The fuzz toolchain only: the ordinary dependencies first, then clang.
bash scripts/install-deps.sh
mapfile -t fuzz_packages < <(grep -v '^#' scripts/fuzz-deps.txt | grep -v '^$')
missing=()
for p in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVERMIX_BUILD_FUZZERS=ON -DVERMIX_BUILD_TESTS=OFF -DVERMIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target "${targets[@]}"

# Seeds: the sample bodies for the readers of JSON, small texts for the others.
seed() {
  local target=$1 dir=build-fuzz/corpus/$1
  mkdir -p "$dir"
  case $target in
    fuzz_wire_records|fuzz_module_records|fuzz_local_cache|fuzz_sealed_body)
      find tests/fixtures -name '*.json' -size -64k -exec cp -n {} "$dir/" \; ;;
  esac
  if [ -d "tests/fuzz/corpus/$target" ]; then cp -n "tests/fuzz/corpus/$target"/* "$dir/" 2>/dev/null || true; fi
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen

run() {
  local target=$1 findings=build-fuzz/findings/$1 log=build-fuzz/logs/$1.log
  mkdir -p "$findings" build-fuzz/logs
  seed "$target"
  if "build-fuzz/tests/fuzz/$target" "build-fuzz/corpus/$target" -max_total_time="$seconds" -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$findings/" -timeout=25 -rss_limit_mb=2048 >"$log" 2>&1; then
    echo "$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}') executions, no finding"
  else
    echo "$target: FINDING, see $log and $findings/"
    return 1
  fi
}

status=0
pids=()
names=()
for target in "${targets[@]}"; do
  run "$target" &
  pids+=($!)
  names+=("$target")
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
