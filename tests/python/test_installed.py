#!/usr/bin/python3
"""`cmake --install` of a build puts the module kolvex where that prefix's python3 looks, and
the installed module loads the prefix's libraries, not the build tree's.
    /usr/bin/python3 tests/python/test_installed.py BUILD_DIR"""
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = None
VERSIONED = f"lib/python{sys.version_info.major}.{sys.version_info.minor}/dist-packages"


class Installed(unittest.TestCase):
    def test_each_prefix_has_the_module_where_its_python_looks(self):
        # A system prefix (/usr, or a package's staging folder ending in usr) takes Debian's own
        # path; any other the versioned one, which Debian's python3 reads under /usr/local.
        for tail, site in [("usr", "lib/python3/dist-packages"), ("opt/kolvex", VERSIONED)]:
            with self.subTest(tail), tempfile.TemporaryDirectory() as scratch:
                prefix = os.path.join(scratch, tail)
                tool_env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
                subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, env=tool_env,
                               stdout=subprocess.DEVNULL, timeout=120)
                env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
                env["PYTHONPATH"] = os.path.join(prefix, site)
                # Where the module and the Qt backend it links were loaded from.
                probe = ("import kolvex\n"
                         "print(kolvex.__file__)\n"
                         "print(next(l.split()[-1] for l in open('/proc/self/maps') if 'libkxqt.so' in l))\n")
                done = subprocess.run([sys.executable, "-c", probe], env=env, cwd=scratch, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                module, backend = done.stdout.split()
                self.assertEqual(os.path.dirname(module), os.path.join(prefix, site))
                self.assertTrue(os.path.realpath(backend).startswith(os.path.realpath(prefix) + "/"), backend)


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main(verbosity=2)
