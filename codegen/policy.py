"""Binding facts as policy: which library exceptions each call declares and
who owns a returned pointer.

A declaration's facts come from, in this order:
  1. its own annotations (HC_THROWS, QC_NOTHROW, QC_OWNED, QC_BORROWED, ...);
  2. the method it overrides: an override has its base's facts, matched by
     name and signature through all bases, virtual or not;
  3. (not for constructors) the defaults of its class or the nearest base
     class that has some
     (QC_VIRTUALS_THROW / QC_ALL_THROW on the class);
  4. the defaults of its namespace or the nearest enclosing one
     (QC_NAMESPACE_DEFAULTS);
  5. otherwise it declares no exception and a pointer result is borrowed.

The policy refuses, naming the declaration's file and line:
  - an override that declares an exception its base does not (an override
    may declare fewer or narrower ones, never others);
  - an override whose result ownership differs from its base's, or two
    bases that disagree;
  - a pointer result the library may have allocated with no ownership fact:
    results of static members and free functions, and of methods named like
    factories (Create..., Clone..., Copy..., Make..., New..., Duplicate...).
A declaration marked base-differs (QC_BASE_DIFFERS) may differ from the
method it overrides on purpose.
"""

import re

from model import Facts

FACTORY_NAME = re.compile(r'^(Create|Clone|Copy|Make|New|Duplicate)([A-Z_]|$)')


class PolicyError(Exception):
    pass


