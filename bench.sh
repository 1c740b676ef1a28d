#!/usr/bin/env bash
# Installs what is missing (the suite's packages and the peers the benchmarks
# compare against), builds the benchmarks in release mode and runs them all,
# or the one named.
set -uo pipefail
cd "$(dirname "$0")"
source tools/common.sh

vrk_install_packages libbenchmark-dev libfftw3-dev libeigen3-dev libqcustomplot-dev python3-pandas librdkit-dev libproj-dev

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRK_BUILD_TESTS=OFF \
  -DVRK_BUILD_DEMOS=OFF -DVRK_BUILD_BENCH=ON >/dev/null \
  || fail "configuring the benchmark build failed (cmake -S . -B $build)"
cmake --build "$build" -j "$(vrk_jobs)" || fail "the benchmark build failed"

wanted="${1:-}"
for exe in "$build"/bench/*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  name=$(basename "$exe")
  [ -n "$wanted" ] && [ "$name" != "$wanted" ] && continue
  echo "== $name"
  QT_QPA_PLATFORM=offscreen "$exe" || fail "benchmark $name failed"
done

# The peer that is a Python program: the system's own interpreter, where Debian's pandas lives.
if [ -z "$wanted" ] || [ "$wanted" = "datatable_load" ]; then
  echo "== datatable_load against pandas"
  /usr/bin/python3 bench/datatable_load.py "$build/bench/datatable_load" \
    || fail "the pandas comparison failed"
fi
