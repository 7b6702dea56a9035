"""The surface report: every Python-visible name of the module and the
counts per family, each against the complete surface when it is known."""


def surface_text(plan, totals=None):
    totals = totals or {}
    lines = []
    fam = {'new_': 0, 'delete_': 0, '_swigregister': 0}
    for w in plan.wrappers:
        lines.append('function %s %s' % (w.pyname, w.owner or '(module)'))
        if w.pyname.startswith('new_'):
            fam['new_'] += 1
        elif w.pyname.startswith('delete_'):
            fam['delete_'] += 1
        elif w.pyname.endswith('_swigregister'):
            fam['_swigregister'] += 1
    nconst = sum(1 for v in plan.values if v.kind == 'constant')
    nvar = len(plan.values) - nconst
    for v in plan.values:
        lines.append('%s %s' % (v.kind, v.pyname))
    ncast = sum(1 + len(d.casts) for d in plan.descriptors)
    nconv = sum(1 for d in plan.descriptors for c in d.casts if c.converter)
    for d in plan.descriptors:
        lines.append('descriptor %s %s' % (d.mangled, '|'.join(d.humans)))
    counts = [('functions', len(plan.wrappers)), ('classes', len(plan.classes)),
              ('new_', fam['new_']), ('delete_', fam['delete_']),
              ('_swigregister', fam['_swigregister']), ('descriptors', len(plan.descriptors)),
              ('cast entries', ncast), ('casts with converter', nconv),
              ('constants', nconst), ('variables', nvar)]
    summary = ['%s %d%s' % (k, v, ' of %d' % totals[k] if k in totals else '') for k, v in counts]
    return '\n'.join(['# ' + s for s in summary] + lines) + '\n'


def facts_text(plan):
    """Exceptions caught and result ownership of every wrapper form: what
    the binding policy decided, for review and comparison."""
    out = []
    for w in plan.wrappers:
        for k, fm in enumerate(w.forms):
            out.append('%s %s(%d) %s' % (w.pyname, k if w.dispatch else '-', len(fm.args), fm.facts_text))
    return '\n'.join(out) + '\n'
