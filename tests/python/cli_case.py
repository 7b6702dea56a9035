"""A test case that runs qorctl as users run it: the build tree's launcher in
a child process, with a configuration file of the test's own, on a host
rebooted to its defaults before each test."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import qorctl

LAUNCHER = os.path.join(os.environ.get("QORCTL_BUILD") or os.path.dirname(
    os.path.dirname(os.path.abspath(qorctl.__file__))), "bin", "qorctl")


def cli(*args, **env):
    """Runs the tool on the test module's own host (its QORCTL_CONFIG), with
    env added to the environment; (status, stdout, stderr)."""
    proc = subprocess.Popen([LAUNCHER] + list(args), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=dict(os.environ, **env))
    out, err = proc.communicate()
    return proc.returncode, out, err


def reboot():
    """Boots the test module's host afresh from the built-in defaults."""
    config = os.environ["QORCTL_CONFIG"]
    if os.path.exists(config):
        os.remove(config)
    qorctl.HostImpl().Reboot()


class CliCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qorctl-cli-")
        self.config = os.path.join(self.dir, "host.conf")
        self.env = dict(os.environ, QORCTL_CONFIG=os.path.join(self.dir, "env.conf"))
        self.ok("reboot")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_cli(self, *args):
        proc = subprocess.Popen([LAUNCHER, "--config", self.config] + list(args), env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = proc.communicate()
        return proc.returncode, out, err

    def ok(self, *args):
        status, out, err = self.run_cli(*args)
        self.assertEqual((status, err), (0, ""), "qorctl %s" % " ".join(args))
        return out

    def js(self, *args):
        return json.loads(self.ok(*(args + ("--json",))))

    def fails(self, status, pattern, *args):
        """The command exits with status, printing nothing on standard output
        and one error line matching pattern on standard error."""
        got, out, err = self.run_cli(*args)
        self.assertEqual(got, status, "qorctl %s: %s" % (" ".join(args), err))
        self.assertEqual(out, "")
        self.assertRegexpMatches(err, "^qorctl: error: .*" + pattern)
        self.assertEqual(err.count("\n"), 1)
