#!/usr/bin/env python3
"""The binding generator: library headers to a Python 2 extension module.

    qorgen.py --module _qorctl --include hostctl --bindings bindings/core ...
              --out build/gen/_qorctl --shadow build/python/qorctl.py

Reads each bindings directory's headers.txt (header paths relative to the
include directories, in binding order) and, where present, its extend.h
(binding-only methods). Three stages:

  parse   (cparse.py)  headers -> the plain model of model.py
  policy  (policy.py)  exception and ownership facts of every call, checked
  plan    (plan.py)    every binding decision, as plain data
  emit    (emit_cpp.py, shadow.py, surface.py) the plan -> files

Writes one wrapper file per manifest header, module.cpp with the tables, the
shadow module and a surface report; each file only when its content changes.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cparse import Parser  # noqa: E402
from emit_cpp import CppEmitter, write_if_changed  # noqa: E402
from plan import chunk_file_name, make_plan  # noqa: E402
from policy import PolicyError, apply_policy  # noqa: E402
from shadow import shadow_text  # noqa: E402
from surface import facts_text, surface_text  # noqa: E402


def read_manifest(path):
    out = []
    with open(path) as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                out.append(line)
    return out


def read_totals(path):
    totals = {}
    for line in open(path):
        line = line.split('#', 1)[0].strip()
        if line:
            k, v = line.rsplit(None, 1)
            totals[k] = int(v)
    return totals


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--module', required=True)
    ap.add_argument('--include', required=True)
    ap.add_argument('--bindings', action='append', default=[])
    ap.add_argument('--out', help='directory of the generated C++ files')
    ap.add_argument('--shadow')
    ap.add_argument('--surface')
    ap.add_argument('--facts', help='write the exceptions and ownership of every wrapper form here')
    ap.add_argument('--list-chunks', action='store_true', help='print the wrapper file names and stop')
    ap.add_argument('--redundant', action='store_true',
                    help='list annotations that state what the policy supplies anyway')
    ap.add_argument('--totals', help='file of "<count name> <number>" lines: the complete surface')
    ap.add_argument('-I', dest='incdirs', action='append', default=[], help='further include directories')
    args = ap.parse_args()

    headers = []
    support = []       # (path, include name)
    for b in args.bindings:
        headers += read_manifest(os.path.join(b, 'headers.txt'))
        ext = os.path.join(b, 'extend.h')
        if os.path.exists(ext):
            # Included by the bindings directory's own name, found through
            # its parent directory, so no absolute path reaches the output.
            support.append((os.path.abspath(ext), os.path.basename(os.path.abspath(b)) + '/extend.h'))
    if args.list_chunks:
        print(';'.join(chunk_file_name(h) for h in headers))
        return
    parser = Parser(args.include, headers + [p for p, _ in support],
                    extra_args=['-I' + os.path.abspath(b) for b in args.bindings + args.incdirs])
    model = parser.parse()
    # The extras are parsed with the headers but make no chunk of their own.
    model.headers = headers
    try:
        policy = apply_policy(model)
    except PolicyError as e:
        sys.stderr.write('qorgen: binding facts refused:\n%s\n' % e)
        sys.exit(1)
    if args.redundant:
        for r in policy.redundant:
            print(r)
    plan = make_plan(model, args.module, [name for _, name in support])
    if args.out:
        CppEmitter(plan).write(args.out)
    if args.shadow:
        os.makedirs(os.path.dirname(os.path.abspath(args.shadow)), exist_ok=True)
        write_if_changed(args.shadow, shadow_text(plan))
    if args.surface:
        write_if_changed(args.surface, surface_text(plan, read_totals(args.totals) if args.totals else None))
    if args.facts:
        write_if_changed(args.facts, facts_text(plan))


if __name__ == '__main__':
    main()
