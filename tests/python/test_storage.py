"""The storage root, logical units and paths, through the shadow classes and
the module's functions: binding facts (relations, overloads, bit and array
fields, ownership) and the simulated host's storage rules, also across
processes (the tool in a child process on the same live state)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import _qorctl as Q
import qorctl

import cli_case
from cli_case import cli

FC_DISK = "naa.600a098038303053453f463045727a6b"
HALF_DEAD = "naa.60060160a1b2c3d4e5f6a7b8c9d0e1f2"
LOCAL = "mpx.qhba0:C0:T0:L0"
CDROM = "mpx.qhba32:C0:T1:L0"
SSD = "naa.5000c500a1b2c3d4"
SATA = "t10.ATA_____QSIM_SATA_2TB______________________WD2T0001"
NVME = "eui.0025385b71b0f1e2"
ISCSI_DISK = "naa.6001405abcdef0123456789abcdef012"


def root():
    return qorctl.HostFactory.GetHost().GetStorageInfo()




def rescan():
    """Refresh on the storage root (the interface the host returns has no
    Refresh of its own; every implementation object is the same root)."""
    qorctl.StorageInfoImpl().Refresh()


def reboot():
    """Boots this module's host afresh from the built-in defaults."""
    cli_case.reboot()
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
        # A single record is not an array of 13: refused, nothing read past it.
        with self.assertRaises(ValueError) as e:
            copy.params = qorctl.SmartStat()
        self.assertEqual(str(e.exception), "in method 'SmartStats_params_set', argument 2 of type "
                         "'HostCtl::Storage::SmartStat *' points at fewer than 13 elements")
        self.assertEqual(copy.params.value, 12345)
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

    def test_claims_reservations_and_modules_of_another_process(self):
        """Running state and claim configuration are the host's, not a
        process's: what a child changes, this process sees."""
        nvme = root().GetDeviceByName(NVME)
        child = ("import qorctl\n"
                 "s = qorctl.HostFactory.GetHost().GetStorageInfo()\n"
                 "s.UnclaimPaths('HPP')\n"
                 "s.GetDeviceByName('%s').Reserve()\n"
                 "s.RegisterModule('lab', 'LABMP', 'MP', '1', '')\n" % FC_DISK)
        proc = subprocess.Popen([sys.executable, "-c", child], stderr=subprocess.PIPE)
        self.assertEqual((proc.wait(), proc.stderr.read()), (0, ""))
        self.assertIn("LABMP", root().GetPsaPluginNames())
        self.assertEqual(nvme.GetStatus(), Q.Lun_LUN_STATUS_ON)  # the snapshot until a rescan
        rescan()
        self.assertEqual(nvme.GetStatus(), Q.Lun_LUN_STATUS_NOT_CONNECTED)
        self.assertTrue(root().GetDeviceByName(FC_DISK).IsReserved())
        with self.assertRaises(qorctl.HostCtlException):
            root().DeleteLunState(FC_DISK)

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


def impl():
    return qorctl.StorageInfoImpl()


def kind(obj):
    """The type name an opaque result carries ("HostCtl::Storage::X *")."""
    text = repr(obj)
    return text[text.index("type '") + 6:text.index("' at")]


def addr(obj):
    """The address an opaque result holds."""
    return repr(obj).rsplit(" at ", 1)[1]


