"""The parse stage: the library's declarations, read with libclang, into the
plain model of model.py.

Everything the bindings expose is taken from the headers named by the
binding manifests: public constructors, methods, fields, enumerations, static
members, free functions and namespace variables, in declaration order.
"""

import ast
import os

import clang.cindex as ci

from ctype import CType, SCALARS, BUILTIN_NAMES
from model import (Base, Class, Constant, Container, Defaults, Facts, Field, Function, Location, Model,
                   Param, Variable)

CK = ci.CursorKind
TK = ci.TypeKind

# The compiler's builtin type kinds by the plain names CType uses.
KIND_NAMES = {
    TK.BOOL: 'bool', TK.UCHAR: 'uchar', TK.USHORT: 'ushort', TK.UINT: 'uint', TK.INT: 'int',
    TK.SHORT: 'short', TK.SCHAR: 'schar', TK.ULONG: 'ulong', TK.ULONGLONG: 'ulonglong',
    TK.LONG: 'long', TK.LONGLONG: 'longlong', TK.CHAR_S: 'char_s', TK.CHAR_U: 'char_u',
    TK.VOID: 'void', TK.FLOAT: 'float', TK.DOUBLE: 'double',
}

# Declarations that carry a namespace's default facts (see annotate.h).
NAMESPACE_DEFAULTS_MARKER = 'qc_namespace_defaults_'

LIBCLANG = os.environ.get('QORCTL_LIBCLANG', '/usr/lib/x86_64-linux-gnu/libclang-14.so.1')
if not ci.Config.loaded:
    ci.Config.set_library_file(LIBCLANG)


def is_deleted(cursor):
    """A function declared `= delete`."""
    toks = [t.spelling for t in cursor.get_tokens()]
    return len(toks) >= 2 and toks[-2:] == ['=', 'delete'] or toks[-3:] == ['=', 'delete', ';']


def annotations_of(cursor):
    return [c.spelling for c in cursor.get_children() if c.kind == CK.ANNOTATE_ATTR]


def qualified_name(cursor):
    parts = []
    c = cursor
    while c is not None and c.kind != CK.TRANSLATION_UNIT:
        if c.kind in (CK.NAMESPACE, CK.CLASS_DECL, CK.STRUCT_DECL, CK.CLASS_TEMPLATE, CK.ENUM_DECL,
                      CK.TYPEDEF_DECL, CK.TYPE_ALIAS_DECL, CK.UNION_DECL, CK.FUNCTION_DECL, CK.VAR_DECL,
                      CK.CXX_METHOD, CK.FIELD_DECL):
            # Inline namespaces of the standard library are not spelled.
            if c.spelling and not (c.kind == CK.NAMESPACE and c.spelling.startswith('__')):
                parts.append(c.spelling)
        c = c.semantic_parent
    parts.reverse()
    return '::'.join(parts)


def build(t):
    """The CType of a compiler type."""
    const = t.is_const_qualified()
    k = t.kind
    if k == TK.ELABORATED:
        inner = build(t.get_named_type())
        inner.const = inner.const or const
        return inner
    if k == TK.POINTER:
        return CType('pointer', inner=build(t.get_pointee()), const=const)
    if k == TK.LVALUEREFERENCE:
        return CType('ref', inner=build(t.get_pointee()), const=const)
    if k == TK.CONSTANTARRAY:
        return CType('array', inner=build(t.get_array_element_type()), size=t.get_array_size(), const=const)
    if k == TK.INCOMPLETEARRAY:
        return CType('array', inner=build(t.get_array_element_type()), size=None, const=const)
    if k == TK.TYPEDEF:
        decl = t.get_declaration()
        name = qualified_name(decl)
        canon = t.get_canonical()
        ckind = KIND_NAMES.get(canon.kind)
        if name == 'std::string':
            return CType('string', 'std::string', const=const)
        if ckind in SCALARS or ckind in BUILTIN_NAMES:
            return CType('scalar', name, const=const, canon=ckind)
        if canon.kind == TK.ENUM:
            return CType('enum', name, const=const)
        c = build(canon)
        if c.kind == 'record':
            # A typedef of a record keeps its own spelling.
            c = CType('record', name, const=const)
        c.const = c.const or const
        return c
    if k == TK.ENUM:
        return CType('enum', qualified_name(t.get_declaration()), const=const)
    if k == TK.RECORD or k == TK.UNEXPOSED:
        decl = t.get_declaration()
        if k == TK.UNEXPOSED and decl.kind == CK.NO_DECL_FOUND:
            c = build(t.get_canonical())
            c.const = c.const or const
            return c
        name = qualified_name(decl)
        nargs = t.get_num_template_arguments()
        if nargs > 0:
            args = [build(t.get_template_argument_type(i)) for i in range(nargs)]
            if name == 'std::vector':
                return CType('vector', name, args=args[:1], const=const)
            if name == 'std::set':
                return CType('set', name, args=args[:1], const=const)
            if name == 'std::basic_string':
                return CType('string', 'std::string', const=const)
            return CType('record', '%s< %s >' % (name, ','.join(a.spell() for a in args)), const=const)
        return CType('record', name, const=const)
    if k in KIND_NAMES:
        if k == TK.VOID:
            return CType('void', 'void', const=const)
        kind = KIND_NAMES[k]
        return CType('scalar', BUILTIN_NAMES[kind], const=const, canon=kind)
    return CType('other', t.spelling, const=const)


