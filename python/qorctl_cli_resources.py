"""qorctl resources: the host's resource-group tree and its virtual machines.

Loaded by qorctl_cli, which hands over its own module (`cli`) so that both
share one set of errors, exit statuses and the host session.
"""


def add_commands(commands, common, cli):
    """Adds the `resources` command and its actions to the command parser."""
    res = commands.add_parser("resources", parents=[common], help="resource groups and virtual machines",
                              description="Show the host's resource-group tree and its virtual "
                              "machines; add, remove and change groups. Every change is saved to "
                              "the configuration file.")
    kinds = res.add_subparsers(dest="resources_kind", metavar="KIND")

    def bind(parser, func):
        parser.set_defaults(func=lambda s, a, o: func(cli, s, a, o))

    p = kinds.add_parser("tree", parents=[common], help="the group tree with reservations (default)",
                         description="Every resource group and virtual machine, with CPU (MHz) "
                         "and memory (MB) reservations, limits and shares.")
    bind(p, cmd_tree)

    grp = kinds.add_parser("group", help="add, remove and change resource groups",
                           description="Add, remove and change resource groups. A group is "
                           "named by its path, \"host/user/web\" or \"/user/web\".")
    gsub = grp.add_subparsers(dest="action", metavar="ACTION")
    p = gsub.add_parser("add", parents=[common], help="add a group",
                        description="Add a group below an existing one; what is not given is "
                        "nothing reserved, no limit, normal shares, expandable.")
    p.add_argument("path", metavar="PATH")
    allocation_options(p)
    bind(p, cmd_group_add)
    p = gsub.add_parser("remove", parents=[common], help="remove a group",
                        description="Remove a group and the empty groups below it; refused for "
                        "predefined groups and while virtual machines run in it.")
    p.add_argument("path", metavar="PATH")
    bind(p, cmd_group_remove)
    p = gsub.add_parser("set", parents=[common], help="change a group",
                        description="Rename a group, move it below another, or change its "
                        "allocations; all in one change per step, stopping at the first refused.")
    p.add_argument("path", metavar="PATH")
    p.add_argument("--name", metavar="NAME", help="new name")
    p.add_argument("--parent", metavar="PATH", help="move below this group")
    allocation_options(p)
    bind(p, cmd_group_set)

    vm = kinds.add_parser("vm", help="the running virtual machines",
                          description="The running virtual machines.")
    vsub = vm.add_subparsers(dest="action", metavar="ACTION")
    p = vsub.add_parser("list", parents=[common], help="list the virtual machines")
    bind(p, cmd_vm_list)


def allocation_options(p):
    for res, unit in (("cpu", "MHz"), ("mem", "MB")):
        p.add_argument("--%s-reservation" % res, metavar=unit, help="%s reserved" % unit)
        p.add_argument("--%s-limit" % res, metavar=unit, help="%s at most, or unlimited" % unit)
        p.add_argument("--%s-shares" % res, metavar="SHARES", help="low, normal, high or a number")
        p.add_argument("--%s-expandable" % res, metavar="yes|no", choices=["yes", "no"],
                       help="may take more than its reservation from its parent for its children")


# ---- reading ----

def find(cli, session, path):
    q = session.q
    info = session.host.GetResourceInfo()
    if not q.ResourceInfoImpl.IsValidResourceGroup(path):
        raise cli.CliError("no resource group %s on this host" % cli.quote(path), cli.EXIT_NOT_FOUND)
    return info.FindResourceGroup(path)


def refused(cli, session, call, *args):
    try:
        return call(*args)
    except session.q.HostCtlException as e:
        raise cli.CliError(cli.one_line(e), cli.EXIT_REFUSED)


def parsed(cli, call, text, what):
    """Sets a value from its text; the record's setters raise RuntimeError
    for text they do not take (they let the library's exception through as
    it is)."""
    try:
        call(text)
    except RuntimeError as e:
        raise cli.CliError("%s: %s" % (what, cli.one_line(e)), cli.EXIT_USAGE)


