"""A PEP 517 build backend that builds the module vrk with CMake and packs it as a wheel.

The wheel holds the package vrk: the extension, its Python files and the suite's
libraries beside the extension, which finds them through its run path ($ORIGIN).
Qt, GDAL and the other system libraries stay the system's. No package comes from
an index: the build runs offline with the packages tools/common.sh installs.
"""
import base64
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import sysconfig
import zipfile

SOURCE = pathlib.Path(__file__).resolve().parents[2]
NAME = "vrk"
VERSION = "0.1.0"


def _tag():
    impl = "cp%d%d" % sys.version_info[:2]
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return "%s-%s-%s" % (impl, impl, platform)


def _metadata():
    return "Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: >=3.9\n" % (
        NAME, VERSION, "The suite's numerics, data tables, chemistry, map calibration and figures from Python")


def _run(command):
    print("vrk_backend:", " ".join(str(c) for c in command), flush=True)
    subprocess.run([str(c) for c in command], check=True)


def _build(stage):
    build = SOURCE / "build" / ("pip-" + _tag())
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    _run(["cmake", "-S", SOURCE, "-B", build, *generator, "-DCMAKE_BUILD_TYPE=Release",
          "-DBUILD_TESTING=OFF", "-DVRK_BUILD_TESTS=OFF", "-DVRK_BUILD_DEMOS=OFF",
          "-DVRK_BUILD_EXAMPLES=OFF", "-DVRK_BUILD_DESIGNER=OFF", "-DVRK_BUILD_PYTHON=ON",
          "-DPython3_EXECUTABLE=" + sys.executable, "-DVRK_PYTHON_INSTALL_DIR=.",
          "-DVRK_PYTHON_BUNDLE_LIBRARIES=ON"])
    _run(["cmake", "--build", build, "--target", "_vrk", "-j", jobs])
    _run(["cmake", "--install", build, "--component", "python", "--prefix", stage])


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(data))


def _pack(stage, wheel_directory):
    wheel_name = "%s-%s-%s.whl" % (NAME, VERSION, _tag())
    dist_info = "%s-%s.dist-info" % (NAME, VERSION)
    files = {}
    package = stage / NAME
    # A library's versioned file is reached through the link named by its soname;
    # a zip holds no links, so the link's name takes the file's contents.
    targets = {(package / os.readlink(p)).resolve() for p in package.iterdir() if p.is_symlink()}
    for path in sorted(package.iterdir()):
        if path.resolve() in targets and not path.is_symlink():
            continue
        files["%s/%s" % (NAME, path.name)] = path.read_bytes()
    files[dist_info + "/METADATA"] = _metadata().encode()
    files[dist_info + "/WHEEL"] = ("Wheel-Version: 1.0\nGenerator: vrk_backend\nRoot-Is-Purelib: false\nTag: %s\n"
                                   % _tag()).encode()
    record = [_record_line(name, data) for name, data in files.items()] + [dist_info + "/RECORD,,"]
    files[dist_info + "/RECORD"] = ("\n".join(record) + "\n").encode()
    with zipfile.ZipFile(pathlib.Path(wheel_directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files.items():
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.external_attr = (0o755 if name.endswith(".so") or ".so." in name else 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, data)
    return wheel_name


def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    stage = SOURCE / "build" / ("pip-stage-" + _tag())
    shutil.rmtree(stage, ignore_errors=True)
    _build(stage)
    return _pack(stage, wheel_directory)


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    # The metadata without the build, so that pip learns the version before building.
    dist_info = pathlib.Path(metadata_directory) / ("%s-%s.dist-info" % (NAME, VERSION))
    dist_info.mkdir(parents=True, exist_ok=True)
    (dist_info / "METADATA").write_text(_metadata())
    return dist_info.name


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_sdist(sdist_directory, config_settings=None):
    raise NotImplementedError("vrk is built from a checkout; use pip install . or build a wheel")
