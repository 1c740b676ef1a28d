#!/usr/bin/env bash
# Installs what is missing (the suite's packages and the peers the benchmarks
# compare against), builds the benchmarks in release mode and runs them all,
# or the one named. A program with a bench/<name>.targets file is run by
# bench/rounds.py: its figures in BENCH_ROUNDS (default 5) interleaved rounds,
# ours and the peer in separate processes, each beside its target; a summary
# of every figure closes the run. BENCH_TASKSET=6,7 pins the runs to CPUs.
# "python" names the Python module's figures (bench/python/bench_vrk.py).
# The figures of 10^8 chart points (about 4 GB at a time) run when the machine
# has 6 GB available; VRK_BENCH_1E8=1 runs them anyway, VRK_BENCH_1E8=0 never.
# Each program's wall time follows it, and all of them close the run.
# A whole run is for the figures: the benchmarks that no figure names, and the
# programs with no figures, run when their program is named, or with
# BENCH_REST=1 (BENCH_REST=0 leaves them out of a named program too).
set -uo pipefail
cd "$(dirname "$0")"
source tools/common.sh

vrk_install_packages libbenchmark-dev libfftw3-dev libeigen3-dev libqcustomplot-dev python3-pandas librdkit-dev libproj-dev libnanoflann-dev \
  python3-rdkit python3-pyproj

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRK_BUILD_TESTS=OFF \
  -DVRK_BUILD_DEMOS=OFF -DVRK_BUILD_BENCH=ON >/dev/null \
  || fail "configuring the benchmark build failed (cmake -S . -B $build)"
cmake --build "$build" -j "$(vrk_jobs)" || fail "the benchmark build failed"
build_seconds=$SECONDS

if [ -z "${VRK_BENCH_1E8:-}" ]; then
  available_mb=$(( $(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) / 1024 ))
  if [ "$available_mb" -ge 6144 ]; then
    export VRK_BENCH_1E8=1
  else
    export VRK_BENCH_1E8=0
    echo "note: the figures of 10^8 chart points are skipped: ${available_mb} MB of memory available," \
      "6144 MB needed (VRK_BENCH_1E8=1 runs them anyway)"
  fi
fi

# Minutes and seconds of a count of seconds.
duration() {
  printf '%d min %02d s' $(( $1 / 60 )) $(( $1 % 60 ))
}

wanted="${1:-}"
[ -z "$wanted" ] && export BENCH_REST="${BENCH_REST:-0}"
summary=$(mktemp --suffix=.vrk-bench)
trap 'rm -f "$summary"' EXIT
found=""
times=()
for exe in "$build"/bench/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  [ -n "$wanted" ] && [ "$name" != "$wanted" ] && continue
  found=1
  echo "== $name"
  if [ ! -f "bench/$name.targets" ] && [ "${BENCH_REST:-1}" = 0 ]; then
    echo "-- no figures: not run (BENCH_REST=1 runs it)"
    continue
  fi
  started=$SECONDS
  if [ -f "bench/$name.targets" ]; then
    /usr/bin/python3 bench/rounds.py run "$exe" "bench/$name.targets" "$summary" \
      || fail "benchmark $name failed"
  else
    QT_QPA_PLATFORM=offscreen "$exe" || fail "benchmark $name failed"
  fi
  times+=("$name" $(( SECONDS - started )))
  echo "-- $name took $(duration $(( SECONDS - started )))"
done
# The Python module beside its peers, called from Python.
if [ -z "$wanted" ] || [ "$wanted" = python ]; then
  found=1
  echo "== python"
  started=$SECONDS
  /usr/bin/python3 bench/python/bench_vrk.py "$build/python" || fail "benchmark python failed"
  times+=(python $(( SECONDS - started )))
  echo "-- python took $(duration $(( SECONDS - started )))"
fi
[ -n "$found" ] || fail "no benchmark program named $wanted under $build/bench"

/usr/bin/python3 bench/rounds.py summary "$summary"
echo
echo "== Wall time of each program"
for (( i = 0; i < ${#times[@]}; i += 2 )); do
  printf '  %-20s %s\n' "${times[i]}" "$(duration "${times[i + 1]}")"
done
echo "  whole run            $(duration $SECONDS) ($(duration $build_seconds) of it installing and building)"
