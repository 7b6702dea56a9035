"""The planning stage: every binding decision, as plain data.

From the parsed model (with the policy's facts applied) the planner decides
which Python-visible functions exist and in which order, how each argument
is converted and each result built, which exceptions each call catches, how
overloads and default-argument forms are dispatched, which descriptors and
casts the type table holds, the order of constants and variables, and which
output chunk each wrapper goes to. The emitters only read the plan.
"""

import os
from dataclasses import dataclass, field
from typing import List, Optional

from ctype import CType, SCALARS, RANK_POINTER, RANK_STRING, RANK_CONTAINER, canonical_scalar_name
from model import Constant, Function, Variable


# ---------------------------------------------------------------------------
# Descriptors

class Descriptor:
    """One type-table entry: a mangled name, its human names and the casts
    into it (from the descriptors of derived classes)."""

    def __init__(self, mangled):
        self.mangled = mangled
        self.humans = []
        self.casts = []          # [Cast]

    def add_human(self, h):
        if h not in self.humans:
            self.humans.append(h)


@dataclass
class Cast:
    source: Descriptor
    converter: Optional[str] = None     # name of the converter function, None: same address
    derived: Optional[str] = None       # C++ class converted from
    base: Optional[str] = None          # C++ class converted to


class TypeTable:
    """Descriptors by mangled name."""

    def __init__(self):
        self.by_mangled = {}

    def get(self, mangled, human=None):
        desc = self.by_mangled.get(mangled)
        if desc is None:
            desc = self.by_mangled[mangled] = Descriptor(mangled)
        if human:
            desc.add_human(human)
        return desc

    def pointer_to(self, ctype):
        """The descriptor of `ctype *` (const dropped)."""
        t = ctype.unconst()
        if t.kind == 'scalar':
            canon = canonical_scalar_name(t.canon)
            desc = self.get('_p_' + canon.replace(' ', '_'))
            if t.name != canon:
                desc.add_human(t.name + ' *')
            desc.add_human(canon + ' *')
            return desc
        if t.kind == 'pointer' and t.inner.is_char():
            return self.get('_p_p_char', 'char **')
        return self.get('_p_' + t.mangle(), t.spell() + ' *')

    def sorted(self):
        return sorted(self.by_mangled.values(), key=lambda d: d.mangled.encode())


# ---------------------------------------------------------------------------
# The plan's records

@dataclass
class ArgConversion:
    """How Python argument number `position` (0-based, self included)
    becomes one C++ argument."""
    kind: str                    # 'scalar' | 'string' | 'cstring' | 'container' | 'pointer' | 'ref'
    position: int
    spelled: str                 # the parameter type as messages show it
    rank: int                    # overload order: lower is tried first
    converter: str = ''          # scalar: Bool, Int32, Uint32, ...
    holder: str = ''             # scalar: C type holding the value; pointer/ref: pointee C++ type;
                                 # container: container C++ type
    enum: Optional[str] = None   # scalar: the enum type the value is cast to
    by_value: bool = False       # string, container: taken by value (else by reference)
    mutable: bool = False        # string: std::string & (a temporary the call may change)
    desc: Optional[Descriptor] = None
    elem_desc: Optional[Descriptor] = None


@dataclass
class SelfConversion:
    cls: str                     # C++ class
    spelled: str                 # "<Class> *" or "<Class> const *"
    desc: Descriptor
    disown: bool = False         # the result takes over the object


@dataclass
class ResultConversion:
    kind: str                    # 'none' | 'scalar' | 'string' | 'cstring' | 'pyobject' | 'container'
                                 # | 'pointer' | 'ref' | 'value' | 'new'
    builder: str = ''            # scalar: FromBool, FromInt, FromUint32, ...
    desc: Optional[Descriptor] = None
    owned: bool = False          # pointer: Python owns the object
    keep_parent: bool = False    # ref: the result keeps argument 1 alive
    cxx: str = ''                # value/new: C++ type copied or constructed; container: its type
    no_shadow: bool = False      # new: a bare wrapped pointer (constructors)


@dataclass
class Catch:
    exception: str               # C++ exception type
    desc: Optional[Descriptor]   # descriptor of the raised copy (None: stop iteration)


