"""The parsed model: what the library's headers declare, as plain data.

The parse stage (cparse.py) fills these classes; the binding policy
(policy.py) and the planner (plan.py) read them. Nothing here refers to the
compiler: types are `CType` trees, places are (path, line) pairs.
"""

from dataclasses import dataclass, field
from typing import List, Optional

from ctype import CType


@dataclass
class Location:
    path: str
    line: int

    def __str__(self):
        return '%s:%d' % (self.path, self.line)


@dataclass
class Param:
    name: str
    ctype: CType
    default: Optional[str]          # the default argument's C++ text, or None


@dataclass
class Facts:
    """Binding facts that C++ cannot state: which library exceptions a call
    declares and who owns a returned pointer. As written on a declaration
    (`explicit`) and, after the policy ran, as the bindings apply them."""
    throws: Optional[List[str]] = None   # None: not stated
    ownership: Optional[str] = None      # 'owned' | 'borrowed' | None: not stated


@dataclass
class Function:
    """A method, constructor, static member, free function, or a binding-only
    method (`extend`) whose first C++ parameter is the object."""
    kind: str                        # 'method' | 'ctor' | 'static' | 'free' | 'extend'
    name: str                        # C++ name (Python name of operators)
    qname: str
    result: Optional[CType]          # None for constructors
    params: List[Param]
    location: Location
    header: str                      # manifest path of the declaring header
    const: bool = False
    virtual: bool = False
    cpp_name: Optional[str] = None   # operators: the C++ operator name
    pyname: Optional[str] = None     # bound under another Python name
    self_disown: bool = False        # the result takes over the object
    base_differs: bool = False       # facts differ from the overridden method's on purpose
    extends: Optional[str] = None    # extend: the class it joins
    whole_result: bool = False       # a vector result goes to Python as one owned object
    explicit: Facts = field(default_factory=Facts)
    facts: Facts = field(default_factory=Facts)   # set by the policy

    @property
    def python_name(self):
        return self.pyname or self.name

    def signature(self):
        """What makes two methods the same virtual slot: name, parameter
        types and constness."""
        return (self.cpp_name or self.name, tuple(p.ctype.cxx() for p in self.params), self.const)


@dataclass
class Field:
    name: str
    ctype: CType
    readonly: bool


@dataclass
class Constant:
    pyname: str
    ctype: Optional[CType]           # None for macros
    value_expr: Optional[str]        # C++ expression, None for macros
    value: object = None             # evaluated int or str, when known


@dataclass
class Variable:
    pyname: str
    qname: str
    ctype: CType
    readonly: bool
    owner: Optional['Class'] = None  # the class of a static member


@dataclass
class Defaults:
    """Facts a class (for itself and every class deriving from it) or a
    namespace (for everything declared in it) supplies to declarations that
    state none: exceptions of virtual methods, or of every call."""
    virtual_throws: Optional[List[str]] = None
    all_throws: Optional[List[str]] = None
    location: Optional[Location] = None


@dataclass
class Base:
    qname: str
    virtual: bool


@dataclass
class Class:
    qname: str
    name: str                        # Python name
    location: Location
    header: str
    bases: List[Base] = field(default_factory=list)   # as declared (facts follow these)
    relations: List[str] = field(default_factory=list)  # as the type table records them
    ctors: List[Function] = field(default_factory=list)
    methods: List[Function] = field(default_factory=list)
    fields: List[Field] = field(default_factory=list)
    extends: List[Function] = field(default_factory=list)
    abstract: bool = False
    has_declared_ctor: bool = False
    public_dtor: bool = True
    defaults: Optional[Defaults] = None

    @property
    def namespace(self):
        return self.qname.rsplit('::', 1)[0] if '::' in self.qname else ''


@dataclass
class Container:
    """A vector or set class, named by a typedef of std::vector / std::set."""
    name: str
    ctype: CType
    header: str

    @property
    def qname(self):
        return self.ctype.spell()


@dataclass
class Model:
    include_dir: str
    headers: List[str]                              # manifest order
    containers: List[Container] = field(default_factory=list)
    classes: List[Class] = field(default_factory=list)
    by_qname: dict = field(default_factory=dict)
    functions: List[Function] = field(default_factory=list)
    # Constants and variables interleaved in declaration order.
    values: list = field(default_factory=list)      # Constant | Variable
    namespace_defaults: dict = field(default_factory=dict)   # namespace -> Defaults
