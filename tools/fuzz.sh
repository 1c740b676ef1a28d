#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build/fuzz, then runs each for a given time
# (2 GB memory, 10 s per input). New inputs go to build/fuzz/corpus/<target>;
# an input that fails is left in build/fuzz/findings/<target>/ and belongs,
# once mended, in tests/fuzz/corpus/<target>/.
#
#   tools/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]   (default: 600 s, one at a time, all)
#   tools/fuzz.sh -l                                        lists the targets
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

seconds=600
parallel=1
list=0
while getopts "t:j:l" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    l) list=1 ;;
    *) fail "usage: tools/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]" ;;
  esac
done
shift $((OPTIND - 1))

all=()
for f in tests/fuzz/*_fuzz.cpp; do
  n=$(basename "$f" _fuzz.cpp)
  all+=("$n")
done
if [ "$list" -eq 1 ]; then
  printf '%s\n' "${all[@]}"
  exit 0
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

vrk_install_packages clang libclang-rt-14-dev
build=build/fuzz
sanitize="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVRK_FUZZ=ON -DBUILD_TESTING=ON -DVRK_BUILD_TESTS=ON -DVRK_BUILD_DEMOS=OFF >/dev/null \
  || fail "configuring the fuzz build failed (cmake -S . -B $build)"
jobs=${VRK_FUZZ_BUILD_JOBS:-$(vrk_jobs)}
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" || fail "the fuzz build failed"

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t=$1
  local work="$build/corpus/$t" found="$build/findings/$t" log="$build/logs/$t.log"
  mkdir -p "$work" "$found" "$build/logs"
  local dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  "$build/tests/fuzz/fuzz_$t" "$work" "tests/fuzz/corpus/$t" "${dict[@]}" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$found/" -print_final_stats=1 >"$log" 2>&1
  local rc=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  if [ $rc -eq 0 ]; then
    echo "$t: no finding in ${seconds} s, ${execs:-?} inputs"
  else
    echo "$t: FINDING (exit $rc), see $log and $found/"
  fi
  return $rc
}

failed=0
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