@dataclass
class Form:
    """One callable form: a function with a given number of parameters
    (default arguments give shorter forms)."""
    symbol: str                  # C++ function name
    pyname: str                  # the Python name (messages, argument format)
    call_kind: str               # 'ctor' | 'method' | 'extend' | 'static' | 'free'
    target: str                  # C++ name called (class for constructors)
    self_arg: Optional[SelfConversion]
    args: List[ArgConversion]
    result: ResultConversion
    catches: List[Catch]
    prototype: str
    facts_text: str              # exceptions and ownership, for the facts listing


@dataclass
class DispatchCase:
    argc: int
    probes: Optional[List[ArgConversion]]   # None: the only form with argc arguments
    form: Form


@dataclass
class Wrapper:
    """One Python-visible function of the method table."""
    pyname: str
    symbol: str
    owner: Optional[str]         # class qname, or None for module functions
    chunk: str                   # output chunk (manifest header)
    kind: str                    # 'call' | 'field-get' | 'field-set' | 'static-get' | 'static-set'
                                 # | 'delete' | 'register' | 'container-slot'
    forms: List[Form] = field(default_factory=list)
    dispatch: List[DispatchCase] = field(default_factory=list)   # empty: one form
    prototypes: List[str] = field(default_factory=list)
    # field accessors
    field_name: str = ''
    field_type: Optional[CType] = None
    self_desc: Optional[Descriptor] = None
    self_cls: str = ''
    value_desc: Optional[Descriptor] = None
    setter_arg: Optional[ArgConversion] = None
    getter: Optional[ResultConversion] = None
    # delete / register / container slots
    desc: Optional[Descriptor] = None
    destroy_type: str = ''       # delete: C++ type destroyed
    destroy_spelled: str = ''
    container: Optional['ContainerPlan'] = None
    slot_function: str = ''
    variable: Optional['ValuePlan'] = None


@dataclass
class ShadowField:
    name: str
    writable: bool


@dataclass
class ContainerSlot:
    method: str                  # Python method name
    function: str                # the container template's function


@dataclass
class OwnedDeleter:
    """Deletes owned objects of a type that has no wrapper class."""
    desc: Descriptor
    cxx: str


@dataclass
class ShadowClass:
    """What the shadow module needs of a class."""
    name: str
    qname: str
    bases: List[str]             # Python names of bound bases
    is_exception: bool
    container: bool = False
    new: Optional[str] = None
    delete: Optional[str] = None
    methods: List[str] = field(default_factory=list)
    statics: List[str] = field(default_factory=list)
    mixed: List[str] = field(default_factory=list)      # static and instance overloads
    fields: List[ShadowField] = field(default_factory=list)
    docs: List[str] = field(default_factory=list)
    iterator: bool = False
    desc: str = ''               # mangled name of the class's pointer descriptor


@dataclass
class ContainerPlan:
    name: str
    qname: str
    chunk: str
    is_set: bool
    cxx: str                     # C++ type
    short: str                   # "std::vector< E >" as messages show it
    slots: List[ContainerSlot]
    names: List[str]             # wrapper names, slot order, then new_
    desc: Descriptor
    elem_desc: Descriptor
    iter_desc: Descriptor
    alloc_desc: Descriptor
    compare_desc: Optional[Descriptor]


@dataclass
class ValuePlan:
    """A module constant or a cvar variable, in installation order."""
    kind: str                    # 'constant' | 'variable'
    pyname: str
    qname: str = ''
    value: object = None         # constant: int or str when known
    result: Optional[ResultConversion] = None   # constant/variable read
    expr: str = ''               # C++ expression read
    variable_kind: str = ''      # 'array' | 'record' | 'cstring' | 'scalar'
    readonly: bool = True
    spelled: str = ''
    desc: Optional[Descriptor] = None
    cxx: str = ''
    static_accessors: bool = False


@dataclass
class ModulePlan:
    module: str
    chunks: List[str]            # chunk keys (manifest headers), in order
    support_headers: List[str]   # binding extras, as include paths
    wrappers: List[Wrapper]
    classes: List[ShadowClass]   # in shadow definition order is decided by the shadow writer
    class_by_qname: dict
    containers: List[ContainerPlan]
    values: List[ValuePlan]
    descriptors: List[Descriptor]
    owned_deleters: List[OwnedDeleter]
    chunk_includes: dict         # chunk -> headers it includes
    bases_of: dict               # class qname -> related and declared base qnames