def amount(cli, text, what):
    t = (text or "").strip()
    if not t.isdigit() or int(t, 10) > cli.UINT32_MAX:
        raise cli.CliError("%s: %s is not an unsigned 32-bit integer" % (what, cli.quote(text)),
                           cli.EXIT_USAGE)
    return int(t, 10)


def allocation(cli, session, args, res, current):
    """The allocation the options ask for (None when they ask nothing);
    current is the group's allocation, for the expandable switch."""
    q = session.q
    a = q.CpuResourceAllocation() if res == "cpu" else q.MemoryResourceAllocation()
    given = False
    reservation = getattr(args, res + "_reservation")
    limit = getattr(args, res + "_limit")
    shares = getattr(args, res + "_shares")
    expandable = getattr(args, res + "_expandable")
    if reservation is not None:
        a.SetMinimum(amount(cli, reservation, "--%s-reservation" % res))
        given = True
    if limit is not None:
        parsed(cli, a.SetMaximum, str(limit), "--%s-limit" % res)
        given = True
    if shares is not None:
        parsed(cli, a.SetShares, str(shares), "--%s-shares" % res)
        given = True
    if expandable is not None:
        if expandable == "yes":
            a.SetMinLimit("unlimited")
        else:
            minimum = a.GetMinimum() if a.HasMinimum() else (current.GetMinimum() if current else 0)
            a.SetMinLimit(minimum)
        given = True
    if not given:
        return None
    a.SetUnits(q.ResourceAllocation_RESOURCE_UNITS_MHZ if res == "cpu" else q.ResourceAllocation_RESOURCE_UNITS_MB)
    return a


def describe_allocation(a):
    return {"reservation": a.GetMinimum(), "limit": a.GetMaximumString(), "shares": a.GetSharesString(),
            "expandable": a.GetMinLimit() > a.GetMinimum()}


def describe(q, info, g):
    cpu = g.GetCpuAllocation()
    mem = g.GetMemoryAllocation()
    d = {"id": g.GetGroupId(), "path": g.GetPathName(), "name": g.GetGroupName(),
         "flags": g.GetGroupFlags(),
         "predefined": bool(g.GetGroupFlags() & q.ResourceGroup_RES_GROUP_PREDEFINED),
         "cpu": describe_allocation(cpu), "memory": describe_allocation(mem)}
    if g.GetGroupFlags() & q.ResourceGroup_RES_GROUP_VM:
        d["vm"] = True
        d["display_name"] = info.GetVirtualMachineByWorldId(g.GetLeaderId()).GetDisplayName()
    return d


def walk(q, info, group, depth, rows):
    rows.append((depth, describe(q, info, group)))
    for m in group.GetGroupMembers():
        walk(q, info, m, depth + 1, rows)


def alloc_text(a, unit):
    text = "%d %s" % (a["reservation"], unit)
    if a["expandable"]:
        text += "+"
    limit = a["limit"]
    return "%s..%s %s" % (text, limit if limit == "unlimited" else limit + " " + unit, a["shares"])


# ---- commands ----

def cmd_tree(cli, session, args, out):
    q = session.q
    info = session.host.GetResourceInfo()
    rows = []
    walk(q, info, info.ResourceGroupRoot(), 0, rows)
    cap = info.GetHostCapacity()
    result = {"groups": [d for _, d in rows],
              "capacity": {"cpu": cap.cpu, "memory": cap.memory, "cpu_reserved": cap.cpuReserved,
                           "memory_reserved": cap.memoryReserved}}
    if args.json:
        return result
    out.append("Resources: %d MHz of CPU (%d reserved), %d MB of memory (%d reserved)"
               % (cap.cpu, cap.cpuReserved, cap.memory, cap.memoryReserved))
    for depth, d in rows:
        label = d["name"] + (" (%s)" % d["display_name"] if d.get("vm") else "")
        out.append("%s%-*s  CPU %s  memory %s%s"
                   % ("  " * depth, max(1, 28 - 2 * depth), label, alloc_text(d["cpu"], "MHz"),
                      alloc_text(d["memory"], "MB"), "  [predefined]" if d["predefined"] else ""))
    return None