class Policy:
    def __init__(self, model):
        self.model = model
        self.errors = []
        self.redundant = []         # explicit facts the policy supplies anyway
        self.done = set()

    # -- class relations -------------------------------------------------------
    def bound_bases(self, cls):
        return [self.model.by_qname[b.qname] for b in cls.bases if b.qname in self.model.by_qname]

    def ancestors(self, cls):
        """Bound ancestor classes, nearest first, each once."""
        out = []
        todo = self.bound_bases(cls)
        while todo:
            b = todo.pop(0)
            if b in out:
                continue
            out.append(b)
            todo.extend(self.bound_bases(b))
        return out

    def derives(self, exc, base):
        """True when exception type exc is base or derives from it."""
        if exc == base:
            return True
        cls = self.model.by_qname.get(exc)
        return cls is not None and any(a.qname == base for a in self.ancestors(cls))

    def overridden(self, cls, method):
        """The virtual methods of the bases that method overrides: on each
        path, the nearest declaration with the same signature."""
        sig = method.signature()
        found = []

        def walk(c):
            for b in self.bound_bases(c):
                self.resolve_class(b)
                match = next((m for m in b.methods if m.kind == 'method' and m.signature() == sig), None)
                if match is not None and match.virtual:
                    if match not in found:
                        found.append(match)
                else:
                    walk(b)
        walk(cls)
        return found

    # -- defaults --------------------------------------------------------------
    def class_default(self, cls, virtual):
        for c in [cls] + self.ancestors(cls):
            d = c.defaults
            if d is None:
                continue
            if virtual and d.virtual_throws is not None:
                return d.virtual_throws
            if d.all_throws is not None:
                return d.all_throws
        return None

    def namespace_default(self, namespace, virtual):
        ns = namespace
        while True:
            d = self.model.namespace_defaults.get(ns)
            if d is not None:
                if virtual and d.virtual_throws is not None:
                    return d.virtual_throws
                if d.all_throws is not None:
                    return d.all_throws
            if not ns:
                return None
            ns = ns.rsplit('::', 1)[0] if '::' in ns else ''

    def default_throws(self, func, cls):
        if func.kind == 'ctor':
            return []      # constructors state their own
        virtual = func.kind == 'method' and func.virtual
        if cls is not None:
            t = self.class_default(cls, virtual)
            if t is not None:
                return t
            namespace = cls.namespace
        else:
            namespace = func.qname.rsplit('::', 1)[0] if '::' in func.qname else ''
        t = self.namespace_default(namespace, virtual)
        return t if t is not None else []

    # -- resolution ------------------------------------------------------------
    def fail(self, func, text, against_base=False):
        if against_base and func.base_differs:
            return
        self.errors.append('%s: %s: %s' % (func.location, func.qname, text))

    def resolve_function(self, func, cls):
        explicit = func.explicit
        bases = self.overridden(cls, func) if (cls is not None and func.kind == 'method') else []
        facts = Facts()
        # Exceptions.
        if bases:
            inherited = bases[0].facts.throws
            for b in bases[1:]:
                if sorted(b.facts.throws) != sorted(inherited) and explicit.throws is None:
                    self.fail(func, 'its bases declare different exceptions (%s at %s, %s at %s); '
                              'state the override\'s own' % (describe(bases[0].facts.throws), bases[0].location,
                                                              describe(b.facts.throws), b.location))
            if explicit.throws is not None:
                for b in bases:
                    for exc in explicit.throws:
                        if not any(self.derives(exc, have) for have in b.facts.throws):
                            self.fail(func, 'declares %s, which the method it overrides (%s at %s) does not '
                                      'declare' % (exc, b.qname, b.location), True)
                if sorted(explicit.throws) == sorted(inherited):
                    self.redundant.append('%s: %s: exceptions as its base' % (func.location, func.qname))
                facts.throws = list(explicit.throws)
            else:
                facts.throws = list(inherited)
        elif explicit.throws is not None:
            if sorted(explicit.throws) == sorted(self.default_throws(func, cls)):
                self.redundant.append('%s: %s: exceptions as the default' % (func.location, func.qname))
            facts.throws = list(explicit.throws)
        else:
            facts.throws = list(self.default_throws(func, cls))
        # Ownership of a returned pointer.
        owners = [b.facts.ownership for b in bases]
        if explicit.ownership is not None:
            for b in bases:
                if (b.facts.ownership or 'borrowed') != explicit.ownership:
                    self.fail(func, 'its result is %s, but the method it overrides (%s at %s) returns it %s'
                              % (explicit.ownership, b.qname, b.location, b.facts.ownership or 'borrowed'), True)
            if bases and explicit.ownership == (owners[0] or 'borrowed'):
                self.redundant.append('%s: %s: ownership as its base' % (func.location, func.qname))
            facts.ownership = explicit.ownership
        elif bases:
            if len(set(o or 'borrowed' for o in owners)) > 1:
                self.fail(func, 'its bases disagree on who owns the result')
            facts.ownership = owners[0]
        if facts.ownership is None and self.may_allocate(func):
            self.fail(func, 'returns a pointer the library may allocate; state its ownership '
                      '(QC_OWNED or QC_BORROWED)')
        func.facts = facts

    @staticmethod
    def may_allocate(func):
        t = func.result
        if t is None or t.kind != 'pointer' or t.inner.is_char() or t.inner.name == 'PyObject':
            return False
        if func.kind in ('static', 'free'):
            return True
        return bool(FACTORY_NAME.match(func.name))

    def resolve_class(self, cls):
        if cls.qname in self.done:
            return
        self.done.add(cls.qname)
        for b in self.bound_bases(cls):
            self.resolve_class(b)
        for f in cls.ctors + cls.methods + cls.extends:
            self.resolve_function(f, cls if f.kind != 'extend' else None)

    def run(self):
        for cls in self.model.classes:
            self.resolve_class(cls)
        for f in self.model.functions:
            self.resolve_function(f, None)
        if self.errors:
            raise PolicyError('\n'.join(self.errors))


def describe(throws):
    return ', '.join(throws) if throws else 'no exception'


def apply_policy(model):
    """Sets every function's facts; raises PolicyError listing every
    contradiction. Returns the policy (for its list of redundant facts)."""
    p = Policy(model)
    p.run()
    return p