# Python method name and template function of each container slot, in the
# order of the slot enums in containers/container.h.
VECTOR_SLOTS = [ContainerSlot(p, p.strip('_') if p.startswith('__') else p) for p in (
    'iterator', '__nonzero__', '__len__', 'pop', '__getslice__', '__setslice__', '__delslice__',
    '__delitem__', '__getitem__', '__setitem__', 'append', 'empty', 'size', 'clear', 'swap',
    'get_allocator', 'begin', 'end', 'rbegin', 'rend', 'pop_back', 'erase', 'push_back', 'front',
    'back', 'assign', 'resize', 'insert', 'reserve', 'capacity')]
SET_SLOTS = [ContainerSlot(p, p.strip('_') if p.startswith('__') else p) for p in (
    'iterator', '__nonzero__', '__len__', 'append', '__contains__', '__getitem__', 'empty', 'size',
    'clear', 'swap', 'count', 'begin', 'end', 'rbegin', 'rend', 'erase', 'find', 'lower_bound',
    'upper_bound', 'equal_range', 'insert')]

RESULT_BUILDERS = {'Bool': 'FromBool', 'Int32': 'FromInt', 'Uint8': 'FromInt', 'Uint16': 'FromInt',
                   'Uint32': 'FromUint32', 'Uint64': 'FromUint64', 'Int64': 'FromInt64', 'Char': 'FromChar'}


# Parameter types converted by name rather than by their canonical kind:
# counts and sizes are 32-bit values, like the containers' size_type.
NAMED_PARAM_SCALARS = {'size_t': 'Uint32', 'std::size_t': 'Uint32'}


def scalar_conversion(t):
    """(converter, C type, rank) of a scalar or enum, or of a converter name."""
    if isinstance(t, str):
        return next(c for c in SCALARS.values() if c[0] == t)
    if t.kind == 'enum':
        return 'Int32', 'int32_t', 45
    conv = SCALARS.get(t.canon)
    if conv is None:
        raise ValueError('no conversion for %s' % t.spell())
    return conv


def dispatch_rank(conv):
    """The order in which overloads probe an argument. A truth value takes
    any object, so a bool parameter is probed after every other kind but
    containers: the other overloads get their chance first."""
    if conv.kind == 'scalar' and conv.converter == 'Bool':
        return RANK_STRING + 5
    return conv.rank


# ---------------------------------------------------------------------------