class RootBindings(unittest.TestCase):
    """Binding facts of the root's opaque results and overloads."""

    def setUp(self):
        reboot()

    def test_opaque_results_and_their_names(self):
        s, si = root(), impl()
        mp = si.GetClaimRuleClass("MP")
        table = [(s.GetUsbInterfaces(), "std::vector< UsbInterface * > *"),
                 (s.GetSataInterfaces(), "std::vector< SataInterface * > *"),
                 (s.GetPsaPlugins(), "std::vector< PsaPlugin * > *"),
                 (si.GetPsaPlugins(), "std::vector< HostCtl::Storage::PsaPlugin *,"
                  "std::allocator< HostCtl::Storage::PsaPlugin * > > *"),
                 (s.GetDisplayNameMap(), "std::map< std::string,std::string > *"),
                 (mp, "HostCtl::Storage::PSAClaimRuleClass *"),
                 (si.GetPsaClaimRule(65535, mp), "HostCtl::Storage::PsaClaimRule *"),
                 (s.GetRegisteredModule("nmp"), "StorageInfo::RegisteredModuleData *"),
                 (qorctl.LunImpl.LunStatusStringToLunStatus("off"), "Lun::LunStatus *"),
                 (qorctl.LunImpl.GetDetachedList(), "std::vector< std::pair< std::string,std::string >,"
                  "std::allocator< std::pair< std::string,std::string > > > *"),
                 (s.GetDeviceByName(FC_DISK).GetStorageStatistics(), "StorageStatistics *"),
                 (qorctl.LunImpl(FC_DISK).GetStorageStatistics(), "HostCtl::Storage::StorageStatistics *"),
                 (s.GetDeviceByName(FC_DISK).GetZEPAState(), "HostCtl::Storage::ZEPAState *"),
                 (s.GetiScsiBootTables(), "HostCtl::Storage::iScsiBootTables *")]
        for obj, name in table:
            self.assertEqual(kind(obj), name)
        # The short and the qualified names are different types: what one
        # class hands out the other refuses.
        with self.assertRaises(TypeError) as e:
            s.GetPsaClaimRule(65535, mp)
        self.assertIn("argument 3 of type 'PSAClaimRuleClass'", str(e.exception))
        with self.assertRaises(TypeError):
            si.AddPsaClaimRule(s.GetRegisteredModule("nmp"))

    def test_tuples_of_library_objects(self):
        s = root()
        table = [("GetScsiInterfaces", 7), ("GetFibreChannelInterfaces", 2), ("GetiScsiInterfaces", 1),
                 ("GetBlockScsiInterfaces", 1), ("GetParallelScsiInterfaces", 1), ("GetIdeScsiInterfaces", 0),
                 ("GetFileSystems", 0), ("GetNetworkFileSystems", 0), ("GetKobfsFileSystems", 0),
                 ("GetVFATFileSystems", 0), ("GetUnresolvedVolumes", 0), ("GetPotentialDiagnosticPartitions", 2)]
        for method, count in table:
            result = getattr(s, method)()
            self.assertEqual((method, type(result), len(result)), (method, tuple, count))
        self.assertEqual(s.GetKobfsFileSystems(), s.GetKobfsFileSystemsList(""))
        self.assertEqual(impl().GetPsaClaimRuleClasses(), ("MP", "Filter", "VAAI", "VAAI_Filter"))

    def test_overload_forms(self):
        s, si = root(), impl()
        table = [(Q.StorageInfo_ClaimPaths, [(), ("NMP",), ("NMP", 0), ("NMP", 0, 0), ("NMP", 0, 0, 12)]),
                 (Q.StorageInfo_UnclaimPaths, [("NOSUCH",), ("NOSUCH", 1), ("NOSUCH", 1, 2, 3)]),
                 (Q.StorageInfo_EnableSoftwareiScsi, [(), (False,)])]
        for func, forms in table:
            for args in forms:
                self.assertIsNone(func(s, *args), (func, args))
            with self.assertRaises(NotImplementedError):
                func(s, "NMP", 0, 0, 0, 0)
        for args in [(), (False,), (False, False)]:
            with self.assertRaises(qorctl.HostCtlException) as e:
                si.MountiScsiBootLun(*args)
            self.assertIn("did not boot from iSCSI", str(e.exception))
        for n in (3, 4, 5):
            with self.assertRaises(qorctl.HostCtlException) as e:
                s.FormatFileSystem(*([SATA + ":1", "data", 5, 0, 0][:n]))
            self.assertIn("block file systems", str(e.exception))
        with self.assertRaises(TypeError):
            s.AddV41NetworkFileSystem(5, "/share", "vol")
        with self.assertRaises(TypeError):
            s.GetiScsiPnicMigrationStatus(["qmnic0"], s.GetDisplayNameMap(), s.GetDisplayNameMap())
        self.assertIsInstance(s.ShowUsage("path"), str)
        self.assertIn("no help on", s.ShowUsage("nothing"))


VFAT = 6  # the FAT partition type


