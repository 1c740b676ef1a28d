#!/usr/bin/env bash
# Installs what is missing, builds in release mode and starts a demonstration
# program: the one named, or the first that exists.
set -uo pipefail
cd "$(dirname "$0")"
source tools/common.sh

programs=(gridsurface SomViewer whiskerdemo landview Regressor tabulardemo spectrumdemo
          multiresdemo impedancedemo envelopedemo areafilldemo linkedaxesdemo spindemo surfacegapdemo)

vrk_install_packages

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRK_BUILD_TESTS=OFF -DVRK_BUILD_DEMOS=ON >/dev/null \
  || fail "configuring the release build failed (cmake -S . -B $build)"
cmake --build "$build" -j "$(vrk_jobs)" || fail "the release build failed"

wanted="${1:-}"
if [ -n "$wanted" ]; then
  exe=$(find "$build/demos" -type f -name "$wanted" -perm -u+x 2>/dev/null | head -n 1)
  [ -n "$exe" ] || fail "no demonstration program named '$wanted' (known: ${programs[*]})"
else
  exe=""
  for p in "${programs[@]}"; do
    exe=$(find "$build/demos" -type f -name "$p" -perm -u+x 2>/dev/null | head -n 1)
    [ -n "$exe" ] && break
  done
  if [ -z "$exe" ]; then
    echo "No demonstration program exists yet; the libraries were built in $build."
    exit 0
  fi
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  fail "no display to open $(basename "$exe") on (set DISPLAY, or run it as: xvfb-run ./run.sh $(basename "$exe"))"
fi
exec "$exe"
