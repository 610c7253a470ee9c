"""The module vorn, built by the project's CMake (its target vorn_python alone) for the Python
that runs this file, with its stubs as the stub-only package vorn-stubs (PEP 561)."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    """The version of CMakeLists.txt's project(), the one every program states."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(vorn VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project without the dialog, tests and benchmarks, builds the module for
    sys.executable and puts it where setuptools expects the extension."""

    def build_extension(self, ext):
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DVORN_BUILD_GUI=OFF", "-DVORN_BUILD_TESTS=OFF", "-DVORN_BUILD_BENCHMARKS=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        jobs = os.environ.get("VORN_JOBS") or str(os.cpu_count() or 1)
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "vorn_python",
                        "-j", jobs], check=True)
        built = list((build_dir / "python").glob("vorn.*.so")) or list(
            (build_dir / "python").glob("vorn.so"))
        if len(built) != 1:
            raise RuntimeError(f"CMake built no single module in {build_dir / 'python'}: {built}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("vorn")],
    cmdclass={"build_ext": CMakeBuild},
    packages=["vorn-stubs"],
    package_dir={"vorn-stubs": "python/vorn-stubs"},
    package_data={"vorn-stubs": ["__init__.pyi"]},
    # Away from ./build, the CMake build tree of a developer's checkout.
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
