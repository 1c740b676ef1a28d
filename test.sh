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
# Line tables (-g1) are what the sanitizers' reports need (file and line of every frame);
# full debug information made the libraries' compiles about 40% longer. A build for a
# debugger is configured by hand with -g.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DVRK_SANITIZE=ON -DBUILD_TESTING=ON -DVRK_BUILD_TESTS=ON -DVRK_BUILD_DEMOS=ON >/dev/null \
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
QT_QPA_PLATFORM=offscreen "$build/package/vrk_outside_form" || fail "the outside form program (find_package) failed"
# The same form program through pkg-config, as a build without CMake makes it.
/usr/lib/qt6/libexec/uic tests/package/form.ui -o "$build/package/ui_form.h" || fail "uic failed on the outside form"
g++ -std=c++20 -fPIC -fsanitize=address,undefined -I"$build/package" tests/package/form.cpp -o "$build/package/vrk_outside_form_pc" \
  $(PKG_CONFIG_PATH="$stage/lib/pkgconfig" pkg-config --cflags --libs vrk-widgets) \
  || fail "building the outside form program through pkg-config failed"
QT_QPA_PLATFORM=offscreen "$build/package/vrk_outside_form_pc" || fail "the outside form program (pkg-config) failed"

# What the package installs: the programs in bin/, only public headers, and
# headers that a program built with -Wall -Wextra through pkg-config includes
# all at once without a warning.
for program in gridsurface spectrumdemo tabulardemo; do
  [ -x "$stage/bin/$program" ] || fail "cmake --install put no $program into bin/"
done
private=$(find "$stage/include/vrk" -name '*_p.h')
[ -z "$private" ] || fail "private headers installed: $private"
# The Designer widgets' header is Qt's (vrk-widgets adds Qt's flags); the layers' are not.
find "$stage/include/vrk" -name '*.h' -not -path '*/designer/*' | sort | sed 's|.*/include/vrk/\(.*\)|#include "\1"|' >"$build/package/all_headers.cpp"
g++ $(PKG_CONFIG_PATH="$stage/lib/pkgconfig" pkg-config --define-variable=prefix="$stage" --cflags vrk) \
  -Wall -Wextra -Wunused-parameter -Werror \
  -fsyntax-only "$build/package/all_headers.cpp" || fail "the installed headers do not compile together without warnings"
echo "package: 7 passed, 0 failed"

# The queue that carries posted points between threads, under ThreadSanitizer
# in a build of its own: the sanitizers above cannot share a process with it.
cmake -S tests/tsan -B "$build/tsan" -G Ninja >/dev/null || fail "configuring the ThreadSanitizer test failed"
cmake --build "$build/tsan" >/dev/null || fail "building the ThreadSanitizer test failed"
TSAN_OPTIONS="halt_on_error=1" "$build/tsan/tsan_posted" >/dev/null || fail "the ThreadSanitizer test failed"
echo "ThreadSanitizer: posted points from four threads passed"

# CMake's own switch: a packager's -DBUILD_TESTING=OFF leaves every test out.
notest=build/notest
cmake -S . -B "$notest" -G Ninja -DBUILD_TESTING=OFF >/dev/null || fail "configuring with -DBUILD_TESTING=OFF failed"
if ninja -C "$notest" -t targets all | grep -q '^tests/'; then
  fail "-DBUILD_TESTING=OFF still builds tests"
fi
echo "BUILD_TESTING=OFF: no test targets"

# The API reference builds, and every public class has its summary.
if ! cmake --build "$build" --target doc >/dev/null; then
  fail "the API reference did not build; its warnings:
$(cat "$build/doc/warnings.log" 2>/dev/null)"
fi
undocumented=$(grep "Compound .* is not documented" "$build/doc/warnings.log")
[ -z "$undocumented" ] || fail "classes without a summary in the reference:
$undocumented"
echo "reference: built, every public class documented"

# Section separators (// ---- Name ----) head a stretch of a header; none may
# become the description of the member below it. Only the header listings may
# show them.
attached=$(grep -l -E -e '-{4}|={4}|-&mdash;' "$build/doc/html"/*.html | grep -v '_source\.html$')
[ -z "$attached" ] || fail "section separators attached to members in the reference:
$attached"
echo "reference: no section separator attached to a member"

# Every public member has at least a line in the reference.
undocumented=$(grep "Member .* is not documented" "$build/doc/warnings.log")
[ -z "$undocumented" ] || fail "members without a line in the reference:
$undocumented"
echo "reference: every public member documented"
