# Shared by run.sh, test.sh and bench.sh: installing what is missing, and failing with one line.

fail() {
  echo "error: $*" >&2
  exit 1
}

# Debian packages the suite builds with (emf2svg, librsvg2-bin and poppler-utils:
# the converters the metafile and figure export tests compare through; libgdal-dev:
# georeferenced map images; qt6-tools-dev: the Designer plugin and uic; doxygen: the
# API reference; pybind11-dev and python3-dev: the Python module, whose tests need
# python3-numpy, python3-pandas and python3-pytest, and compare with python3-scipy and
# python3-rdkit; xvfb, dbus, at-spi2-core and
# python3-pyatspi: the screen-reader test); extra ones may be passed as arguments.
vrk_install_packages() {
  local wanted=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libgl-dev
                libjpeg-dev libuemf-dev libgtest-dev libgmock-dev fonts-dejavu-core locales
                emf2svg librsvg2-bin poppler-utils libgdal-dev qt6-tools-dev qt6-tools-dev-tools doxygen
                pybind11-dev python3-dev python3-numpy python3-pandas python3-pytest python3-scipy python3-rdkit
                xvfb xauth dbus at-spi2-core python3-pyatspi "$@")
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >/dev/null || fail "apt-get update failed"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null \
    || fail "apt-get install ${missing[*]} failed"
}

# A comma-decimal locale, so that tests can show that numbers ignore the locale.
vrk_ensure_comma_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen 2>/dev/null
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo "de_DE.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null 2>&1 || echo "note: locale-gen failed; comma-locale tests will be skipped"
}

# Parallel build and test jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else every core.
vrk_jobs() {
  if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
    echo "$CMAKE_BUILD_PARALLEL_LEVEL"
    return
  fi
  nproc 2>/dev/null || echo 2
}