class Planner:
    def __init__(self, model, module, support_headers=()):
        self.model = model
        self.module = module
        self.support_headers = list(support_headers)
        self.table = TypeTable()
        self.records = set(c.qname for c in model.classes)
        self.owned = {}              # descriptor mangled name -> C++ type of owned copies
        self.wrappers = []
        self.shadow = []
        self.containers = []
        self.chunk_types = {}        # chunk -> class qnames its wrappers use

    # -- descriptors -----------------------------------------------------------
    def desc(self, ctype):
        return self.table.pointer_to(ctype)

    def owned_desc(self, ctype):
        """The descriptor of an object Python will own: types without a
        wrapper class get a deleter, so freeing them loses nothing."""
        desc = self.desc(ctype)
        t = ctype.unconst()
        if t.kind in ('record', 'scalar', 'enum', 'string', 'vector', 'set') and t.name not in self.records:
            self.owned.setdefault(desc.mangled, t.cxx())
        return desc

    def is_container(self, t):
        """Whether t converts as a sequence: a vector or set the library
        does not name otherwise (a vector under a name of its own is an
        opaque value: a descriptor, no tuple)."""
        return t.kind in ('vector', 'set') and not t.alias

    def use_container(self, t):
        t = t.unconst()
        e = t.args[0]
        self.desc(t)
        if e.kind == 'pointer':
            self.desc(e.inner)
        elif e.kind in ('record', 'scalar', 'enum', 'string'):
            self.desc(e)
        return t

    def elem_desc(self, ct):
        e = ct.args[0]
        if e.kind == 'pointer':
            return self.desc(e.inner)
        return self.owned_desc(e)      # element copies are owned

    def uses(self, chunk, ctype):
        """Notes that the chunk's code names a class type (for its includes)."""
        t = ctype
        while t is not None and t.kind in ('pointer', 'ref', 'array'):
            t = t.inner
        if t is None:
            return
        if t.kind in ('vector', 'set'):
            self.uses(chunk, t.args[0])
        elif t.kind in ('record', 'enum'):
            self.chunk_types.setdefault(chunk, set()).add(t.cxx())

    # -- arguments and results ---------------------------------------------------
    def arg(self, where, position, param_t):
        """Conversion of Python argument `position` to a parameter of type param_t."""
        t = param_t
        spelled = t.spell()
        base = t.strip_ref()
        if t.kind == 'ref' and base.kind in ('scalar', 'enum') and base.const:
            t = base.unconst()
            base = t
        if base.kind in ('scalar', 'enum') and t.kind != 'ref':
            conv, holder, rank = scalar_conversion(NAMED_PARAM_SCALARS.get(base.name, base))
            return ArgConversion('scalar', position, spelled, rank, converter=conv, holder=holder,
                                 enum=base.name if base.kind == 'enum' else None)
        if base.kind == 'string' and (t.kind != 'ref' or base.const):
            return ArgConversion('string', position, spelled, RANK_STRING, by_value=t.kind != 'ref')
        if base.kind == 'string' and not base.alias:
            # std::string &: a str is copied into a temporary, as by value.
            return ArgConversion('string', position, spelled, RANK_STRING, by_value=True, mutable=True)
        if t.kind == 'pointer' and t.inner.is_char():
            self.desc(t.inner)   # "_p_char": a wrapped char pointer is taken too
            return ArgConversion('cstring', position, spelled, RANK_STRING)
        if self.is_container(base):
            ct = self.use_container(base)
            return ArgConversion('container', position, spelled, RANK_CONTAINER, holder=ct.cxx(),
                                 desc=self.desc(ct), elem_desc=self.elem_desc(ct), by_value=t.kind != 'ref')
        if t.kind in ('pointer', 'array'):
            # An array parameter is passed as a pointer to its first element.
            return ArgConversion('pointer', position, spelled, RANK_POINTER, holder=t.inner.unconst().cxx(),
                                 desc=self.desc(t.inner))
        if base.kind in ('record', 'string', 'scalar', 'enum', 'vector') or t.kind == 'ref':
            return ArgConversion('ref', position, spelled, RANK_POINTER, holder=base.unconst().cxx(),
                                 desc=self.desc(base))
        raise ValueError('%s: cannot convert parameter of type %s' % (where, spelled))

    def result(self, t, owned, keep_parent=False, whole=False):
        """How the Python result is built from a value of type t."""
        if t is None or t.kind == 'void':
            return ResultConversion('none')
        base = t.strip_ref()
        if base.kind == 'enum' and base.alias and t.kind != 'ref':
            # The library names the enumeration otherwise: an opaque value
            # under that name, not a number.
            return ResultConversion('value', desc=self.owned_desc(base), cxx=base.unconst().cxx())
        if base.kind in ('scalar', 'enum') and (t.kind != 'ref' or base.const):
            conv, _, _ = scalar_conversion(base)
            return ResultConversion('scalar', builder=RESULT_BUILDERS[conv])
        if base.kind == 'string':
            return ResultConversion('string')
        if t.kind == 'pointer' and t.inner.is_char():
            self.desc(t.inner)   # "_p_char": texts too long for a str are wrapped
            return ResultConversion('cstring')
        if t.kind == 'pointer' and t.inner.name == 'PyObject':
            # Already a Python object: a new reference, or null with an error.
            return ResultConversion('pyobject')
        if base.kind in ('vector', 'set') and whole and t.kind != 'pointer':
            # Asked for as a whole: the container itself, copied to the heap
            # and owned, not a tuple.
            return ResultConversion('value', desc=self.owned_desc(base), cxx=base.unconst().cxx())
        if self.is_container(base):
            ct = self.use_container(base)
            return ResultConversion('container', cxx=ct.cxx(), desc=self.elem_desc(ct))
        if t.kind == 'pointer':
            desc = self.owned_desc(t.inner) if owned else self.desc(t.inner)
            return ResultConversion('pointer', desc=desc, owned=owned)
        if t.kind == 'ref':
            return ResultConversion('ref', desc=self.desc(base), keep_parent=keep_parent)
        if base.kind in ('record', 'vector', 'set'):
            return ResultConversion('value', desc=self.owned_desc(base), cxx=base.unconst().cxx())
        raise ValueError('cannot convert result of type %s' % t.spell())

    def catches(self, func):
        out = []
        for exc in sorted(func.facts.throws or [], key=lambda e: 0 if e.startswith('QorCtl') else 1):
            if exc == 'swig::stop_iteration':
                out.append(Catch(exc, None))
            else:
                out.append(Catch(exc, self.owned_desc(CType('record', exc))))
        return out

    # -- callable forms ------------------------------------------------------------
    @staticmethod
    def self_type(cls, func):
        return CType('pointer', inner=CType('record', cls.qname, const=func.const))

    def prototype(self, func, cls, params):
        types = [p.ctype.spell() for p in params]
        if func.kind == 'ctor':
            return '%s(%s)' % (cls.qname, ','.join(types))
        if func.kind in ('method', 'extend'):
            return '%s(%s)' % (func.python_name, ','.join([self.self_type(cls, func).spell()] + types))
        return '%s(%s)' % (func.qname, ','.join(types))

    def form(self, func, cls, nparams, pyname, symbol, chunk):
        params = func.params[:nparams]
        self_arg = None
        position = 0
        if func.kind in ('method', 'extend'):
            st = self.self_type(cls, func)
            self_arg = SelfConversion(cls.qname, st.spell(), self.table.pointer_to(st.inner), func.self_disown)
            position = 1
        args = []
        for p in params:
            args.append(self.arg(pyname, position, p.ctype))
            self.uses(chunk, p.ctype)
            position += 1
        owned = func.facts.ownership == 'owned'
        if func.kind == 'ctor':
            desc = self.table.pointer_to(CType('record', cls.qname))
            result = ResultConversion('new', desc=desc, owned=True, cxx=cls.qname, no_shadow=True)
            target = cls.qname
        else:
            result = self.result(func.result, owned, keep_parent=self_arg is not None, whole=func.whole_result)
            self.uses(chunk, func.result)
            if func.kind == 'method':
                target = func.cpp_name or func.name
            else:
                target = func.qname
        catches = self.catches(func)
        for c in catches:
            self.uses(chunk, CType('record', c.exception))
        facts = 'throws=[%s] owned=%s disown=%s' % (
            ','.join(c.exception for c in catches), 'yes' if (owned or func.kind == 'ctor') else 'no',
            'yes' if func.self_disown else 'no')
        return Form(symbol, pyname, func.kind, target, self_arg, args, result, catches,
                    self.prototype(func, cls, params), facts)

    def call_wrapper(self, pyname, funcs, cls, chunk):
        """The wrapper of one Python name: its forms (every overload and
        default-argument form) and, for more than one, their dispatch."""
        sigs = []
        for f in funcs:
            # One form per accepted argument count, longest first.
            n = len(f.params)
            sigs.append((f, n))
            while n > 0 and f.params[n - 1].default is not None:
                n -= 1
                sigs.append((f, n))
        symbol = 'qw_' + pyname
        w = Wrapper(pyname, symbol, cls.qname if cls else None, chunk, 'call')
        if len(sigs) == 1:
            f, n = sigs[0]
            w.forms.append(self.form(f, cls, n, pyname, symbol, chunk))
        else:
            for k, (f, n) in enumerate(sigs):
                w.forms.append(self.form(f, cls, n, pyname, '%s__%d' % (symbol, k), chunk))
            w.dispatch = self.dispatch(w.forms)
        w.prototypes = [fm.prototype for fm in w.forms]
        self.wrappers.append(w)
        return w

    def dispatch(self, forms):
        """Fewer arguments first, then by parameter kind position by
        position; ties keep the listed order. A form that alone takes its
        argument count is called without probing."""
        cands = []
        for order, fm in enumerate(forms):
            probes = []
            if fm.self_arg is not None:
                probes.append(ArgConversion('pointer', 0, fm.self_arg.spelled, RANK_POINTER,
                                            desc=self.table.pointer_to(CType('record', fm.self_arg.cls))))
            probes.extend(fm.args)
            cands.append((len(probes), [dispatch_rank(p) for p in probes], order, probes, fm))
        cands.sort(key=lambda c: (c[0], c[1], c[2]))
        counts = {}
        for c in cands:
            counts[c[0]] = counts.get(c[0], 0) + 1
        return [DispatchCase(n, probes if counts[n] > 1 else None, fm) for n, _, _, probes, fm in cands]

    # -- classes -----------------------------------------------------------------
    def ancestors(self, cls):
        """All classes the type table relates cls to, transitively, nearest
        first, each once."""
        out = []
        todo = list(cls.relations)
        while todo:
            q = todo.pop(0)
            if q in out:
                continue
            out.append(q)
            b = self.model.by_qname.get(q)
            if b is not None:
                todo.extend(b.relations)
        return out

    def is_exception(self, cls):
        for b in cls.bases:
            if b.qname == 'std::exception':
                return True
            bc = self.model.by_qname.get(b.qname)
            if bc is not None and self.is_exception(bc):
                return True
        return False

    def add_class(self, cls):
        chunk = cls.header
        class_desc = self.table.pointer_to(CType('record', cls.qname))
        self.uses(chunk, CType('record', cls.qname))
        info = ShadowClass(cls.name, cls.qname, [b.split('::')[-1] for b in cls.relations
                                                 if b in self.model.by_qname],
                           self.is_exception(cls), iterator=cls.qname == 'swig::PySwigIterator',
                           desc=class_desc.mangled)
        # Constructors (an implicit default constructor when none is declared).
        if not cls.abstract:
            ctors = list(cls.ctors)
            if not cls.has_declared_ctor:
                ctors = [Function('ctor', cls.name, cls.qname, None, [], cls.location, cls.header)]
            if ctors:
                w = self.call_wrapper('new_' + cls.name, ctors, cls, chunk)
                info.docs.extend(w.prototypes)
                info.new = 'new_' + cls.name
        # Methods grouped by Python name, in order of first declaration.
        groups = {}
        for m in cls.methods + cls.extends:
            groups.setdefault(m.python_name, []).append(m)
        for pyname, funcs in groups.items():
            w = self.call_wrapper(cls.name + '_' + pyname, funcs, cls, chunk)
            info.docs.extend(w.prototypes)
            if all(f.kind == 'static' for f in funcs):
                info.statics.append(pyname)
            elif any(f.kind == 'static' for f in funcs):
                info.mixed.append(pyname)
            else:
                info.methods.append(pyname)
        for fld in cls.fields:
            self.add_field(cls, fld, class_desc)
            info.fields.append(ShadowField(fld.name, not fld.readonly))
        if cls.public_dtor:
            self.wrappers.append(Wrapper('delete_' + cls.name, 'qw_delete_' + cls.name, cls.qname, chunk, 'delete',
                                         desc=class_desc, destroy_type=cls.qname,
                                         destroy_spelled=cls.qname + ' *'))
            info.delete = 'delete_' + cls.name
        self.wrappers.append(Wrapper(cls.name + '_swigregister', 'qw_%s_swigregister' % cls.name, cls.qname,
                                     chunk, 'register', desc=class_desc))
        self.shadow.append(info)

    def add_field(self, cls, fld, self_desc):
        t = fld.ctype
        chunk = cls.header
        self.uses(chunk, t)
        base = t.strip_ref()
        get_name = '%s_%s_get' % (cls.name, fld.name)
        set_name = '%s_%s_set' % (cls.name, fld.name)
        # Getter: records, containers and arrays are pointers into the parent
        # record, and the result keeps the parent alive.
        if t.kind == 'array' and t.inner.is_char():
            getter = ResultConversion('char-array')
        elif t.kind == 'array':
            getter = ResultConversion('keep', desc=self.table.pointer_to(t.inner), cxx='array')
        elif base.kind in ('record', 'vector', 'set'):
            if base.kind in ('vector', 'set'):
                self.use_container(base)
            getter = ResultConversion('keep', desc=self.table.pointer_to(base))
        else:
            getter = self.result(t, False)
        common = dict(field_name=fld.name, field_type=t, self_desc=self_desc, self_cls=cls.qname)
        getw = Wrapper(get_name, 'qw_' + get_name, cls.qname, chunk, 'field-get', getter=getter, **common)
        if not fld.readonly:
            setw = Wrapper(set_name, 'qw_' + set_name, cls.qname, chunk, 'field-set', **common)
            if t.kind == 'array' and t.inner.is_char():
                pass
            elif t.kind == 'array':
                setw.value_desc = self.table.pointer_to(t.inner)
            elif base.kind in ('record', 'vector', 'set') and t.kind != 'pointer':
                setw.value_desc = self.table.pointer_to(base)
            else:
                at = t
                if base.kind == 'string':
                    # A string field is set from a std::string const &.
                    at = CType('ref', inner=CType('string', 'std::string', const=True))
                setw.setter_arg = self.arg(set_name, 1, at)
            self.wrappers.append(setw)
        self.wrappers.append(getw)

    def add_casts(self):
        for cls in self.model.classes:
            derived = self.table.pointer_to(CType('record', cls.qname))
            for ancestor in self.ancestors(cls):
                if ancestor not in self.model.by_qname:
                    continue
                base = self.table.pointer_to(CType('record', ancestor))
                base.casts.append(Cast(derived, 'qc_%s__to__%s' % (derived.mangled, base.mangled), cls.qname,
                                       ancestor))

    # -- containers ------------------------------------------------------------
    def add_container(self, cont):
        t = cont.ctype
        self.use_container(t)
        self.uses(cont.header, t)
        container_desc = self.table.pointer_to(t)
        element_desc = self.elem_desc(t)
        e = t.args[0]
        is_set = t.kind == 'set'
        slots = SET_SLOTS if is_set else VECTOR_SLOTS
        short = '%s< %s >' % ('std::set' if is_set else 'std::vector', e.spell())
        allocator_desc = self.owned_desc(CType('record', 'std::allocator< %s >' % e.spell()))
        iterator_desc = self.table.get('_p_swig__PySwigIterator', 'swig::PySwigIterator *')
        if e.kind == 'pointer':
            # The element's value_type shares the pointee's descriptor family.
            value_type = self.table.get('_%s__value_type' % t.mangle(), e.spell())
            value_type.add_human('%s::value_type' % short)
            pointee = self.table.pointer_to(e.inner)
            value_type.casts.append(Cast(pointee))
            pointee.casts.append(Cast(value_type))
        names = ['%s_%s' % (cont.name, slot.method) for slot in slots] + ['new_' + cont.name]
        compare = self.table.pointer_to(CType('record', 'std::less< %s >' % e.spell())) if is_set else None
        plan = ContainerPlan(cont.name, cont.qname, cont.header, is_set, t.cxx(), short, slots, names,
                             container_desc, element_desc, iterator_desc, allocator_desc, compare)
        self.containers.append(plan)
        info = ShadowClass(cont.name, cont.qname, [], False, container=True, new='new_' + cont.name,
                           delete='delete_' + cont.name, desc=container_desc.mangled)
        for slot, name in zip(slots + [ContainerSlot('new', 'new_')], names):
            self.wrappers.append(Wrapper(name, 'qw_' + name, cont.qname, cont.header, 'container-slot',
                                         container=plan, slot_function=slot.function))
            if slot.method != 'new':
                info.methods.append(slot.method)
        self.wrappers.append(Wrapper('delete_' + cont.name, 'qw_delete_' + cont.name, cont.qname, cont.header,
                                     'delete', desc=container_desc, destroy_type=t.spell(), destroy_spelled=short + ' *',
                                     container=plan))
        self.wrappers.append(Wrapper(cont.name + '_swigregister', 'qw_%s_swigregister' % cont.name, cont.qname,
                                     cont.header, 'register', desc=container_desc))
        self.shadow.append(info)

    # -- free functions --------------------------------------------------------
    def add_free_functions(self):
        groups = {}
        for f in self.model.functions:
            groups.setdefault(f.python_name, []).append(f)
        for pyname, funcs in groups.items():
            self.call_wrapper(pyname, funcs, None, funcs[0].header)

    # -- constants and variables -------------------------------------------------
    def add_values(self):
        out = []
        for v in self.model.values:
            if isinstance(v, Constant):
                out.append(self.constant(v))
            else:
                out.append(self.variable(v))
        return out

    def constant(self, c):
        p = ValuePlan('constant', c.pyname, value=c.value)
        if c.ctype is not None and not (c.value_expr is None and isinstance(c.value, str)):
            p.result = self.result(c.ctype.unconst(), False)
            p.expr = c.value_expr
        return p

    @staticmethod
    def has_static_accessors(v):
        """Writable static members of array and record type also get
        functions in the method table; constant ones do not."""
        t = v.ctype
        if t.const:
            return False
        if t.kind == 'array':
            return not t.inner.const
        return t.kind == 'record'

    def variable(self, v):
        t = v.ctype
        base = t.unconst()
        p = ValuePlan('variable', v.pyname, qname=v.qname, readonly=v.readonly, expr=v.qname)
        if base.kind == 'array':
            p.variable_kind = 'array'
            p.desc = self.table.pointer_to(base.inner)
            # "std::string []", but "char const *[]": no blank after a '*'.
            elem = base.inner.spell()
            p.spelled = elem + ('[]' if elem.endswith('*') else ' []')
        elif base.kind == 'record':
            p.variable_kind = 'record'
            p.desc = self.table.pointer_to(base)
            p.spelled = base.spell()
            p.cxx = base.cxx()
        elif t.kind == 'pointer' and t.inner.is_char():
            # The setter converts a wrapped char pointer (or None) through "_p_char".
            self.table.pointer_to(t.inner)
            p.variable_kind = 'cstring'
            p.spelled = t.spell()
        else:
            p.variable_kind = 'scalar'
            p.result = self.result(base, False)
        if v.owner is not None and self.has_static_accessors(v):
            p.static_accessors = True
            chunk = v.owner.header
            self.wrappers.append(Wrapper(v.pyname + '_get', 'qw_%s_get' % v.pyname, v.owner.qname, chunk,
                                         'static-get', variable=p))
            self.wrappers.append(Wrapper(v.pyname + '_set', 'qw_%s_set' % v.pyname, v.owner.qname, chunk,
                                         'static-set', variable=p))
        return p

    # -- the whole module --------------------------------------------------------
    def plan(self):
        for cont in self.model.containers:
            self.add_container(cont)
        for cls in self.model.classes:
            self.add_class(cls)
        self.add_free_functions()
        self.add_casts()
        values = self.add_values()
        descs = self.table.sorted()
        by_mangled = {d.mangled: d for d in descs}
        deleters = [OwnedDeleter(by_mangled[m], cxx) for m, cxx in sorted(self.owned.items())]
        chunks = list(self.model.headers)
        files = {}
        for chunk in chunks:
            other = files.setdefault(chunk_file_name(chunk), chunk)
            if other != chunk:
                raise SystemExit('headers %s and %s would share the wrapper file %s; rename one'
                                 % (other, chunk, chunk_file_name(chunk)))
        includes = {}
        header_of = {c.qname: c.header for c in self.model.classes}
        for chunk in chunks:
            hs = [chunk]
            for q in sorted(self.chunk_types.get(chunk, ())):
                h = header_of.get(q)
                if h is not None and h not in hs:
                    hs.append(h)
            includes[chunk] = hs
        return ModulePlan(self.module, chunks, self.support_headers, self.wrappers, self.shadow,
                          {s.qname: s for s in self.shadow}, self.containers, values, descs, deleters, includes,
                          {c.qname: c.relations + [b.qname for b in c.bases] for c in self.model.classes})


def make_plan(model, module, support_headers=()):
    return Planner(model, module, support_headers).plan()


def chunk_file_name(chunk):
    """The wrapper file of a chunk: the header's path with '/' and '.'
    turned into '_' ("adv/option.h" -> "wrap_adv_option.cpp")."""
    stem = os.path.splitext(chunk)[0]
    return 'wrap_%s.cpp' % ''.join(ch if ch.isalnum() else '_' for ch in stem)
