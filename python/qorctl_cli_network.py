"""qorctl network: the host's standard virtual switches and port groups.

Loaded by qorctl_cli, which hands over its own module (`cli`) so that both
share one set of errors, exit statuses and the host session.
"""


def add_commands(commands, common, cli):
    """Adds the `network` command and its actions to the command parser."""
    net = commands.add_parser("network", parents=[common], help="virtual switches and port groups",
                              description="Show and change the host's standard virtual switches "
                              "and port groups. Every change is saved to the configuration file.")
    kinds = net.add_subparsers(dest="network_kind", metavar="KIND")

    def bind(parser, func):
        parser.set_defaults(func=lambda s, a, o: func(cli, s, a, o))

    p = kinds.add_parser("show", parents=[common], help="every switch with its port groups (default)",
                         description="Every standard switch with its ports, MTU, CDP status, "
                         "uplinks and port groups.")
    bind(p, cmd_show)

    vs = kinds.add_parser("vswitch", help="list, add, remove and change virtual switches",
                          description="List, add, remove and change standard virtual switches.")
    vsub = vs.add_subparsers(dest="action", metavar="ACTION")
    p = vsub.add_parser("list", parents=[common], help="list the switches")
    bind(p, cmd_vswitch_list)
    p = vsub.add_parser("add", parents=[common], help="add a switch",
                        description="Add a standard switch (default %d ports)." % 128)
    p.add_argument("name", metavar="NAME")
    p.add_argument("--ports", metavar="N", help="number of ports")
    bind(p, cmd_vswitch_add)
    p = vsub.add_parser("remove", parents=[common], help="remove a switch",
                        description="Remove a switch with its port groups; refused while a host "
                        "interface uses one of them.")
    p.add_argument("name", metavar="NAME")
    bind(p, cmd_vswitch_remove)
    p = vsub.add_parser("set", parents=[common], help="change a switch",
                        description="Change a switch's ports, MTU, CDP status or uplinks; the "
                        "changes are made one after the other and stop at the first refused.")
    p.add_argument("name", metavar="NAME")
    p.add_argument("--ports", metavar="N", help="number of ports")
    p.add_argument("--mtu", metavar="N", help="MTU in bytes")
    p.add_argument("--cdp", metavar="STATUS", choices=["down", "listen", "advertise", "both"],
                   help="down, listen, advertise or both")
    p.add_argument("--add-uplink", metavar="NIC", action="append", default=[],
                   help="physical NIC to add as an uplink (repeatable)")
    p.add_argument("--remove-uplink", metavar="NIC", action="append", default=[],
                   help="uplink to remove (repeatable)")
    bind(p, cmd_vswitch_set)

    pg = kinds.add_parser("portgroup", help="list, add, remove and change port groups",
                          description="List, add, remove and change port groups.")
    psub = pg.add_subparsers(dest="action", metavar="ACTION")
    p = psub.add_parser("list", parents=[common], help="list the port groups")
    p.add_argument("--vswitch", metavar="NAME", help="only those of this switch")
    bind(p, cmd_portgroup_list)
    p = psub.add_parser("add", parents=[common], help="add a port group to a switch")
    p.add_argument("name", metavar="NAME")
    p.add_argument("--vswitch", metavar="NAME", required=True, help="the switch")
    p.add_argument("--vlan", metavar="ID", help="VLAN id (default 0)")
    bind(p, cmd_portgroup_add)
    p = psub.add_parser("remove", parents=[common], help="remove a port group",
                        description="Remove a port group; refused while a host interface uses it.")
    p.add_argument("name", metavar="NAME")
    bind(p, cmd_portgroup_remove)
    p = psub.add_parser("set", parents=[common], help="change a port group's VLAN")
    p.add_argument("name", metavar="NAME")
    p.add_argument("--vlan", metavar="ID", required=True, help="VLAN id")
    bind(p, cmd_portgroup_set)


# ---- reading ----

def number(cli, text, what, limit):
    t = (text or "").strip()
    if not t.isdigit():
        raise cli.CliError("%s: %s is not an unsigned integer" % (what, cli.quote(text)),
                           cli.EXIT_USAGE)
    value = int(t, 10)
    if value > limit:
        raise cli.CliError("%s: %s is larger than %d" % (what, t, limit), cli.EXIT_USAGE)
    return value


