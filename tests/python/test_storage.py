"""The storage root, logical units and paths, through the shadow classes and
the module's functions: binding facts (relations, overloads, bit and array
fields, ownership) and the simulated host's storage rules, also across
processes (the tool in a child process on the same live state)."""
import json
import os
import subprocess
import tempfile
import unittest

import _qorctl as Q
import qorctl

FC_DISK = "naa.600a098038303053453f463045727a6b"
HALF_DEAD = "naa.60060160a1b2c3d4e5f6a7b8c9d0e1f2"
LOCAL = "mpx.qhba0:C0:T0:L0"
CDROM = "mpx.qhba32:C0:T1:L0"
LAUNCHER = os.path.join(os.environ.get("QORCTL_BUILD") or os.path.dirname(
    os.path.dirname(os.path.abspath(qorctl.__file__))), "bin", "qorctl")


def root():
    return qorctl.HostFactory.GetHost().GetStorageInfo()


def cli(*args):
    """Runs the tool on this module's host; (status, stdout, stderr)."""
    proc = subprocess.Popen([LAUNCHER] + list(args), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    out, err = proc.communicate()
    return proc.returncode, out, err


def rescan():
    """Refresh on the storage root (the interface the host returns has no
    Refresh of its own; every implementation object is the same root)."""
    qorctl.StorageInfoImpl().Refresh()


def reboot():
    """Boots this module's host afresh from the built-in defaults."""
    config = os.environ["QORCTL_CONFIG"]
    if os.path.exists(config):
        os.remove(config)
    qorctl.HostImpl().Reboot()
    rescan()


def setUpModule():
    reboot()


class Bindings(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_constants(self):
        table = [("StorageInfoImpl_STORAGE_CONTROLLER_TYPE_SAS", 7),
                 ("StorageInfoImpl_STORAGE_CONTROLLER_TYPE_OTHER", 128),
                 ("Lun_LUN_TYPE_CDROM", 5), ("Lun_LUN_TYPE_RESERVED_16", 30),
                 ("Lun_LUN_TYPE_UNKNOWN", 31), ("Lun_LUN_UID_TYPE_ERROR", 255),
                 ("Lun_LUN_STATUS_ONLINE", 8), ("Lun_LUN_AVAIL_REDUNDANT", 3),
                 ("Lun_THINP_STATE_UNKNOWN", 2), ("ScsiPath_PATH_STATE_OFF", 1),
                 ("ScsiPath_PATH_STATE_UNKNOWN", 65535), ("DeviceUid_CONFIDENCE_MAYBE", 2)]
        for name, value in table:
            self.assertEqual((name, getattr(Q, name)), (name, value))
        self.assertFalse(hasattr(Q, "SMART_STAT_MAX_PARAM"))
        self.assertFalse(hasattr(Q, "LUN_INQUIRY_VPD_SERIAL"))

    def test_unrelated_classes_refuse_each_other(self):
        impl = qorctl.StorageInfoImpl()
        lun_impl = qorctl.LunImpl(FC_DISK)
        path_impl = qorctl.ScsiPathImpl.GetPath("qhba2:C0:T0:L12")
        cases = [(Q.StorageInfo_GetLuns, impl, "StorageInfo_GetLuns",
                  "HostCtl::Storage::StorageInfo *"),
                 (Q.StorageInfoImpl_GetLuns, root(), "StorageInfoImpl_GetLuns",
                  "QorCtl::Storage::StorageInfoImpl *"),
                 (Q.Lun_GetIdentifier, lun_impl, "Lun_GetIdentifier", "HostCtl::Storage::Lun *"),
                 (Q.ScsiPath_GetState, path_impl, "ScsiPath_GetState",
                  "HostCtl::Storage::ScsiPath *"),
                 # The interface names its result without namespace: a
                 # descriptor of its own, not a Lun.
                 (Q.Lun_GetIdentifier, root().GetPathByName("qhba2:C0:T0:L12").GetDevice(),
                  "Lun_GetIdentifier", "HostCtl::Storage::Lun *")]
        for func, obj, name, ctype in cases:
            with self.assertRaises(TypeError) as e:
                func(obj)
            self.assertEqual(str(e.exception), "in method '%s', argument 1 of type '%s'"
                             % (name, ctype))
        # The implementation classes answer for themselves and as the library root.
        self.assertEqual(path_impl.GetDevice().GetIdentifier(), FC_DISK)
        self.assertEqual(Q.QorCtlObject_GetName(lun_impl), FC_DISK)
        self.assertEqual(Q.HostCtlObject_GetName(path_impl), "qhba2:C0:T0:L12")

    def test_overloads_and_defaults(self):
        self.assertEqual([d.GetIdentifier() for d in root().GetLuns()],
                         [d.GetIdentifier() for d in root().GetLuns(False)])
        lun = qorctl.LunImpl(HALF_DEAD, False)
        by_display = qorctl.LunImpl(lun.GetDisplayName(), True)
        self.assertEqual(by_display.GetIdentifier(), HALF_DEAD)
        with self.assertRaises(qorctl.HostCtlException):
            qorctl.LunImpl(lun.GetDisplayName())  # the short form takes identifiers only
        self.assertEqual(qorctl.LunImpl(lun).GetIdentifier(), HALF_DEAD)
        self.assertTrue(qorctl.LunImpl.IsAccessible(HALF_DEAD))
        self.assertTrue(lun.IsAccessible())
        with self.assertRaises(NotImplementedError) as e:
            Q.Lun_SetDisplayName(root().GetDeviceByName(LOCAL))
        self.assertTrue(str(e.exception).startswith(
            "Wrong number of arguments for overloaded function 'Lun_SetDisplayName'."))
        with self.assertRaises(TypeError):
            Q.LunImpl_SetDisplayName(lun, "x")  # noqa  # the implementation has only the long form
        self.assertTrue(qorctl.StorageInfoScopedCache().thisown)
        self.assertTrue(qorctl.StorageInfoScopedCache(True).thisown)

    def test_ownership(self):
        device = root().GetDeviceByName(LOCAL)
        self.assertFalse(device.thisown)
        self.assertTrue(all(not p.thisown for p in device.GetPaths()))
        self.assertTrue(qorctl.LunImpl(LOCAL).thisown)
        self.assertTrue(device.GetSmartStats().thisown)
        self.assertFalse(qorctl.LunImpl.GetLun(LOCAL).thisown)
        # The library's object for a device is one object however reached.
        self.assertEqual(int(qorctl.LunImpl.GetLun(LOCAL).this),
                         int(qorctl.LunImpl.GetLun(LOCAL, True).this))

    def test_valid_bit_fields(self):
        valid = qorctl.Valid()
        for field in ("value", "worst", "threshold"):
            for given, stored in [(3, -1), (2, 0), (1, -1), (0, 0), (-1, -1)]:
                getattr(Q, "Valid_%s_set" % field)(valid, given)
                self.assertEqual(getattr(Q, "Valid_%s_get" % field)(valid), stored, (field, given))
        # The three bits are apart: setting one leaves the others.
        valid.value, valid.worst, valid.threshold = 1, 0, 1
        self.assertEqual((valid.value, valid.worst, valid.threshold), (-1, 0, -1))

    def test_smart_array_field(self):
        stats = root().GetDeviceByName(LOCAL).GetSmartStats()
        first = stats.params
        self.assertIsInstance(first, qorctl.SmartStat)
        self.assertFalse(first.thisown)
        first.value = 12345
        self.assertEqual(Q.SmartStats_params_get(stats).value, 12345)
        copy = qorctl.SmartStats()
        copy.params = stats.params
        self.assertEqual(copy.params.value, 12345)
        with self.assertRaises(ValueError) as e:
            stats.params = None
        self.assertEqual(str(e.exception), "invalid null reference in variable 'params' of type "
                         "'HostCtl::Storage::SmartStat [HostCtl::Storage::SMART_STAT_MAX_PARAM]'")
        with self.assertRaises(qorctl.HostCtlException) as e:
            root().GetDeviceByName(FC_DISK).GetSmartStats()
        self.assertIn("no SMART data", str(e.exception))

    def test_value_records(self):
        self.assertEqual(qorctl.LunHandle(7, 2).GetWorldID(), 7)
        names = root().GetDeviceByName(LOCAL).GetDurableNames()
        self.assertEqual([n.GetSource() for n in names], [0x80, 0x83])
        self.assertEqual(qorctl.DurableName(names[1]).GetStringData(), LOCAL)
        table = [("naa.600a0980", True, True, 1, "yes"), ("t10.ATA_X", True, True, 2, "maybe"),
                 ("mpx.qhba0:C0:T0:L0", False, False, 0, "no"),
                 ("vml.0200", False, True, 0, "no"), ("weird", False, False, 3, "unknown")]
        for uid, unique, persist, corr, text in table:
            u = qorctl.DeviceUidImpl(uid)
            self.assertEqual((u.GetUid(), u.IsGloballyUnique(), u.IsPersistable(),
                              u.IsCorrelatable(), u.IsCorrelatableString()),
                             (uid, unique, persist, corr, text))
        self.assertEqual(qorctl.cvar.LunImpl_ZRL_FAKE, "fake")
        with self.assertRaises(Exception):
            qorctl.cvar.LunImpl_ZRL_FAKE = "x"


class Consistency(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_devices_paths_and_ids_agree_wherever_reached(self):
        storage = root()
        devices = storage.GetLuns()
        self.assertEqual(len(devices), 9)
        all_paths = storage.GetScsiPaths()
        self.assertEqual(sum(len(d.GetPaths()) for d in devices), len(all_paths))
        names = set()
        for d in devices:
            ident = d.GetIdentifier()
            names.add(d.GetDisplayName())
            for name in [ident, d.GetDisplayName()] + list(d.GetUids()):
                self.assertEqual(storage.GetDeviceByName(name).GetIdentifier(), ident)
            self.assertEqual(storage.GetDeviceByDevfsPath(d.GetDevfsPath()).GetIdentifier(), ident)
            self.assertEqual(d.GetUids()[0], ident)
            self.assertEqual([u.GetUid() for u in d.GetDeviceUids()], list(d.GetUids()))
            self.assertEqual(d.GetSize(), d.GetNumBlocks() * d.GetBlockSize())
            for p in d.GetPaths():
                self.assertEqual(p.GetDeviceIdentifier(), ident)
                self.assertTrue(p.GetRuntimeName().startswith(p.GetAdapterName() + ":"))
                self.assertTrue(p.GetIdentifier().startswith(p.GetAdapterIdentifier() + "-"))
                self.assertTrue(p.GetIdentifier().endswith("-" + ident))
                for name in (p.GetRuntimeName(), p.GetIdentifier()):
                    self.assertEqual(storage.GetPathByName(name).GetRuntimeName(),
                                     p.GetRuntimeName())
                impl = qorctl.ScsiPathImpl.GetPathByUid(p.GetIdentifier())
                self.assertEqual((impl.GetName(), impl.GetDeviceUid()), (p.GetRuntimeName(), ident))
        self.assertEqual(len(names), len(devices))
        self.assertEqual([c.GetIdentifier() for c in storage.GetCdroms()], [CDROM])
        self.assertTrue(len(set(p.GetAdapterName() for p in all_paths)) >= 6)
        fc = storage.GetDeviceByName(FC_DISK)
        self.assertEqual(sorted(p.GetStateString() for p in fc.GetPaths()),
                         ["active", "active", "standby", "standby"])
        for bad in ("nonesuch", "", "/dev/disks/nonesuch", "naa.600a\x00"):
            with self.assertRaises(qorctl.HostCtlException):
                storage.GetDeviceByName(bad)
            with self.assertRaises(qorctl.HostCtlException):
                storage.GetDeviceByDevfsPath(bad)
            with self.assertRaises(qorctl.HostCtlException):
                storage.GetPathByName(bad)

    def test_path_states_drive_the_device_status(self):
        fc = root().GetDeviceByName(FC_DISK)
        paths = fc.GetPaths()
        self.assertEqual((fc.GetStatusString(), fc.GetDeviceAvailable()),
                         ("on", qorctl.Lun_LUN_AVAIL_REDUNDANT))
        paths[0].SetState(qorctl.ScsiPath_PATH_STATE_OFF)
        self.assertEqual((paths[0].GetState(), fc.GetDeviceAvailable(), fc.GetStatusString()),
                         (1, qorctl.Lun_LUN_AVAIL_DEGRADED, "on"))
        for p in paths:
            p.SetState(qorctl.ScsiPath_PATH_STATE_OFF)
        self.assertEqual((fc.GetStatus(), fc.IsAccessible(), fc.IsOffline(), fc.GetDeviceAvailable()),
                         (qorctl.Lun_LUN_STATUS_OFF, False, True, qorctl.Lun_LUN_AVAIL_NONE))
        paths[1].SetState(qorctl.ScsiPath_PATH_STATE_ACTIVE)
        # On again: back to what the link says (standby), and usable.
        self.assertEqual((paths[1].GetStateString(), fc.GetStatusString()), ("standby", "on"))
        half = root().GetDeviceByName(HALF_DEAD)
        live = [p for p in half.GetPaths() if p.GetStateString() == "active"][0]
        live.SetState(qorctl.ScsiPath_PATH_STATE_OFF)
        self.assertEqual(half.GetStatusString(), "dead")  # the other path is dead

    def test_refused_changes_change_nothing(self):
        storage = root()
        local, fc = storage.GetDeviceByName(LOCAL), storage.GetDeviceByName(FC_DISK)
        path = fc.GetPaths()[0]
        before = (local.GetDisplayName(), fc.GetDisplayName(), path.GetState())
        refusals = [(local.SetDisplayName, (fc.GetDisplayName(),), "already used"),
                    (local.SetDisplayName, ("",), "needs a display name"),
                    (local.SetDisplayName, ("a\nb",), "control character"),
                    (local.SetDisplayName, ("x" * 257,), "too long"),
                    (path.SetState, (qorctl.ScsiPath_PATH_STATE_DEAD,), "cannot be set"),
                    (path.SetState, (qorctl.ScsiPath_PATH_STATE_UNKNOWN,), "cannot be set"),
                    (storage.DeleteLunState, (FC_DISK,), "usable path")]
        for func, args, words in refusals:
            with self.assertRaises(qorctl.HostCtlException) as e:
                func(*args)
            self.assertIn(words, str(e.exception))
        reboot_free = (local.GetDisplayName(), fc.GetDisplayName(), path.GetState())
        self.assertEqual(reboot_free, before)
        local.Refresh()
        fc.Refresh()
        self.assertEqual((local.GetDisplayName(), fc.GetDisplayName(), path.GetState()), before)

    def test_display_names(self):
        local = root().GetDeviceByName(LOCAL)
        self.assertFalse(local.HasUserConfiguredDisplayName())
        local.SetDisplayName("boot disk")
        self.assertEqual((local.GetDisplayName(), local.HasUserConfiguredDisplayName()),
                         ("boot disk", True))
        self.assertEqual(root().GetDeviceByName("boot disk").GetIdentifier(), LOCAL)
        local.SetDisplayName("host's own", False)
        self.assertFalse(local.HasUserConfiguredDisplayName())
        # Naming the device again gives back the host's name, unless another
        # device has taken it meanwhile.
        impl = qorctl.LunImpl.GetLun(LOCAL)
        seeded = "Local QSIM Disk (mpx.qhba0:C0:T0:L0)"
        root().GetDeviceByName(FC_DISK).SetDisplayName(seeded)
        with self.assertRaises(qorctl.HostCtlException):
            impl.NameDevice()
        self.assertEqual(local.GetDisplayName(), "host's own")
        root().GetDeviceByName(FC_DISK).SetDisplayName("array")
        impl.NameDevice()
        self.assertEqual((local.GetDisplayName(), impl.HasUserConfiguredDisplayName()),
                         (seeded, False))
        self.assertEqual([impl.GetPartitionName(n) for n in (0, 3)], [LOCAL, LOCAL + ":3"])


class DeviceSettings(unittest.TestCase):
    """Settable device fields: each range, and that a refused value leaves
    the device as it was."""

    def setUp(self):
        reboot()

    def test_disks(self):
        storage = root()
        disks = storage.GetDiskLuns()
        self.assertEqual(len(disks), 8)  # every device but the CD-ROM
        disk = qorctl.DiskLunImpl(FC_DISK)
        # A disk object is a LunImpl and a DiskLun, not a Lun.
        self.assertEqual(Q.LunImpl_GetIdentifier(disk), FC_DISK)
        self.assertEqual(Q.DiskLun_GetMaxQueueDepth(disk), 64)
        with self.assertRaises(TypeError):
            Q.Lun_GetIdentifier(disk)
        with self.assertRaises(TypeError):
            Q.Lun_GetIdentifier(disks[0])
        with self.assertRaises(qorctl.HostCtlException) as e:
            qorctl.DiskLunImpl(CDROM)
        self.assertIn("is not a disk", str(e.exception))
        table = [("SetIORMState", "GetIORMState", [0, 3, 7], [-1, 8]),
                 ("SetLatencyThreshold", "GetLatencyThreshold", [5, 100], [4, 101]),
                 ("SetMaxQueueDepth", "GetMaxQueueDepth", [1, 64], [0, 65, 2 ** 64 - 1])]
        for setter, getter, good, bad in table:
            for value in good:
                getattr(disk, setter)(value)
                self.assertEqual(getattr(disk, getter)(), value)
            for value in bad:
                with self.assertRaises(qorctl.HostCtlException):
                    getattr(disk, setter)(value)
                self.assertEqual(getattr(disk, getter)(), good[-1], (setter, value))
        # The disk the root lists shares the snapshot of the handle made here.
        self.assertEqual((disks[4].GetLatencyThreshold(), disks[4].GetIORMState()), (100, 7))

    def test_lun_settings(self):
        lun = qorctl.LunImpl.GetLun(FC_DISK)
        lun.SetQueueFullParameters(32, 4)
        self.assertEqual((lun.GetQueueFullSampleSize(), lun.GetQueueFullThreshold()), (32, 4))
        for sample, threshold in [(65, 4), (2, 4), (32, 0), (32, 17)]:
            with self.assertRaises(qorctl.HostCtlException):
                lun.SetQueueFullParameters(sample, threshold)
            self.assertEqual((lun.GetQueueFullSampleSize(), lun.GetQueueFullThreshold()), (32, 4))
        lun.SetNumReqOutstanding(64)
        for bad in (0, 65):
            with self.assertRaises(qorctl.HostCtlException):
                lun.SetNumReqOutstanding(bad)
        self.assertEqual(lun.GetNumReqOutstanding(), 64)
        lun.SetPerenniallyReserved(True)
        self.assertTrue(lun.IsPerenniallyReserved())
        self.assertEqual((lun.IsRdmCapable(), qorctl.LunImpl.GetLun(LOCAL).IsRdmCapable(),
                          lun.IsPE()), (True, False, False))
        self.assertEqual(sorted(root().GetPsaPluginNames()), ["HPP", "NMP"])
        self.assertEqual([root().IsValidPsaPluginName(n) for n in ("NMP", "nmp", "")],
                         [True, False, False])

    def test_detached_devices(self):
        lun = qorctl.LunImpl.GetLun(HALF_DEAD)
        with self.assertRaises(qorctl.HostCtlException):
            qorctl.LunImpl.RemoveDetachedEntry(HALF_DEAD)   # not detached
        lun.SetDetached(True)
        self.assertEqual((lun.IsDetached(), lun.GetStatusString(), lun.IsAccessible()),
                         (True, "off", False))
        qorctl.LunImpl.RemoveDetachedEntry(lun.GetDisplayName())
        self.assertEqual((lun.IsDetached(), lun.GetStatusString()), (False, "on"))
        lun.SetDetached(True)
        root().GetDeviceByName(HALF_DEAD).DeleteState()   # a detached device may go
        with self.assertRaises(qorctl.HostCtlException):
            lun.IsDetached()


class AcrossProcesses(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_rescan_sees_another_process(self):
        fc = root().GetDeviceByName(FC_DISK)
        old = fc.GetDisplayName()
        status, out, err = cli("storage", "device", "set", FC_DISK, "--display-name", "array lun 12")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(fc.GetDisplayName(), old)   # the snapshot until a rescan
        rescan()
        self.assertEqual(fc.GetDisplayName(), "array lun 12")
        status, out, err = cli("storage", "path", "set", "qhba2:C0:T0:L12", "off")
        self.assertEqual(status, 0, err)
        fc.Refresh()
        self.assertEqual(fc.GetPaths()[0].GetStateString(), "off")

    def test_scoped_cache_rescans_once(self):
        fc = root().GetDeviceByName(FC_DISK)
        cache = qorctl.StorageInfoScopedCache()
        root().GetLuns(True)
        self.assertEqual(cli("storage", "device", "set", FC_DISK, "--display-name", "cached")[0], 0)
        root().GetLuns(True)
        self.assertNotEqual(fc.GetDisplayName(), "cached")
        del cache
        root().GetLuns(True)
        self.assertEqual(fc.GetDisplayName(), "cached")

    def test_removed_device_and_its_return(self):
        storage = root()
        half = storage.GetDeviceByName(HALF_DEAD)
        paths = half.GetPaths()
        for p in paths:
            p.SetState(qorctl.ScsiPath_PATH_STATE_OFF)
        storage.DeleteLunState(HALF_DEAD)
        for call in (half.GetVendor, half.GetPaths, half.Refresh if hasattr(half, "Refresh")
                     else half.GetStatus, paths[0].GetState):
            with self.assertRaises(qorctl.HostCtlException) as e:
                call()
            self.assertIn("no longer exists", str(e.exception))
        self.assertNotIn(HALF_DEAD, [d.GetIdentifier() for d in storage.GetLuns()])
        self.assertEqual(half.GetIdentifier(), HALF_DEAD)  # lets no exception through
        # Another process boots the host again: the device is found again and
        # the old handles work after a rescan.
        self.assertEqual(cli("reboot")[0], 0)
        rescan()
        self.assertIn(HALF_DEAD, [d.GetIdentifier() for d in storage.GetLuns()])
        self.assertEqual(half.GetStatusString(), "on")


class Tool(unittest.TestCase):
    def setUp(self):
        reboot()
        self.config = os.environ["QORCTL_CONFIG"]

    def tearDown(self):
        if os.path.exists(self.config):
            os.remove(self.config)

    def test_reading(self):
        status, out, err = cli("storage", "show")
        self.assertEqual(status, 0, err)
        self.assertIn("devices:  9 (9 on)", out)
        data = json.loads(cli("--json", "storage", "device", "list")[1])
        self.assertEqual(len(data), 9)
        fc = [d for d in data if d["name"] == FC_DISK][0]
        self.assertEqual((fc["paths"], fc["usable_paths"], fc["status"]), (4, 4, "on"))
        shown = json.loads(cli("storage", "device", "show", "--json", FC_DISK)[1])
        self.assertEqual([p["name"] for p in shown["path_list"]],
                         [p.GetRuntimeName() for p in root().GetDeviceByName(FC_DISK).GetPaths()])
        adapters = json.loads(cli("storage", "adapter", "list", "--json")[1])
        self.assertEqual(set(a["transport"] for a in adapters),
                         set(["parallel SCSI", "SAS", "Fibre Channel", "iSCSI", "USB", "block"]))
        paths = json.loads(cli("storage", "path", "list", "--json", "--device", FC_DISK)[1])
        self.assertEqual(len(paths), 4)

    def test_changes_exit_codes_and_saving(self):
        table = [(("storage", "device", "show", "nonesuch"), 3),
                 (("storage", "path", "set", "qhba9:C0:T0:L0", "off"), 3),
                 (("storage", "path", "set", "qhba2:C0:T0:L12", "dead"), 2),
                 (("storage", "device", "set", LOCAL, "--display-name",
                   root().GetDeviceByName(FC_DISK).GetDisplayName()), 4),
                 (("storage", "device", "set", LOCAL), 2)]
        for args, expected in table:
            status, out, err = cli(*args)
            self.assertEqual((status, out), (expected, ""), (args, err))
            self.assertTrue(err.startswith("qorctl: error: ") and err.count("\n") == 1, err)
        self.assertFalse(os.path.exists(self.config))
        data = json.loads(cli("--json", "storage", "path", "set", "qhba3:C0:T2:L3", "off")[1])
        self.assertEqual((data["old"], data["state"], data["device_status"]),
                         ("dead", "off", "on"))
        status, out, err = cli("storage", "path", "set", "qhba2:C0:T2:L3", "off")
        self.assertEqual(status, 0, err)
        self.assertIn("%s: on -> off" % HALF_DEAD, out)
        self.assertEqual(cli("storage", "device", "set", LOCAL, "--display-name", "boot")[0], 0)
        text = open(self.config).read()
        self.assertIn('storage.path "qhba2:C0:T2:L3" off=1', text)
        self.assertIn('displayName="boot" userName=1', text)
        # What was saved is what the host boots with.
        self.assertEqual(cli("reboot")[0], 0)
        rescan()
        self.assertEqual(root().GetDeviceByName(LOCAL).GetDisplayName(), "boot")
        self.assertEqual(root().GetDeviceByName(HALF_DEAD).GetStatusString(), "off")


if __name__ == "__main__":
    unittest.main()