def changed(cli, session, args, out, what, result):
    session.save()
    if args.json:
        result["config_file"] = session.config_path
        return result
    out.append(what)
    out.append("saved to %s" % session.config_path)
    return None


def split_path(cli, session, path):
    parts = session.q.StringVector()
    session.q.ResourceGroup.GetPathVector(path, parts)
    if len(parts) < 2:
        raise cli.CliError("%s does not name a group below the root" % cli.quote(path), cli.EXIT_USAGE)
    return "/".join(list(parts)[:-1]), list(parts)[-1]


def cmd_group_add(cli, session, args, out):
    q = session.q
    parent_path, name = split_path(cli, session, args.path)
    parent = find(cli, session, parent_path)
    settings = q.ResourceGroupSpec()
    settings.name = name
    cpu = allocation(cli, session, args, "cpu", None)
    mem = allocation(cli, session, args, "mem", None)
    if cpu is not None:
        settings.cpu = cpu
    if mem is not None:
        settings.memory = mem
    group = refused(cli, session, parent.AddGroupMember, settings)
    d = describe(q, session.host.GetResourceInfo(), group)
    return changed(cli, session, args, out, "added resource group %s (id %d)" % (d["path"], d["id"]),
                   {"group": d})


def cmd_group_remove(cli, session, args, out):
    group = find(cli, session, args.path)
    path = group.GetPathName()
    refused(cli, session, group.DeleteGroup)
    return changed(cli, session, args, out, "removed resource group %s" % path, {"removed": path})


def cmd_group_set(cli, session, args, out):
    q = session.q
    group = find(cli, session, args.path)
    steps = []
    cpu = allocation(cli, session, args, "cpu", group.GetCpuAllocation())
    mem = allocation(cli, session, args, "mem", group.GetMemoryAllocation())
    if cpu is not None and mem is not None:
        steps.append((group.SetCpuMemoryAllocation, (cpu, mem)))
    elif cpu is not None:
        steps.append((group.SetCpuAllocation, (cpu,)))
    elif mem is not None:
        steps.append((group.SetMemoryAllocation, (mem,)))
    if args.parent is not None:
        steps.append((group.SetParentId, (find(cli, session, args.parent).GetGroupId(),)))
    if args.name is not None:
        steps.append((group.SetGroupName, (args.name,)))
    if not steps:
        raise cli.CliError("nothing to change: give --name, --parent or an allocation option",
                           cli.EXIT_USAGE)
    done = 0
    try:
        for call, values in steps:
            refused(cli, session, call, *values)
            done += 1
    finally:
        if done:
            session.save()
    d = describe(q, session.host.GetResourceInfo(), group)
    return changed(cli, session, args, out, "resource group %s: CPU %s, memory %s"
                   % (d["path"], alloc_text(d["cpu"], "MHz"), alloc_text(d["memory"], "MB")),
                   {"group": d})


def cmd_vm_list(cli, session, args, out):
    info = session.host.GetResourceInfo()
    vms = []
    for vm in info.GetRunningVirtualMachines():
        mem = vm.GetMemoryClientStats()
        vms.append({"name": vm.GetDisplayName(), "path": vm.GetPathName(), "world": vm.GetLeaderId(),
                    "vcpus": vm.GetNumVcpus(), "memory_mb": mem.memSize // 1024,
                    "uuid": vm.GetUuid(), "config_file": vm.GetConfigFile()})
    if args.json:
        return {"vms": vms}
    width = max([len(v["name"]) for v in vms] + [4])
    out.append("%-*s  %6s  %5s  %9s  %s" % (width, "Name", "World", "vCPUs", "Memory MB", "Group"))
    for v in vms:
        out.append("%-*s  %6d  %5d  %9d  %s" % (width, v["name"], v["world"], v["vcpus"], v["memory_mb"],
                                                v["path"]))
    return None
