"""qorctl system: the host's clock, user variables, kernel options and the
other system settings.

Registered by qorctl_cli.build_parser(); every change is saved to the
configuration file afterwards, as `options set` does.
"""
import re

EXIT_USAGE = 2
EXIT_NOT_FOUND = 3
EXIT_REFUSED = 4

_tool = None

TIME_FORMAT = re.compile(r"^(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{2})(?::(\d{2}))?(?:Z| ?UTC)?$")
MAINTENANCE = {1: "enabled", 2: "disabled"}


def system_root(session):
    # The implementation object gives the whole set of settings; it is a
    # handle on the host's one system area.
    return session.q.SystemInfoImpl()


def refused(session, call, *args):
    cli = _tool
    try:
        return call(*args)
    except session.q.HostCtlException as e:
        raise cli.CliError(cli.one_line(e), EXIT_REFUSED)


def cmd_show(session, args, out):
    si = system_root(session)
    opts = session.q.KernelOpts()
    boot = si.GetBootOptions()
    names = si.GetLogLevelNames()
    levels = dict((n, si.GetLogLevel(n).currentLevel) for n in names)
    d = {
        "date_time": si.GetFormattedDateTime(),
        "welcome_message": si.GetWelcomeMessage(),
        "system_uuid": si.GetSystemUuid().uuidStr,
        "boot_device": si.GetBootDevice(),
        "boot_nic_mac": si.GetBootNicMacAddress(),
        "boot_options": {"audit_mode": boot.auditMode, "fs_check": boot.fsCheck,
                         "rollback": boot.rollback},
        "boot_command_line": si.GetBootCommandLine(),
        "configured_command_line": opts.GetCmdline(),
        "keyboard_layout": si.GetKeyboardLayout(),
        "maintenance_mode": MAINTENANCE.get(si.GetMaintenanceModeState(), "unknown"),
        "firewall": {"enabled": si.IsFirewallEnabled(),
                     "default_allow": si.GetFirewallDefaultAction()},
        "read_cache": {"configured": si.GetCbrcConfiguredEnabled(),
                       "running": si.GetCbrcRuntimeEnabled()},
        "log_levels": levels,
        "user_variables": len(uservars(session)),
    }
    if args.json:
        return d
    out.append("System")
    out.append("  Date and time:      %s" % d["date_time"])
    out.append("  System UUID:        %s" % d["system_uuid"])
    out.append("  Boot device:        %s (NIC %s)" % (d["boot_device"], d["boot_nic_mac"]))
    out.append("  Kernel options:     %s" % (d["boot_command_line"] or "(all defaults)"))
    if d["configured_command_line"] != d["boot_command_line"]:
        out.append("    at the next boot: %s" % (d["configured_command_line"] or "(all defaults)"))
    out.append("  Keyboard layout:    %s" % d["keyboard_layout"])
    out.append("  Maintenance mode:   %s" % d["maintenance_mode"])
    out.append("  Firewall:           %s, default %s" % (
        "on" if d["firewall"]["enabled"] else "off",
        "allow" if d["firewall"]["default_allow"] else "drop"))
    out.append("  Log levels:         %s" % ", ".join("%s=%d" % (n, levels[n]) for n in names))
    out.append("  User variables:     %d" % d["user_variables"])
    out.append("  Welcome message:    %s" % (_tool.quote(d["welcome_message"])
                                            if d["welcome_message"] else "(none)"))
    return None


def cmd_time_get(session, args, out):
    d = system_root(session).GetDateTime()
    text = "%04d-%02d-%02d %02d:%02d:%02d" % (d.year, d.month, d.day, d.hour, d.min, d.sec)
    if args.json:
        return {"date_time": text + " UTC"}
    out.append(text + " UTC")
    return None


def cmd_time_set(session, args, out):
    cli = _tool
    m = TIME_FORMAT.match(args.time)
    if not m:
        raise cli.CliError("time %s is not \"YYYY-MM-DD HH:MM[:SS]\" (UTC)" % cli.quote(args.time),
                           EXIT_USAGE)
    q = session.q
    dt = q.DateTime()
    values = [int(g or 0) for g in m.groups()]
    if max(values) > 0xffffffff:
        raise cli.CliError("time %s has a field out of range" % cli.quote(args.time), EXIT_USAGE)
    dt.year, dt.month, dt.day, dt.hour, dt.min, dt.sec = values
    si = system_root(session)
    before = si.GetFormattedDateTime()
    refused(session, si.SetDateTime, dt)
    session.save()
    after = si.GetFormattedDateTime()
    if args.json:
        return {"old": before, "date_time": after, "config_file": session.config_path}
    out.append("host time: %s -> %s (the machine's clock is unchanged)" % (before, after))
    out.append("saved to %s" % session.config_path)
    return None


def uservars(session):
    """[(name, value)] of every user variable, in the host's order. The host
    names them in its "uservars" configuration value, one per line."""
    si = system_root(session)
    text = si.GetConfigFileValue("uservars")
    return [(name, si.GetUserVar(name)) for name in (text.split("\n") if text else [])]


def cmd_uservar_list(session, args, out):
    found = uservars(session)
    if args.json:
        return [{"name": n, "value": v} for n, v in found]
    for n, v in found:
        out.append("%s=%s" % (n, _tool.quote(v)))
    if not found:
        out.append("(no user variables)")
    return None


def cmd_uservar_get(session, args, out):
    si = system_root(session)
    if not si.HasUserVar(args.name):
        raise _tool.CliError("no user variable %s on this host" % _tool.quote(args.name),
                             EXIT_NOT_FOUND)
    value = si.GetUserVar(args.name)
    if args.json:
        return {"name": args.name, "value": value}
    out.append(value)
    return None


