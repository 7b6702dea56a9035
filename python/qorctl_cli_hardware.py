"""qorctl hardware: the host's hardware inventory.

Registered by qorctl_cli.build_parser(). The inventory is the built-in
host's, or this machine's when the live host booted with QORCTL_HOST=machine
(`qorctl --host machine reboot`).
"""

EXIT_FAILURE = 1

_tool = None


def hardware_root(session):
    return session.host.GetHardwareInfo()


def inventory(session):
    q = session.q
    hw = hardware_root(session)
    # The implementation views give the lists as tuples.
    cpu_info = q.CpuInfoImpl()
    numa = q.NumaInfoImpl()
    memory = q.MemoryInfoImpl()
    cpus = []
    for cpu in cpu_info.GetCpus():
        l2, l3 = q.CpuCache(), q.CpuCache()
        cpu.GetL2CacheData(l2)
        cpu.GetL3CacheData(l3)
        cpus.append({"id": cpu.GetId(), "package": cpu.GetCpuPackageId(), "node": cpu.GetNode(),
                     "apic_id": cpu.GetApicId(), "speed_hz": cpu.GetCpuSpeed(),
                     "l2_bytes": l2.size, "l3_bytes": l3.size})
    nodes = []
    for node in numa.GetNumaNodes():
        nodes.append({"id": node.GetId(), "memory_begin": node.GetMemoryRangeBegin(),
                      "memory_length": node.GetMemoryRangeLength(),
                      "cpus": [c.GetId() for c in node.GetCpus()]})
    boot = []
    for d in hw.GetBootDevices():
        boot.append({"priority": d.priority, "index": d.deviceIndex, "type": d.GetTypeString(),
                     "description": d.description, "enabled": d.enabled})
    return {
        "source": q.HardwareInfoImpl.GetInventorySource(),
        "vendor": hw.GetVendorName(),
        "product": hw.GetProductName(),
        "serial": hw.GetSerialNumber(),
        "uuid": hw.GetHardwareUuid().uuidStr,
        "uptime_seconds": hw.GetHardwareUptime(),
        "power_policy": hw.GetPowerManagementCurrentPolicy(),
        "cpu": {
            "model": cpu_info.GetModelName(),
            "packages": cpu_info.GetNumCpuPackages(),
            "cores": cpu_info.GetNumCpuCores(),
            "threads": cpu_info.GetNumCpuThreads(),
            "hyperthreading": {"available": cpu_info.GetHyperthreadingAvailable(),
                               "enabled": cpu_info.GetHyperthreadingEnabled(),
                               "active": cpu_info.GetHyperthreadingActive()},
            "hardware_virtualization": ("not present", "not supported", "disabled",
                                        "enabled")[cpu_info.GetHVSupport()],
            "cpus": cpus,
        },
        "memory": {"physical_bytes": memory.GetPhysicalMemory(),
                   "kernel_bytes": memory.GetTorvaneMemory(),
                   "free_bytes": memory.GetTorvaneFreeMemory(),
                   "service_console_reserved_mb": memory.GetServiceConsoleReservedMem()},
        "numa_nodes": nodes,
        "boot_devices": boot,
    }


def cpu_ranges(ids):
    """[0, 1, 2, 5] -> "0-2,5"."""
    out = []
    for i in sorted(ids):
        if out and out[-1][1] == i - 1:
            out[-1][1] = i
        else:
            out.append([i, i])
    return ",".join("%d" % a if a == b else "%d-%d" % (a, b) for a, b in out) or "none"


def gib(n):
    return "%.1f GiB" % (n / float(1 << 30))


def cmd_show(session, args, out):
    inv = inventory(session)
    if args.json:
        return inv
    c = inv["cpu"]
    ht = c["hyperthreading"]
    out.append("Hardware (%s)" % ("this machine" if inv["source"] == "machine" else "built-in host"))
    out.append("  Vendor:        %s" % inv["vendor"])
    out.append("  Product:       %s" % inv["product"])
    out.append("  Serial number: %s" % (inv["serial"] or "(not readable)"))
    out.append("  UUID:          %s" % inv["uuid"])
    out.append("  Power policy:  %s" % inv["power_policy"])
    out.append("  CPU:           %s" % c["model"])
    out.append("    %d packages, %d cores, %d threads; hyperthreading %s, %s%s" % (
        c["packages"], c["cores"], c["threads"],
        "available" if ht["available"] else "not available",
        "active" if ht["active"] else "inactive",
        "" if ht["enabled"] == ht["active"] else
        " (%s at the next boot)" % ("enabled" if ht["enabled"] else "disabled")))
    out.append("    hardware virtualization %s" % c["hardware_virtualization"])
    m = inv["memory"]
    out.append("  Memory:        %s physical, %s used by the kernel, %d MB service console" % (
        gib(m["physical_bytes"]), gib(m["kernel_bytes"]), m["service_console_reserved_mb"]))
    for n in inv["numa_nodes"]:
        out.append("  NUMA node %d:   %s at 0x%x, CPUs %s" % (
            n["id"], gib(n["memory_length"]), n["memory_begin"], cpu_ranges(n["cpus"])))
    out.append("  Boot order:")
    for d in inv["boot_devices"]:
        out.append("    %d. %s%s" % (d["priority"] + 1, d["description"],
                                     "" if d["enabled"] else " (disabled)"))
    return None


def add_parser(commands, common, tool):
    global _tool
    _tool = tool
    hw = commands.add_parser("hardware", help="the hardware inventory",
                             description="Show the host's hardware: platform, processors, "
                             "memory, NUMA nodes and boot order. With --host machine (at "
                             "reboot) the inventory is this machine's.")
    sub = hw.add_subparsers(dest="action", metavar="ACTION")
    p = sub.add_parser("show", parents=[common], help="the inventory (the default)",
                       description="The whole inventory.")
    p.set_defaults(func=cmd_show)