def default_text(parm):
    """The default argument's text, or None when the parameter has none.
    The default is the parameter's expression child."""
    exprs = [ch for ch in parm.get_children() if ch.kind.is_expression()]
    if parm.type.kind == TK.CONSTANTARRAY:
        exprs = exprs[1:]      # the first is the array bound
    if exprs:
        return ' '.join(t.spelling for t in exprs[-1].get_tokens()) or '?'
    return None


def explicit_facts(annotations):
    """The binding facts a declaration states itself."""
    facts = Facts()
    throws = [a.split(':', 1)[1] for a in annotations if a.startswith('throws:')]
    if 'nothrow' in annotations:
        facts.throws = []
    if throws:
        facts.throws = (facts.throws or []) + throws
    if 'owned' in annotations:
        facts.ownership = 'owned'
    if 'borrowed' in annotations:
        facts.ownership = 'borrowed'
    return facts


def defaults_of(annotations, location):
    """Class or namespace defaults stated by default-throws annotations."""
    d = Defaults(location=location)
    found = False
    for a in annotations:
        if a.startswith('default-throws:virtual:'):
            d.virtual_throws = (d.virtual_throws or []) + [a.split(':', 2)[2]]
            found = True
        elif a.startswith('default-throws:all:'):
            d.all_throws = (d.all_throws or []) + [a.split(':', 2)[2]]
            found = True
    return d if found else None


def enum_constants(cursor, prefix, model):
    ectype = build(cursor.type)
    for e in cursor.get_children():
        if e.kind == CK.ENUM_CONSTANT_DECL:
            scope = qualified_name(cursor.semantic_parent)
            expr = (scope + '::' if scope else '') + e.spelling
            model.values.append(Constant(prefix + e.spelling, ectype, expr, e.enum_value))


def integer_literal_value(cursor):
    try:
        v = cursor.get_definition() or cursor
        for ch in v.walk_preorder():
            if ch.kind == CK.INTEGER_LITERAL:
                return int(list(ch.get_tokens())[0].spelling.rstrip('uUlL'), 0)
    except Exception:
        pass
    return None


def macro_value(c):
    """The value of an object-like macro that is a string or an integer
    expression; None for anything else (guards, annotations, functions)."""
    toks = [t.spelling for t in c.get_tokens()][1:]
    if not toks:
        return None
    if len(toks) >= 2 and toks[0] == '(' and toks[1] != ')' and c.extent.start.column + len(c.spelling) == \
            list(c.get_tokens())[1].extent.start.column:
        return None   # function-like: "(" straight after the name
    if all(t.startswith('"') for t in toks):
        return ''.join(ast.literal_eval(t) for t in toks)
    expr = []
    for t in toks:
        if t[0].isdigit():
            t = t.rstrip('uUlL')
            if t.startswith('0') and len(t) > 1 and t[1] not in 'xXbB':
                t = '0o' + t[1:]
        elif t not in ('(', ')', '-', '+', '~', '*', '<<', '>>', '|', '&'):
            return None
        expr.append(t)
    try:
        v = eval(' '.join(expr), {'__builtins__': {}})
    except Exception:
        return None
    return v if isinstance(v, int) else None


def array_bound(cursor):
    """An array field's bound as declared: the qualified name of the
    constant it names, or None for a plain number (spelled as the number)."""
    for ch in cursor.walk_preorder():
        if ch.kind == CK.DECL_REF_EXPR and ch.referenced is not None:
            return qualified_name(ch.referenced)
    return None


def is_const_value(ctype):
    return ctype.const and ctype.kind in ('scalar', 'enum')


