# SPDX-License-Identifier: MIT
# `cmake --install --component Python` installs the package, and a clean interpreter (no site
# directories, no environment) with only the install directory added to sys.path imports it.
# CMAKE_COMMAND, PWSCRAMBLE_BUILD_DIR, PWSCRAMBLE_PREFIX and PWSCRAMBLE_PYTHON_INSTALL_PATH (the
# absolute install directory) come from the build.
import os
import pathlib
import site
import stat
import subprocess
import sys
import sysconfig

CHECK = r"""
import sys
site = sys.argv[1]
assert not any("-packages" in p for p in sys.path), sys.path
sys.path.insert(0, site)
import pwscramble
assert pwscramble.__file__.startswith(site + "/pwscramble/"), pwscramble.__file__
line = pwscramble.encode("okay.")
assert pwscramble.is_encoder_form(line)
sys.stdout.write(pwscramble.decode_str(line + "\r\n"))
"""


def test_installed_package_imports_in_a_clean_interpreter(tmp_path):
    install_path = os.environ["PWSCRAMBLE_PYTHON_INSTALL_PATH"]
    subprocess.run([os.environ["CMAKE_COMMAND"], "--install", os.environ["PWSCRAMBLE_BUILD_DIR"],
                    "--component", "Python"],
                   env=dict(os.environ, DESTDIR=str(tmp_path)), check=True, capture_output=True,
                   timeout=120)
    site_dir = tmp_path / install_path.lstrip("/")
    # The component installed on its own also has the Debian package's files in share/doc.
    installed = sorted(str(p.relative_to(site_dir)) for p in site_dir.rglob("*") if p.is_file())
    module = "pwscramble/__init__" + sysconfig.get_config_var("EXT_SUFFIX")
    assert installed == sorted([module, "pwscramble/__init__.pyi", "pwscramble/py.typed"])
    assert stat.S_IMODE((site_dir / module).stat().st_mode) == 0o644
    # The environment is empty but for the sanitizers' runtime that a sanitized build's module
    # needs.
    env = {k: os.environ[k] for k in ("LD_PRELOAD", "ASAN_OPTIONS") if k in os.environ}
    result = subprocess.run([sys.executable, "-I", "-S", "-c", CHECK, str(site_dir)], env=env,
                            capture_output=True, check=True, timeout=60)
    assert result.stdout == b"okay."


def test_install_directory_is_one_the_interpreter_reads():
    # For the prefixes the interpreter itself searches, the default install directory is one
    # of its site directories.
    prefix = os.environ["PWSCRAMBLE_PREFIX"]
    if prefix in ("/usr", "/usr/local") and os.environ["PWSCRAMBLE_PYTHON_INSTALL_DIR"] == "":
        assert os.environ["PWSCRAMBLE_PYTHON_INSTALL_PATH"] in site.getsitepackages()
