"""qorctl storage: the host's storage adapters, devices and paths.

Registered by qorctl_cli.build_parser(); the commands run on the same host
session as the rest of the tool and save the configuration after every
change.
"""

# The exit statuses and the error class are the tool's own.
EXIT_USAGE = 2
EXIT_NOT_FOUND = 3
EXIT_REFUSED = 4

TRANSPORT_PREFIX = (("pscsi.", "parallel SCSI"), ("sas.", "SAS"), ("fc.", "Fibre Channel"),
                    ("iqn.", "iSCSI"), ("usb.", "USB"), ("block.", "block"))


# The tool's module (qorctl_cli, or __main__ when run as a script): its
# error class and helpers. Set by add_parser.
_tool = None


def _cli():
    return _tool


def storage_root(session):
    return session.host.GetStorageInfo()


def find_device(session, name):
    cli = _cli()
    try:
        return storage_root(session).GetDeviceByName(name)
    except session.q.HostCtlException as e:
        raise cli.CliError(cli.one_line(e), EXIT_NOT_FOUND)


def find_path(session, name):
    cli = _cli()
    try:
        return storage_root(session).GetPathByName(name)
    except session.q.HostCtlException as e:
        raise cli.CliError(cli.one_line(e), EXIT_NOT_FOUND)


def describe_path(path):
    return {"name": path.GetRuntimeName(), "identifier": path.GetIdentifier(),
            "device": path.GetDeviceIdentifier(), "adapter": path.GetAdapterName(),
            "adapter_identifier": path.GetAdapterIdentifier(),
            "target_identifier": path.GetTargetIdentifier(),
            "channel": path.GetChannelNumber(), "target": path.GetTargetNumber(),
            "lun": path.GetLun(), "state": path.GetStateString()}


def describe_device(device, with_paths=False):
    d = {"name": device.GetIdentifier(), "display_name": device.GetDisplayName(),
         "user_display_name": device.HasUserConfiguredDisplayName(),
         "type": device.GetLunTypeString(), "vendor": device.GetVendor(),
         "model": device.GetModel(), "revision": device.GetRevision(),
         "size": device.GetSize(), "block_size": device.GetBlockSize(),
         "blocks": device.GetNumBlocks(), "local": device.IsLocal(), "ssd": device.IsSSD(),
         "status": device.GetStatusString(), "devfs_path": device.GetDevfsPath(),
         "uids": list(device.GetUids()), "plugin": device.GetMultipathPluginName()}
    paths = device.GetPaths()
    d["paths"] = len(paths)
    d["usable_paths"] = len([p for p in paths if p.GetStateString() in ("active", "standby")])
    if with_paths:
        d["path_list"] = [describe_path(p) for p in paths]
    return d


def adapters(session):
    """Adapter name -> {"name", "identifier", "transport", "paths", "devices"}, from the
    paths of every device (the adapters' own classes come later)."""
    found = {}
    for path in storage_root(session).GetScsiPaths():
        name = path.GetAdapterName()
        a = found.get(name)
        if a is None:
            uid = path.GetAdapterIdentifier()
            transport = "other"
            for prefix, label in TRANSPORT_PREFIX:
                if uid.startswith(prefix):
                    transport = label
            a = found[name] = {"name": name, "identifier": uid, "transport": transport,
                               "paths": 0, "devices": []}
        a["paths"] += 1
        if path.GetDeviceIdentifier() not in a["devices"]:
            a["devices"].append(path.GetDeviceIdentifier())
    return [found[k] for k in sorted(found, key=lambda n: (len(n), n))]


def size_text(size):
    for unit in ("B", "KiB", "MiB", "GiB", "TiB"):
        if size < 1024 or unit == "TiB":
            return ("%d %s" % (size, unit)) if unit == "B" else ("%.1f %s" % (size, unit))
        size /= 1024.0


# ---- commands ----

def cmd_show(session, args, out):
    devices = storage_root(session).GetLuns(True)
    paths = storage_root(session).GetScsiPaths()
    status = {}
    for d in devices:
        s = d.GetStatusString()
        status[s] = status.get(s, 0) + 1
    summary = {"adapters": len(adapters(session)), "devices": len(devices), "paths": len(paths),
               "device_status": status,
               "path_states": dict((s, len([p for p in paths if p.GetStateString() == s]))
                                   for s in set(p.GetStateString() for p in paths))}
    if args.json:
        return summary
    out.append("adapters: %d" % summary["adapters"])
    out.append("devices:  %d (%s)" % (len(devices), ", ".join(
        "%d %s" % (n, s) for s, n in sorted(status.items()))))
    out.append("paths:    %d (%s)" % (len(paths), ", ".join(
        "%d %s" % (n, s) for s, n in sorted(summary["path_states"].items()))))
    return None


def cmd_adapter_list(session, args, out):
    found = adapters(session)
    if args.json:
        return found
    for a in found:
        out.append("%-8s %-14s %-40s %d paths, %d devices" % (
            a["name"], a["transport"], a["identifier"], a["paths"], len(a["devices"])))
    return None


def cmd_device_list(session, args, out):
    devices = [describe_device(d) for d in storage_root(session).GetLuns(True)]
    if args.json:
        return devices
    for d in devices:
        out.append("%-56s %-8s %-10s %d/%d paths  %s" % (
            d["name"], d["status"], size_text(d["size"]), d["usable_paths"], d["paths"],
            d["display_name"]))
    return None


