"""Builds the compiled part of the package with the project's own CMake build.

The extension needs the engine, the engine driver and the analyser's file
readers, so it is built by the same CMake files as everything else (in the
checkout's build folder, build-python, or RYVBEAT_BUILD_DIR) and copied into
the package.
Only Debian's packages are needed: cmake, pybind11-dev, python3-dev,
python3-setuptools; see the README ("Python package") for the pip command.
"""

import glob
import os
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


class CMakeBuild(build_ext):
    @staticmethod
    def _build_folder() -> Path:
        """RYVBEAT_BUILD_DIR; else the checkout's build folder when ./test.sh or
        ./run.sh configured one; else build-python, so that a build made here
        never leaves ./test.sh a configuration without tests."""
        if "RYVBEAT_BUILD_DIR" in os.environ:
            return Path(os.environ["RYVBEAT_BUILD_DIR"]).resolve()
        if (ROOT / "build" / "CMakeCache.txt").exists():
            return ROOT / "build"
        return ROOT / "build-python"

    def build_extension(self, ext: Extension) -> None:
        build = self._build_folder()
        env = dict(os.environ)
        # Objects compiled in another checkout are reused (see scripts/ccache-env.sh).
        env.setdefault("CCACHE_BASEDIR", str(ROOT))
        env.setdefault("CCACHE_NOHASHDIR", "true")
        if not (build / "CMakeCache.txt").exists():
            # A folder of our own needs neither tests nor benchmarks.
            subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DRYV_BUILD_TESTS=OFF",
                            "-DRYV_BUILD_BENCH=OFF", f"-DPython3_EXECUTABLE={sys.executable}"],
                           check=True, env=env)
        subprocess.run(["cmake", "--build", str(build), "--target", "ryvbeat_ext", "-j", str(os.cpu_count() or 1)],
                       check=True, env=env)
        built = glob.glob(str(build / "python" / "ryvbeat" / "_ryvbeat*.so"))
        if len(built) != 1:
            raise RuntimeError(f"expected one built extension in {build}/python/ryvbeat, found {built}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        self.copy_file(built[0], str(target))


setup(ext_modules=[Extension("ryvbeat._ryvbeat", sources=[])], cmdclass={"build_ext": CMakeBuild})