def switch(cli, session, name):
    q = session.q
    if not q.HostFactory.GetHost().GetNetworkInfo().GetVirtualSwitchInfo().SwitchExists(name):
        raise cli.CliError("no virtual switch %s on this host" % cli.quote(name), cli.EXIT_NOT_FOUND)
    return q.VirtualSwitchImpl(name)


def portgroup(cli, session, name):
    q = session.q
    if not q.PortGroupImpl.IsValidPortGroup(name):
        raise cli.CliError("no port group %s on this host" % cli.quote(name), cli.EXIT_NOT_FOUND)
    return q.PortGroupImpl(name)


def describe_group(g):
    users = g.GetActiveClients()
    return {"name": g.GetPortGroupName(), "vswitch": g.GetPortsetName(), "vlan": g.GetVlanId(),
            "active_clients": users,
            "guest_vlan_filters": [[r.min, r.max] for r in g.GetGuestVlanFilters()]}


def describe_switch(session, vs):
    groups = [describe_group(session.q.PortGroupImpl(g.GetPortGroupName()))
              for g in vs.GetPortGroups()]
    return {"name": vs.GetName(), "ports": vs.GetNumPorts(), "ports_in_use": vs.GetPortsInUse(),
            "mtu": vs.GetMTU(), "cdp": vs.GetCdpStatusString(), "uplinks": list(vs.GetUplinks()),
            "beacon": vs.IsBeaconEnabled(), "portgroups": groups}


# ---- commands ----

def cmd_show(cli, session, args, out):
    switches = [describe_switch(session, vs) for vs in handles(session)]
    net = session.host.GetNetworkInfo()
    result = {"vswitches": switches,
              "max_vswitches": net.GetConfiguredMaxVirtualSwitches(),
              "netstacks": list(net.GetNetstackInstancePreDefinedKeys())}
    if args.json:
        return result
    out.append("Network: %d virtual switches (at most %d), network stacks: %s"
               % (len(switches), result["max_vswitches"], ", ".join(result["netstacks"])))
    for d in switches:
        out.append("  %s  ports %d (%d in use)  MTU %d  CDP %s  uplinks: %s"
                   % (d["name"], d["ports"], d["ports_in_use"], d["mtu"], d["cdp"],
                      ", ".join(d["uplinks"]) or "none"))
        for g in d["portgroups"]:
            out.append("    %-24s VLAN %-4d  %d active clients"
                       % (g["name"], g["vlan"], g["active_clients"]))
        if not d["portgroups"]:
            out.append("    (no port groups)")
    return None


def handles(session):
    """A handle with the portset view (ports, uplinks) on every switch, in
    the host's order: the registry hands out the switch interface only."""
    info = session.host.GetNetworkInfo().GetVirtualSwitchInfo()
    return [session.q.VirtualSwitchImpl(s.GetName()) for s in info.GetVirtualSwitches()]


def cmd_vswitch_list(cli, session, args, out):
    switches = [describe_switch(session, vs) for vs in handles(session)]
    if args.json:
        return {"vswitches": switches}
    width = max([len(d["name"]) for d in switches] + [4])
    out.append("%-*s  %5s  %6s  %5s  %-9s  %s" % (width, "Name", "Ports", "In use", "MTU", "CDP",
                                                  "Uplinks"))
    for d in switches:
        out.append("%-*s  %5d  %6d  %5d  %-9s  %s" % (width, d["name"], d["ports"], d["ports_in_use"],
                                                      d["mtu"], d["cdp"], ", ".join(d["uplinks"]) or "-"))
    return None


def refused(cli, session, call, *args):
    try:
        return call(*args)
    except session.q.HostCtlException as e:
        raise cli.CliError(cli.one_line(e), cli.EXIT_REFUSED)


def changed(cli, session, args, out, what, result):
    session.save()
    if args.json:
        result["config_file"] = session.config_path
        return result
    out.append(what)
    out.append("saved to %s" % session.config_path)
    return None


def cmd_vswitch_add(cli, session, args, out):
    info = session.host.GetNetworkInfo().GetVirtualSwitchInfo()
    if args.ports is None:
        refused(cli, session, info.AddVirtualSwitch, args.name)
    else:
        ports = number(cli, args.ports, "--ports", cli.UINT32_MAX)
        refused(cli, session, info.AddVirtualSwitch, args.name, ports)
    d = describe_switch(session, session.q.VirtualSwitchImpl(args.name))
    return changed(cli, session, args, out, "added virtual switch %s (%d ports)" % (d["name"], d["ports"]),
                   {"vswitch": d})