def cmd_device_show(session, args, out):
    d = describe_device(find_device(session, args.device), True)
    if args.json:
        return d
    out.append(d["name"])
    rows = [("Display name", d["display_name"] + ("" if d["user_display_name"] else " (default)")),
            ("Type", d["type"]), ("Vendor", d["vendor"]), ("Model", d["model"]),
            ("Revision", d["revision"]),
            ("Size", "%s (%d blocks of %d bytes)" % (size_text(d["size"]), d["blocks"],
                                                      d["block_size"])),
            ("Local", "yes" if d["local"] else "no"), ("SSD", "yes" if d["ssd"] else "no"),
            ("Status", d["status"]), ("Device path", d["devfs_path"]),
            ("Identifiers", ", ".join(d["uids"])), ("Multipath plugin", d["plugin"])]
    for label, value in rows:
        out.append("  %-17s %s" % (label + ":", value))
    out.append("  Paths:")
    for p in d["path_list"]:
        out.append("    %-18s %-8s %s" % (p["name"], p["state"], p["identifier"]))
    return None


def cmd_device_set(session, args, out):
    cli = _cli()
    device = find_device(session, args.device)
    if args.display_name is None:
        raise cli.CliError("nothing to set (give --display-name NAME)", EXIT_USAGE)
    before = device.GetDisplayName()
    try:
        device.SetDisplayName(args.display_name)
    except session.q.HostCtlException as e:
        raise cli.CliError(cli.one_line(e), EXIT_REFUSED)
    session.save()
    after = device.GetDisplayName()
    if args.json:
        return {"config_file": session.config_path, "device": device.GetIdentifier(),
                "old": before, "display_name": after, "changed": before != after}
    out.append("%s: display name %s -> %s" % (device.GetIdentifier(), cli.quote(before),
                                              cli.quote(after)))
    out.append("saved to %s" % session.config_path)
    return None


def cmd_path_list(session, args, out):
    if args.device:
        paths = find_device(session, args.device).GetPaths()
    else:
        paths = storage_root(session).GetScsiPaths()
    found = [describe_path(p) for p in paths]
    if args.json:
        return found
    for p in found:
        out.append("%-18s %-8s %s" % (p["name"], p["state"], p["device"]))
    return None


def cmd_path_set(session, args, out):
    cli = _cli()
    path = find_path(session, args.path)
    states = {"on": session.q.ScsiPath_PATH_STATE_ACTIVE, "off": session.q.ScsiPath_PATH_STATE_OFF}
    device = storage_root(session).GetDeviceByName(path.GetDeviceIdentifier())
    before, status_before = path.GetStateString(), device.GetStatusString()
    try:
        path.SetState(states[args.state])
    except session.q.HostCtlException as e:
        raise cli.CliError(cli.one_line(e), EXIT_REFUSED)
    session.save()
    after, status_after = path.GetStateString(), device.GetStatusString()
    if args.json:
        return {"config_file": session.config_path, "path": path.GetRuntimeName(),
                "old": before, "state": after, "device": device.GetIdentifier(),
                "device_status": status_after, "changed": before != after}
    out.append("%s: %s -> %s" % (path.GetRuntimeName(), before, after))
    if status_before != status_after:
        out.append("%s: %s -> %s" % (device.GetIdentifier(), status_before, status_after))
    out.append("saved to %s" % session.config_path)
    return None


def add_parser(commands, common, tool):
    """Adds `storage` and its actions to the tool's sub-parsers; tool is the
    tool's own module."""
    global _tool
    _tool = tool
    storage = commands.add_parser("storage", help="storage adapters, devices and paths",
                                  description="Show the host's storage adapters, devices "
                                  "(logical units) and paths; rename devices and turn "
                                  "paths off and on.")
    sub = storage.add_subparsers(dest="area", metavar="WHAT")

    p = sub.add_parser("show", parents=[common], help="summary of the storage area",
                       description="Count adapters, devices and paths by state (rescans "
                       "first).")
    p.set_defaults(func=cmd_show)

    adapter = sub.add_parser("adapter", help="storage adapters")
    asub = adapter.add_subparsers(dest="action", metavar="ACTION")
    p = asub.add_parser("list", parents=[common], help="list the adapters with paths",
                        description="List the adapters that lead to devices.")
    p.set_defaults(func=cmd_adapter_list)

    device = sub.add_parser("device", help="logical units")
    dsub = device.add_subparsers(dest="action", metavar="ACTION")
    p = dsub.add_parser("list", parents=[common], help="list the devices (rescans first)",
                        description="List every device with its status and paths.")
    p.set_defaults(func=cmd_device_list)
    p = dsub.add_parser("show", parents=[common], help="show one device",
                        description="Show one device, named by its identifier, display "
                        "name or another identifier.")
    p.add_argument("device", metavar="DEVICE")
    p.set_defaults(func=cmd_device_show)
    p = dsub.add_parser("set", parents=[common], help="rename a device and save",
                        description="Set a device's display name (unique on the host) and "
                        "save the configuration.")
    p.add_argument("device", metavar="DEVICE")
    p.add_argument("--display-name", metavar="NAME", dest="display_name")
    p.set_defaults(func=cmd_device_set)

    path = sub.add_parser("path", help="paths to devices")
    psub = path.add_subparsers(dest="action", metavar="ACTION")
    p = psub.add_parser("list", parents=[common], help="list paths",
                        description="List every path, or those of one device.")
    p.add_argument("--device", metavar="DEVICE")
    p.set_defaults(func=cmd_path_list)
    p = psub.add_parser("set", parents=[common], help="turn a path off or on and save",
                        description="Turn a path off or on (named by its runtime name or "
                        "identifier) and save the configuration; the device's status "
                        "follows.")
    p.add_argument("path", metavar="PATH")
    p.add_argument("state", metavar="STATE", choices=("on", "off"))
    p.set_defaults(func=cmd_path_set)