class RootOperations(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_adapters_agree_with_paths(self):
        s = root()
        # The root's children start with its adapters, as host objects.
        names = [Q.HostCtlObject_GetName(a) for a in impl().GetChildren()[:7]]
        self.assertEqual(names, ["qhba0", "qhba1", "qhba2", "qhba3", "qhba32", "qhba33", "qhba64"])
        self.assertEqual([addr(a) for a in s.GetScsiInterfaces()], [addr(s.GetScsiInterface(n)) for n in names])
        for n in names:
            self.assertTrue(s.IsValidScsiInterface(n))
        self.assertFalse(s.IsValidScsiInterface("qhba9"))
        with self.assertRaises(qorctl.HostCtlException):
            s.GetScsiInterface("qhba9")
        path = s.GetPathByName("qhba3:C0:T1:L12")
        self.assertEqual(addr(path.GetAdapter()), addr(s.GetScsiInterface("qhba3")))
        self.assertEqual(kind(path.GetTransportMapping()), "HostCtl::Storage::TransportMapping *")
        with self.assertRaises(qorctl.HostCtlException) as e:
            s.GetPathByName("qhba0:C0:T0:L0").GetTransportMapping()
        self.assertIn("no transport mapping", str(e.exception))

    def test_software_iscsi(self):
        s = root()
        self.assertTrue(s.HasSoftwareiScsiEnabled())
        with self.assertRaises(qorctl.HostCtlException) as e:
            s.DisableSoftwareiScsi()
        self.assertIn("still carries path", str(e.exception))
        self.assertTrue(s.HasSoftwareiScsiEnabled())
        for p in s.GetDeviceByName(ISCSI_DISK).GetPaths():
            p.SetState(Q.ScsiPath_PATH_STATE_OFF)
        self.assertEqual(s.DisableSoftwareiScsi(), 1)
        self.assertEqual((s.HasSoftwareiScsiEnabled(), len(s.GetiScsiInterfaces()), len(s.GetScsiInterfaces())),
                         (False, 0, 6))
        self.assertEqual(s.DisableSoftwareiScsi(), 0)
        s.EnableSoftwareiScsi()
        self.assertEqual(len(s.GetiScsiInterfaces()), 1)

    def test_claiming(self):
        s = root()
        nvme = s.GetDeviceByName(NVME)
        self.assertEqual(nvme.GetStatus(), Q.Lun_LUN_STATUS_ON)
        s.UnclaimPaths("HPP")
        nvme.Refresh()
        self.assertEqual((nvme.GetStatus(), nvme.IsAccessible()), (Q.Lun_LUN_STATUS_NOT_CONNECTED, False))
        path = nvme.GetPaths()[0]
        with self.assertRaises(qorctl.HostCtlException):
            path.GetMultipathPlugin()
        path.Claim()  # the rules give block paths to HPP again
        self.assertEqual(nvme.GetStatus(), Q.Lun_LUN_STATUS_ON)
        with self.assertRaises(qorctl.HostCtlException) as e:
            path.Claim()
        self.assertIn("already claimed", str(e.exception))
        s.UnclaimPathsByDevice(FC_DISK)
        fc = s.GetDeviceByName(FC_DISK)
        fc.Refresh()
        self.assertEqual(fc.GetStatus(), Q.Lun_LUN_STATUS_NOT_CONNECTED)
        s.ClaimPaths()
        fc.Refresh()
        self.assertEqual((fc.GetStatus(), fc.GetDeviceAvailable()), (Q.Lun_LUN_STATUS_ON, Q.Lun_LUN_AVAIL_REDUNDANT))
        # A device in use keeps its last usable path.
        local = s.GetDeviceByName(LOCAL)
        with self.assertRaises(qorctl.HostCtlException) as e:
            local.GetPaths()[0].Unclaim()
        self.assertIn("last usable path", str(e.exception))
        with self.assertRaises(qorctl.HostCtlException):
            s.UnclaimPathsByPlugin("NOSUCH")

    def test_modules_and_plugin_names(self):
        s = root()
        s.RegisterModule("lab", "LABMP", "MP", "0.1", "")
        self.assertEqual((s.GetPsaPluginNames(), s.GetRegistered()), (("NMP", "HPP", "LABMP"), ("nmp", "hpp", "lab")))
        self.assertTrue(s.IsValidPsaPluginName("LABMP") and s.IsRegisteredPsaPluginName("LABMP", "MP"))
        self.assertFalse(s.IsRegisteredPsaPluginName("LABMP", "Filter"))
        table = [(("lab", "X", "MP", "1", ""), "already registered"),
                 (("bad name", "X", "MP", "1", ""), "is not valid"),
                 (("other", "X", "MP", "1\x01", ""), "control character")]
        for args, message in table:
            with self.assertRaises(qorctl.HostCtlException) as e:
                s.RegisterModule(*args)
            self.assertIn(message, str(e.exception))
        with self.assertRaises(qorctl.HostCtlException) as e:
            s.UnRegisterModule("nmp")
        self.assertIn("claims path", str(e.exception))
        s.UnRegisterModule("lab")
        self.assertEqual(s.GetRegistered(), ("nmp", "hpp"))
        with self.assertRaises(qorctl.HostCtlException):
            s.GetRegisteredModule("lab")

    def test_claim_rules(self):
        si = impl()
        mp = si.GetClaimRuleClass("MP")
        self.assertEqual(si.GetClaimRuleClassString(mp), "MP")
        with self.assertRaises(qorctl.HostCtlException):
            si.GetClaimRuleClass("Nope")
        self.assertFalse(si.IsValidPsaClaimRuleClass("Nope"))
        rule = si.GetPsaClaimRule(65535, mp)
        self.assertEqual(addr(rule), addr(si.GetPsaClaimRule(65535, mp)))  # the library keeps one
        table = [(lambda: si.AddPsaClaimRule(rule), "host's own"),
                 (lambda: si.RemovePsaClaimRule(50, mp), "host's own"),
                 (lambda: si.RemovePsaClaimRule(7000, mp), "No claim rule"),
                 (lambda: si.GetPsaClaimRule(7000, mp), "No claim rule")]
        for call, message in table:
            with self.assertRaises(qorctl.HostCtlException) as e:
                call()
            self.assertIn(message, str(e.exception))
        si.ClearPsaClaimRules(mp)  # keeps the host's own
        for number in (50, 60, 65535):
            si.GetPsaClaimRule(number, mp)
        self.assertIn("paths=", si.GetPluginConfigString("NMP"))
        with self.assertRaises(qorctl.HostCtlException):
            si.GetPluginConfigString("NOSUCH")

    def test_diagnostic_partition(self):
        s, si = root(), impl()
        boot_dump = LOCAL + ":7"
        self.assertTrue(si.IsActiveDiagnosticPartitionEnabled())
        self.assertEqual(addr(s.GetActiveDiagnosticPartition()), addr(s.GetPartitionByName(boot_dump)))
        self.assertTrue(si.CheckLunInUse(LOCAL))
        # Refused: a partition that is not a dump partition, one that does
        # not exist, a dump partition on a shared disk.
        for name, message in [(LOCAL + ":5", "not a diagnostic partition"), (LOCAL + ":99", "No partition"),
                              ("nothing", "No partition")]:
            with self.assertRaises(qorctl.HostCtlException) as e:
                s.SetDiagnosticPartition(name, True)
            self.assertIn(message, str(e.exception))
            self.assertEqual(addr(s.GetConfiguredDiagnosticPartition()), addr(s.GetPartitionByName(boot_dump)))
        s.SetDiagnosticPartition(SSD + ":1")
        self.assertIsNone(s.GetActiveDiagnosticPartition())
        self.assertFalse(si.CheckLunInUse(LOCAL))
        s.ActivateDiagnosticPartition()
        self.assertEqual(addr(s.GetActiveDiagnosticPartition()), addr(s.GetPartitionByNumber(SSD, 1)))
        s.DeactivateDiagnosticPartition()
        with self.assertRaises(qorctl.HostCtlException):
            s.DeactivateDiagnosticPartition()
        si.UnconfigureDiagnosticPartition()
        self.assertIsNone(s.GetConfiguredDiagnosticPartition())
        with self.assertRaises(qorctl.HostCtlException):
            s.ActivateDiagnosticPartition()
        self.assertEqual(addr(si.SmartActivateDiagnosticPartition()), addr(s.FindDiagnosticPartition()))
        self.assertTrue(si.IsActiveDiagnosticPartitionEnabled())
        # Diagnostic files need a datastore, and the host has none.
        self.assertIsNone(s.GetActiveDiagnosticFile())
        self.assertFalse(si.IsActiveDiagnosticFileEnabled())
        for call in (lambda: si.SetDiagnosticFile("/vol/ds1/dump"), lambda: si.CreateDiagnosticFile(1 << 30, "ds1", "d"),
                     lambda: s.DeactivateDiagnosticFileOnDatastore("ds1"), lambda: s.ActivateDiagnosticFile()):
            with self.assertRaises(qorctl.HostCtlException):
                call()

    def test_partitions(self):
        s = root()
        boot = qorctl.DiskLunImpl(LOCAL)
        self.assertEqual(len(boot.GetPartitions()), 5)
        for p in (s.GetPartitionByName(LOCAL + ":5"), s.GetPartitionByNumber(boot.GetDisplayName(), 5),
                  s.GetPartitionByDevfsPath("/dev/disks/" + LOCAL + ":5")):
            self.assertEqual(addr(p), addr(boot.GetPartitionByNumber(5)))
        for bad in ("/dev/disks/" + LOCAL, "/vol/x:1", "/dev/disks/nothing:1"):
            with self.assertRaises(qorctl.HostCtlException):
                s.GetPartitionByDevfsPath(bad)
        # An empty table on a disk nothing uses; the disk with the dump
        # partition refuses to lose it.
        sata = qorctl.DiskLunImpl(SATA)
        self.assertEqual(sata.SetPartitionTable([]), 0)
        self.assertEqual((sata.GetPartitions(), sata.GetLunLabel()), ((), 2))
        with self.assertRaises(qorctl.HostCtlException) as e:
            boot.SetPartitionTable([])
        self.assertIn("in use", str(e.exception))
        self.assertEqual(len(boot.GetPartitions()), 5)
        with self.assertRaises(qorctl.HostCtlException):
            sata.SetPartitionTable([], 0)
        with self.assertRaises(TypeError):
            sata.SetPartitionTable([boot])
        swap = [p for p in impl().GetPotentialDiskPartitions(False, VFAT)]
        self.assertEqual(len(swap), 2)
        impl().SetUWSwapPartition(LOCAL + ":6", 512)
        self.assertEqual(addr(impl().GetUWSwapPartition()), addr(s.GetPartitionByName(LOCAL + ":6")))
        self.assertEqual(len(impl().GetPotentialDiskPartitions(True, VFAT)), 1)
        with self.assertRaises(qorctl.HostCtlException) as e:
            impl().SetUWSwapPartition(LOCAL + ":5", 1 << 20)
        self.assertIn("out of range", str(e.exception))

    def test_file_systems_and_iscsi_binding(self):
        s = root()
        table = [lambda: s.GetFileSystemByUUID("5f0a"), lambda: s.GetFileSystemByLabel("ds1"),
                 lambda: s.GetNetworkFileSystemByLabel("nfs"), lambda: s.RemoveNetworkFileSystem("nfs"),
                 lambda: s.AddNetworkFileSystem("filer", "/export", "nfs"),
                 lambda: s.AddNetworkFileSystem("filer", "export", "nfs"),
                 lambda: s.AddV41NetworkFileSystem([], "/export", "nfs"),
                 lambda: s.GetiScsiVnicPathList("qhba0"), lambda: s.GetiScsiVnicPathList("qhba99"),
                 lambda: s.DeleteKobfsFileSystemState("ds1")]
        for call in table:
            with self.assertRaises(qorctl.HostCtlException):
                call()
        self.assertEqual(s.GetiScsiVnicPathList("qhba64"), ())
        self.assertFalse(s.AutomountVolumes())
        self.assertEqual([s.CheckVnicCompliance(v) for v in ("qk0", "qk9")], [2, 1])


class DeviceOperations(unittest.TestCase):
    def setUp(self):
        reboot()

    def test_reservations(self):
        lun = root().GetDeviceByName(FC_DISK)
        lun.Reserve()
        lun.Reserve()
        self.assertEqual((lun.IsReserved(), lun.GetReservationsPending()), (True, 1))
        self.assertTrue(impl().CheckLunInUse(FC_DISK))
        lun.Release()
        self.assertEqual((lun.IsReserved(), lun.GetReservationsPending()), (True, 0))
        lun.Reserve()
        lun.Reset()
        self.assertEqual((lun.IsReserved(), lun.GetReservationsPending()), (False, 0))
        with self.assertRaises(qorctl.HostCtlException):
            lun.Release()
        lun.SetStatus(Q.Lun_LUN_STATUS_OFF)
        with self.assertRaises(qorctl.HostCtlException) as e:
            lun.Reserve()
        self.assertIn("no usable path", str(e.exception))
        lun.SetStatus(Q.Lun_LUN_STATUS_ON)
        lun.Reserve()
        with self.assertRaises(qorctl.HostCtlException) as e:
            lun.SetStatus(Q.Lun_LUN_STATUS_OFF)
        self.assertIn("reservation", str(e.exception))
        with self.assertRaises(qorctl.HostCtlException):
            lun.UnclaimAllPaths()
        self.assertTrue(lun.IsAccessible())

    def test_status_and_its_persistence(self):
        lun = root().GetDeviceByName(HALF_DEAD)
        table = [(Q.Lun_LUN_STATUS_OFF, True, Q.Lun_LUN_STATUS_OFF, "off=1"),
                 (Q.Lun_LUN_STATUS_ON, True, Q.Lun_LUN_STATUS_ON, None),
                 (Q.Lun_LUN_STATUS_OFF, False, Q.Lun_LUN_STATUS_OFF, None)]
        for status, persist, shown, saved in table:
            lun.SetStatus(status, persist)
            self.assertEqual(lun.GetStatus(), shown)
            qorctl.StorageInfoImpl().SaveConfig()
            with open(os.environ["QORCTL_CONFIG"]) as f:
                text = f.read()
            self.assertEqual(saved is not None and saved in text, saved is not None, (status, persist))
        lun.SetStatus(Q.Lun_LUN_STATUS_ON)
        self.assertEqual(lun.GetStatus(), Q.Lun_LUN_STATUS_ON)
        for bad in (Q.Lun_LUN_STATUS_DEAD, Q.Lun_LUN_STATUS_QUIESCED, 99):
            with self.assertRaises(qorctl.HostCtlException):
                lun.SetStatus(bad)
        self.assertEqual(lun.GetStatus(), Q.Lun_LUN_STATUS_ON)

    def test_cdrom_console_and_transports(self):
        cd = root().GetDeviceByName(CDROM)
        with self.assertRaises(qorctl.HostCtlException):
            root().GetDeviceByName(LOCAL).MountCdrom()
        cd.MountCdrom()
        with self.assertRaises(qorctl.HostCtlException):
            cd.MountCdrom()
        with self.assertRaises(qorctl.HostCtlException):
            root().DeleteLunState(CDROM)
        cd.UnmountCdrom()
        with self.assertRaises(qorctl.HostCtlException):
            cd.UnmountCdrom()
        self.assertEqual(cd.GetConsoleDevice(), "/dev/cdrom/" + CDROM)
        lun = qorctl.LunImpl.GetLun(FC_DISK)
        lun.SetConsoleDeviceStatus(False)
        self.assertEqual(root().GetDeviceByName(FC_DISK).GetConsoleDevice(), "")
        # Adapter types: 2 Fibre Channel, 3 iSCSI.
        self.assertEqual([lun.HasPathToInterfaceType(t) for t in (2, 3)], [True, False])
        self.assertEqual([root().GetDeviceByName(d).GetLunLabel() for d in (LOCAL, FC_DISK)], [2, 0])

    def test_world_allocations(self):
        disk = qorctl.DiskLunImpl(FC_DISK)
        with self.assertRaises(qorctl.HostCtlException):
            disk.GetDiskResourceLimit(5)
        disk.SetDiskResourceLimit(5, 100)
        self.assertEqual((disk.GetDiskResourceLimit(5), disk.GetDiskResourceAllocation(5).GetShares()), (100, 1000))
        disk.SetDiskResourceAllocation(5, qorctl.DiskResourceAllocation(2000))
        self.assertEqual(disk.GetDiskResourceAllocation(5).GetShares(), 2000)
        for call in (lambda: disk.SetDiskResourceLimit(5, 0), lambda: disk.SetDiskResourceLimit(0, 10),
                     lambda: disk.SetDiskResourceAllocation(6, qorctl.DiskResourceAllocation(0))):
            with self.assertRaises(qorctl.HostCtlException):
                call()
        self.assertEqual(disk.GetDiskResourceLimit(5), 100)
        with self.assertRaises(qorctl.HostCtlException):
            disk.GetDiskResourceLimit(6)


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
