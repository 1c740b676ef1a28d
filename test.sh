#!/usr/bin/env bash
# Installs what is missing, builds the suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test, then builds a program
# outside the tree against the installed package.
set -uo pipefail
cd "$(dirname "$0")"
source tools/common.sh

vrk_install_packages
vrk_ensure_comma_locale

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DVRK_SANITIZE=ON -DVRK_BUILD_TESTS=ON -DVRK_BUILD_DEMOS=ON >/dev/null \
  || fail "configuring the test build failed (cmake -S . -B $build)"
cmake --build "$build" -j "$(vrk_jobs)" || fail "the test build failed"

# Tests name their files after fixed patterns under the temporary folder; a folder of this
# run's own keeps two runs on one machine (two checkouts) from deleting each other's files.
export TMPDIR="$PWD/$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
ctest --test-dir "$build" --output-on-failure -j "$(vrk_jobs)" --timeout 900 || fail "tests failed"

# The installed package: headers, libraries, CMake package and pkg-config file,
# used by a Qt program outside the tree (a chart in its main window, saved as
# PNG) and by the shortest program; both return from main without ShutdownPlatform.
stage="$PWD/$build/stage"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null || fail "installing into $stage failed"
cmake -S tests/package -B "$build/package" -G Ninja -DCMAKE_PREFIX_PATH="$stage" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined" >/dev/null \
  || fail "configuring the outside program against the installed package failed"
cmake --build "$build/package" || fail "building the outside program against the installed package failed"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
QT_QPA_PLATFORM=offscreen "$build/package/vrk_outside" || fail "the outside program failed"
QT_QPA_PLATFORM=offscreen "$build/package/vrk_outside_minimal" || fail "the shortest outside program failed at exit"
echo "package: 2 passed, 0 failed"