def cmd_vswitch_remove(cli, session, args, out):
    switch(cli, session, args.name)
    info = session.host.GetNetworkInfo().GetVirtualSwitchInfo()
    refused(cli, session, info.RemoveVirtualSwitch, args.name)
    return changed(cli, session, args, out, "removed virtual switch %s" % args.name,
                   {"removed": args.name})


def cmd_vswitch_set(cli, session, args, out):
    vs = switch(cli, session, args.name)
    ports = None if args.ports is None else number(cli, args.ports, "--ports", cli.UINT32_MAX)
    mtu = None if args.mtu is None else number(cli, args.mtu, "--mtu", cli.UINT32_MAX)
    steps = []
    if ports is not None:
        steps.append((vs.SetNumPorts, ports))
    if mtu is not None:
        steps.append((vs.SetMTU, mtu))
    if args.cdp is not None:
        steps.append((vs.SetCdpStatus, session.q.VirtualSwitchImpl.ParseCdpStatus(args.cdp)))
    for nic in args.remove_uplink:
        steps.append((vs.RemoveUplink, nic))
    for nic in args.add_uplink:
        steps.append((vs.AddUplink, nic))
    if not steps:
        raise cli.CliError("nothing to change: give --ports, --mtu, --cdp, --add-uplink or "
                           "--remove-uplink", cli.EXIT_USAGE)
    done = 0
    try:
        for call, value in steps:
            refused(cli, session, call, value)
            done += 1
    finally:
        if done:
            session.save()
    d = describe_switch(session, vs)
    return changed(cli, session, args, out, "virtual switch %s: ports %d, MTU %d, CDP %s, uplinks: %s"
                   % (d["name"], d["ports"], d["mtu"], d["cdp"], ", ".join(d["uplinks"]) or "none"),
                   {"vswitch": d})


def cmd_portgroup_list(cli, session, args, out):
    q = session.q
    if args.vswitch is not None:
        names = [g.GetPortGroupName() for g in switch(cli, session, args.vswitch).GetPortGroups()]
    else:
        names = list(session.host.GetNetworkInfo().GetAllPortGroupNames())
    groups = [describe_group(q.PortGroupImpl(n)) for n in names]
    if args.json:
        return {"portgroups": groups}
    width = max([len(g["name"]) for g in groups] + [4])
    out.append("%-*s  %-12s  %4s  %s" % (width, "Name", "Switch", "VLAN", "Active clients"))
    for g in groups:
        out.append("%-*s  %-12s  %4d  %d" % (width, g["name"], g["vswitch"], g["vlan"],
                                             g["active_clients"]))
    return None


def cmd_portgroup_add(cli, session, args, out):
    vs = switch(cli, session, args.vswitch)
    vlan = None if args.vlan is None else number(cli, args.vlan, "--vlan", 65535)
    if vlan is not None and vlan > session.q.cvar.PortGroup_MAX_VLAN_ID:
        raise cli.CliError("VLAN id %d is out of range [%d, %d]" % (
            vlan, session.q.cvar.PortGroup_MIN_VLAN_ID, session.q.cvar.PortGroup_MAX_VLAN_ID),
            cli.EXIT_REFUSED)
    g = refused(cli, session, vs.AddPortGroup, args.name)
    if vlan is not None:
        g.SetVlanId(vlan)
    d = describe_group(session.q.PortGroupImpl(args.name))
    return changed(cli, session, args, out, "added port group %s to %s (VLAN %d)"
                   % (d["name"], d["vswitch"], d["vlan"]), {"portgroup": d})


def cmd_portgroup_remove(cli, session, args, out):
    g = portgroup(cli, session, args.name)
    refused(cli, session, g.Destroy)
    return changed(cli, session, args, out, "removed port group %s" % args.name,
                   {"removed": args.name})


def cmd_portgroup_set(cli, session, args, out):
    g = portgroup(cli, session, args.name)
    vlan = number(cli, args.vlan, "--vlan", 65535)
    refused(cli, session, g.SetVlanId, vlan)
    d = describe_group(g)
    return changed(cli, session, args, out, "port group %s: VLAN %d" % (d["name"], d["vlan"]),
                   {"portgroup": d})
