#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#
#   scripts/run-tests.sh              the ordinary build (build/)
#   scripts/run-tests.sh --sanitize   the test programs under AddressSanitizer
#                                     and UndefinedBehaviorSanitizer, leak
#                                     detection on (build-sanitize/)
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
if [ "${1:-}" = "--sanitize" ]; then sanitize=1; fi

bash scripts/install-deps.sh
# Heavy template code: about 2 GB per compiler, so memory can bound the jobs too.
jobs=${VERMIX_JOBS:-$(nproc)}
mem_jobs=$(( $(awk '/MemAvailable/ {print int($2 / 2097152)}' /proc/meminfo) ))
[ "$mem_jobs" -ge 1 ] && [ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs
export QT_QPA_PLATFORM=offscreen

if [ $sanitize -eq 0 ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --parallel "$jobs"
  ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
  exit 0
fi

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERMIX_SANITIZE=ON -DVERMIX_BUILD_BENCHMARKS=OFF
cmake --build build-sanitize --parallel "$jobs" \
  --target vermix_models_tests vermix_core_tests vermix_ui_tests vermix_app_tests
# Leaks of the system libraries Qt loads (fonts, D-Bus, GPU stubs) are theirs, not ours.
supp=$PWD/tests/sanitizers/lsan.supp
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:strict_init_order=1
export LSAN_OPTIONS=suppressions=$supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/sanitizers/ubsan.supp
# Each test program runs whole (one process), so that leak detection sees its
# complete run; the keychain suite needs its private D-Bus session.
status=0
for program in vermix_models_tests vermix_core_tests vermix_ui_tests vermix_app_tests; do
  echo "== $program"
  if [ "$program" = vermix_core_tests ]; then
    "build-sanitize/tests/$program" --gtest_filter='-SystemKeychainTest.*' --gtest_brief=1 || status=1
    sh tests/support/run-with-keyring.sh "build-sanitize/tests/$program" --gtest_filter='SystemKeychainTest.*' \
      --gtest_brief=1 || status=1
  else
    "build-sanitize/tests/$program" --gtest_brief=1 || status=1
  fi
done
exit $status