class Parser:
    """Parses the manifest headers (paths relative to the include
    directories) into a Model."""

    def __init__(self, include_dir, headers, extra_args=()):
        self.include_dir = os.path.abspath(include_dir)
        self.extra_args = list(extra_args)
        dirs = [self.include_dir] + [a[2:] for a in self.extra_args if a.startswith('-I')]
        self.paths = [self.find(h, dirs) for h in headers]
        self.header_of_path = {os.path.realpath(p): h for p, h in zip(self.paths, headers)}
        self.model = Model(self.include_dir, list(headers))
        self.seen = set()

    @staticmethod
    def find(header, dirs):
        """A manifest's header, in the first include directory that has it."""
        for d in dirs:
            p = os.path.join(d, header)
            if os.path.exists(p):
                return p
        raise SystemExit('header not found: %s' % header)

    def location(self, c):
        loc = c.location
        return Location(loc.file.name if loc.file else '?', loc.line)

    def parse(self):
        src = ''.join('#include "%s"\n' % p for p in self.paths)
        index = ci.Index.create()
        tu = index.parse('qorctl_all.cpp', args=['-x', 'c++', '-std=c++17', '-DQORCTL_CODEGEN',
                                                 '-I' + self.include_dir] + self.extra_args,
                         unsaved_files=[('qorctl_all.cpp', src)],
                         options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES
                         | ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
        errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        if errors:
            raise SystemExit('\n'.join(str(d) for d in errors))
        # Walk the top-level declarations of the wanted headers, in the
        # manifest's header order, then by position within each header.
        by_file = {}
        for c in tu.cursor.get_children():
            self._collect(c, by_file)
        for p in self.paths:
            header = self.header_of_path[os.path.realpath(p)]
            # Macros are listed apart from declarations: restore source order.
            decls = sorted(by_file.get(os.path.realpath(p), []), key=lambda c: c.extent.start.offset)
            for c in decls:
                self._decl(c, header)
        self._attach_extends()
        return self.model

    def _collect(self, c, by_file):
        f = c.location.file
        if f is None:
            return
        if c.kind == CK.NAMESPACE:
            for ch in c.get_children():
                self._collect(ch, by_file)
            return
        if c.kind == CK.STRUCT_DECL and c.spelling.startswith(NAMESPACE_DEFAULTS_MARKER):
            self._namespace_defaults(c)
            return
        path = os.path.realpath(f.name)
        if path in self.header_of_path:
            by_file.setdefault(path, []).append(c)

    def _namespace_defaults(self, c):
        ns = qualified_name(c.semantic_parent)
        d = defaults_of(annotations_of(c), self.location(c))
        if d is None:
            return
        have = self.model.namespace_defaults.get(ns)
        if have is not None and (have.virtual_throws, have.all_throws) != (d.virtual_throws, d.all_throws):
            raise SystemExit('%s: defaults of namespace %s differ from those at %s'
                             % (d.location, ns or '(global)', have.location))
        self.model.namespace_defaults[ns] = d

    def _function(self, kind, c, name, qname, header):
        params = []
        for p in c.get_arguments():
            t = build(p.type)
            for a in annotations_of(p):
                if a.startswith('name:'):
                    # The library names this parameter's type otherwise: a
                    # descriptor of its own, without casts to the class.
                    t = t.aliased(a.split(':', 1)[1])
            params.append(Param(p.spelling, t, default_text(p)))
        ann = annotations_of(c)
        result = build(c.result_type) if kind != 'ctor' else None
        for a in ann:
            if a.startswith('result-name:') and result is not None:
                result = result.aliased(a.split(':', 1)[1])
        is_method = c.kind == CK.CXX_METHOD
        f = Function(kind, name, qname, result, params, self.location(c), header,
                     const=c.is_const_method() if is_method else False,
                     virtual=c.is_virtual_method() if is_method else False,
                     self_disown='self-disown' in ann, base_differs='base-differs' in ann,
                     whole_result='whole-result' in ann,
                     explicit=explicit_facts(ann))
        for a in ann:
            if a.startswith('pyname:'):
                f.pyname = a.split(':', 1)[1]
            elif a.startswith('extend:'):
                f.extends = a.split(':', 1)[1]
        return f

    def _attach_extends(self):
        """Free functions annotated extend:<Class> become methods of that
        class: their first parameter is the object."""
        rest = []
        for f in self.model.functions:
            if f.extends is None:
                rest.append(f)
                continue
            cls = self.model.by_qname.get(f.extends)
            if cls is None:
                raise SystemExit('%s: %s extends %s, which is not bound' % (f.location, f.name, f.extends))
            f.kind = 'extend'
            f.params = f.params[1:]
            cls.extends.append(f)
        self.model.functions = rest

    def _decl(self, c, header):
        m = self.model
        if c.kind in (CK.CLASS_DECL, CK.STRUCT_DECL):
            if c.is_definition():
                self._class(c, header)
        elif c.kind == CK.ENUM_DECL:
            if 'hidden' not in annotations_of(c):
                enum_constants(c, '', m)
        elif c.kind == CK.FUNCTION_DECL:
            if 'hidden' not in annotations_of(c):
                m.functions.append(self._function('free', c, c.spelling, qualified_name(c), header))
        elif c.kind == CK.VAR_DECL:
            self._var(c, '', qualified_name(c))
        elif c.kind == CK.TYPEDEF_DECL:
            t = build(c.underlying_typedef_type)
            if t.kind in ('vector', 'set') and 'hidden' not in annotations_of(c):
                m.containers.append(Container(c.spelling, t.unconst(), header))
        elif c.kind == CK.MACRO_DEFINITION:
            value = macro_value(c)
            if value is not None:
                m.values.append(Constant(c.spelling, None, None, value))

    def _var(self, c, prefix, qname, owner=None):
        """A constant when it is a const number with its value in the
        declaration; otherwise a library variable read through cvar."""
        if 'hidden' in annotations_of(c):
            return
        ctype = build(c.type)
        name = prefix + c.spelling
        has_value = any(ch.kind.is_expression() for ch in c.get_children())
        if is_const_value(ctype) and has_value:
            self.model.values.append(Constant(name, ctype, qname, integer_literal_value(c)))
        else:
            readonly = ctype.const or ctype.kind == 'array'
            self.model.values.append(Variable(name, qname, ctype, readonly, owner))

    def _class(self, c, header):
        qname = qualified_name(c)
        if qname in self.seen:
            return
        self.seen.add(qname)
        ann = annotations_of(c)
        if 'hidden' in ann:
            return
        loc = self.location(c)
        cls = Class(qname, c.spelling, loc, header, abstract=c.is_abstract_record(),
                    defaults=defaults_of(ann, loc))
        cls.relations = [a.split(':', 1)[1] for a in ann if a.startswith('relation:')]
        m = self.model
        m.classes.append(cls)
        m.by_qname[qname] = cls
        prefix = cls.name + '_'
        for ch in c.get_children():
            k = ch.kind
            if k == CK.CXX_BASE_SPECIFIER:
                base = qualified_name(ch.type.get_declaration())
                if ch.access_specifier == ci.AccessSpecifier.PUBLIC:
                    virtual = any(t.spelling == 'virtual' for t in ch.get_tokens())
                    cls.bases.append(Base(base, virtual))
                    if 'no-relation:' + base not in ann:
                        cls.relations.append(base)
                continue
            if k == CK.CONSTRUCTOR:
                cls.has_declared_ctor = True
            if k == CK.DESTRUCTOR and ch.access_specifier != ci.AccessSpecifier.PUBLIC:
                cls.public_dtor = False
            if ch.access_specifier != ci.AccessSpecifier.PUBLIC:
                continue
            if 'hidden' in annotations_of(ch):
                continue
            if k == CK.CONSTRUCTOR:
                if not ch.is_move_constructor() and not is_deleted(ch):
                    cls.ctors.append(self._function('ctor', ch, cls.name, qname, header))
            elif k == CK.CXX_METHOD:
                if ch.spelling.startswith('operator'):
                    op = OPERATORS.get(ch.spelling)
                    if op is None:
                        continue
                    f = self._function('method', ch, op, qname + '::' + ch.spelling, header)
                    f.cpp_name = ch.spelling
                else:
                    f = self._function('static' if ch.is_static_method() else 'method', ch,
                                       ch.spelling, qname + '::' + ch.spelling, header)
                cls.methods.append(f)
            elif k == CK.FIELD_DECL:
                t = build(ch.type)
                if t.kind == 'array':
                    t.bound = array_bound(ch)
                cls.fields.append(Field(ch.spelling, t, t.const))
            elif k == CK.ENUM_DECL:
                enum_constants(ch, prefix, m)
            elif k == CK.VAR_DECL:
                self._var(ch, prefix, qname + '::' + ch.spelling, owner=cls)
            elif k in (CK.CLASS_DECL, CK.STRUCT_DECL):
                if ch.is_definition():
                    self._class(ch, header)


# Operators bound under Python's special-method names.
OPERATORS = {
    'operator==': '__eq__',
    'operator!=': '__ne__',
    'operator<': '__lt__',
    'operator>': '__gt__',
    'operator<=': '__le__',
    'operator>=': '__ge__',
}