def cmd_uservar_set(session, args, out):
    si = system_root(session)
    old = si.GetUserVar(args.name) if si.HasUserVar(args.name) else None
    refused(session, si.SetUserVar, args.name, args.value)
    session.save()
    if args.json:
        return {"name": args.name, "old": old, "value": args.value,
                "config_file": session.config_path}
    out.append("%s: %s -> %s" % (args.name, "(unset)" if old is None else _tool.quote(old),
                                 _tool.quote(args.value)))
    out.append("saved to %s" % session.config_path)
    return None


def cmd_uservar_del(session, args, out):
    si = system_root(session)
    if not si.HasUserVar(args.name):
        raise _tool.CliError("no user variable %s on this host" % _tool.quote(args.name),
                             EXIT_NOT_FOUND)
    si.DelUserVar(args.name)
    session.save()
    if args.json:
        return {"name": args.name, "deleted": True, "config_file": session.config_path}
    out.append("%s: deleted" % args.name)
    out.append("saved to %s" % session.config_path)
    return None


def describe_option(opts, name):
    q = opts
    return {"name": name, "type": q.GetOptionTypeString(q.GetOptionType(name)),
            "value": q.GetOption(name), "running": q.GetRuntimeValue(name),
            "default": q.GetOptionDefault(name), "description": q.GetOptionDescription(name),
            "shown": q.GetOptionShow(name)}


def cmd_kopts_list(session, args, out):
    opts = session.q.KernelOpts()
    found = [describe_option(opts, n) for n in opts.GetOptionNames()]
    if not args.all:
        found = [o for o in found if o["shown"]]
    if args.json:
        return found
    width = max([len(o["name"]) for o in found] + [4])
    for o in found:
        pending = "" if o["value"] == o["running"] else "  (running: %s)" % _tool.quote(o["running"])
        out.append("%-*s  %-6s  %s%s" % (width, o["name"], o["type"], _tool.quote(o["value"]), pending))
    return None


def cmd_kopts_set(session, args, out):
    cli = _tool
    opts = session.q.KernelOpts()
    if args.name not in opts.GetOptionNames():
        raise cli.CliError("no kernel option %s (see '%s system kernel-options list --all')"
                           % (cli.quote(args.name), cli.PROG), EXIT_NOT_FOUND)
    old = opts.GetOption(args.name)
    # A str goes to the option as text; the option's own rules decide.
    refused(session, opts.SetOption, args.name, args.value)
    session.save()
    new = opts.GetOption(args.name)
    if args.json:
        return {"name": args.name, "old": old, "value": new, "running": opts.GetRuntimeValue(args.name),
                "config_file": session.config_path}
    out.append("%s: %s -> %s (takes effect at the next boot)" % (
        args.name, cli.quote(old), cli.quote(new)))
    out.append("saved to %s" % session.config_path)
    return None


def add_parser(commands, common, tool):
    global _tool
    _tool = tool
    system = commands.add_parser("system", help="clock, user variables, kernel options",
                                 description="Show the host's system settings; set its clock, "
                                 "user variables and kernel options. Every change is saved.")
    sub = system.add_subparsers(dest="area", metavar="WHAT")
    p = sub.add_parser("show", parents=[common], help="the system settings (the default)",
                       description="Clock, boot facts, kernel options, firewall, log levels.")
    p.set_defaults(func=cmd_show)

    time = sub.add_parser("time", help="the host's clock")
    tsub = time.add_subparsers(dest="action", metavar="ACTION")
    p = tsub.add_parser("get", parents=[common], help="the host's date and time (UTC)")
    p.set_defaults(func=cmd_time_get)
    p = tsub.add_parser("set", parents=[common], help="set the host's clock and save",
                        description="Set the host's clock to TIME, \"YYYY-MM-DD HH:MM[:SS]\" "
                        "in UTC. The host keeps an offset from the machine's clock; the "
                        "machine's clock is not changed.")
    p.add_argument("time", metavar="TIME")
    p.set_defaults(func=cmd_time_set)

    uv = sub.add_parser("uservar", help="user variables")
    usub = uv.add_subparsers(dest="action", metavar="ACTION")
    p = usub.add_parser("list", parents=[common], help="every user variable")
    p.set_defaults(func=cmd_uservar_list)
    p = usub.add_parser("get", parents=[common], help="one user variable's value")
    p.add_argument("name", metavar="NAME")
    p.set_defaults(func=cmd_uservar_get)
    p = usub.add_parser("set", parents=[common], help="set a user variable and save")
    p.add_argument("name", metavar="NAME")
    p.add_argument("value", metavar="VALUE")
    p.set_defaults(func=cmd_uservar_set)
    p = usub.add_parser("del", parents=[common], help="delete a user variable and save")
    p.add_argument("name", metavar="NAME")
    p.set_defaults(func=cmd_uservar_del)

    ko = sub.add_parser("kernel-options", help="kernel boot options")
    ksub = ko.add_subparsers(dest="action", metavar="ACTION")
    p = ksub.add_parser("list", parents=[common], help="the kernel options",
                        description="The kernel options with their types and values; a value "
                        "that changes at the next boot shows the running one beside it.")
    p.add_argument("--all", action="store_true", help="include the options not shown by default")
    p.set_defaults(func=cmd_kopts_list)
    p = ksub.add_parser("set", parents=[common], help="set a kernel option and save",
                        description="Set a kernel option for the next boot and save.")
    p.add_argument("name", metavar="NAME")
    p.add_argument("value", metavar="VALUE")
    p.set_defaults(func=cmd_kopts_set)
