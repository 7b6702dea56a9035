"""C++ types as the bindings see them: spelling, mangling and conversion kind.

A `CType` is a small plain tree; the parse stage builds it from the
compiler's types and nothing after parsing sees a compiler type. Names are spelled the
way the module's messages and human names spell them: qualified names,
library typedef names kept (uint32, Bool, std::string), `const` after the
type ("char const *"), and containers with their allocator arguments.
"""

# Scalar conversions by canonical kind (the builtin type under all typedefs): (converter suffix, C type, rank).
# The rank orders overload candidates (pointers first, then numbers, then
# characters and strings, containers last).
SCALARS = {
    'bool': ('Bool', 'bool', 15),
    'uchar': ('Uint8', 'uint8_t', 20),
    'ushort': ('Uint16', 'uint16_t', 30),
    'uint': ('Uint32', 'uint32_t', 40),
    'int': ('Int32', 'int32_t', 45),
    'short': ('Int32', 'int32_t', 46),
    'schar': ('Int32', 'int32_t', 47),
    'ulong': ('Uint64', 'uint64_t', 50),
    'ulonglong': ('Uint64', 'uint64_t', 50),
    'long': ('Int64', 'int64_t', 55),
    'longlong': ('Int64', 'int64_t', 55),
    'char_s': ('Char', 'char', 130),
    'char_u': ('Char', 'char', 130),
}

BUILTIN_NAMES = {
    'void': 'void', 'bool': 'bool', 'char_s': 'char', 'char_u': 'char',
    'schar': 'signed char', 'uchar': 'unsigned char', 'short': 'short',
    'ushort': 'unsigned short', 'int': 'int', 'uint': 'unsigned int',
    'long': 'long', 'ulong': 'unsigned long', 'longlong': 'long long',
    'ulonglong': 'unsigned long long', 'float': 'float', 'double': 'double',
}

RANK_POINTER = 0
RANK_STRING = 140
RANK_CONTAINER = 1000


class CType:
    """kind: 'void' | 'scalar' | 'enum' | 'string' | 'record' | 'pointer' |
    'ref' | 'vector' | 'set' | 'array' | 'other'."""

    def __init__(self, kind, name='', inner=None, const=False, size=None, canon=None, args=()):
        self.kind = kind
        self.name = name          # spelled name of a named type
        self.inner = inner        # pointee / referee / element
        self.const = const
        self.size = size          # array length
        self.bound = None         # array bound as declared (a constant's name), if not a number
        self.canon = canon        # canonical kind of a scalar: a SCALARS key
        self.args = list(args)    # template arguments
        self.alias = None         # the name messages and descriptors use, when
                                  # the library names the type otherwise

    # -- spelling --------------------------------------------------------
    def cxx(self):
        """The type as C++ code names it (aliases resolved)."""
        return self.spell(real=True)

    def spell(self, real=False):
        if not real and self.alias:
            s = self.alias
            if self.const:
                s += ' const'
            return s
        inner_spell = (lambda t: t.spell(real)) if real else (lambda t: t.spell())
        if self.kind == 'pointer':
            s = inner_spell(self.inner) + ' *'
        elif self.kind == 'ref':
            s = inner_spell(self.inner) + ' &'
        elif self.kind == 'array':
            bound = self.bound or self.size
            s = '%s [%s]' % (inner_spell(self.inner), bound if bound is not None else '')
        elif self.kind == 'vector':
            e = inner_spell(self.args[0])
            s = 'std::vector< %s,std::allocator< %s > >' % (e, e)
        elif self.kind == 'set':
            e = inner_spell(self.args[0])
            s = 'std::set< %s,std::less< %s >,std::allocator< %s > >' % (e, e, e)
        else:
            s = self.name
        if self.const:
            s += ' const'
        return s

    def mangle(self):
        """The mangled body (without the leading "_p_") of this type."""
        if self.kind == 'pointer':
            return self.inner.mangle() + '_p'
        if self.kind == 'ref':
            return self.inner.mangle() + '_r'
        if self.kind == 'array':
            return 'a_%s__%s' % (self.size, self.inner.mangle())
        pre = 'q_const__' if self.const else ''
        if self.alias:
            return pre + mangle_name(self.alias)
        if self.kind in ('vector', 'set'):
            e = self.args[0].mangle()
            if self.kind == 'vector':
                body = 'std__vectorT_%s_std__allocatorT_%s_t_t' % (e, e)
            else:
                body = 'std__setT_%s_std__lessT_%s_t_std__allocatorT_%s_t_t' % (e, e, e)
            return pre + body
        return pre + mangle_name(self.name)

    def unconst(self):
        c = CType(self.kind, self.name, self.inner, False, self.size, self.canon, self.args)
        c.alias = self.alias
        return c

    def aliased(self, name):
        """This type with its named base type called `name` in messages and
        descriptors (a pointer, reference or const around it kept)."""
        if self.kind in ('pointer', 'ref'):
            c = CType(self.kind, self.name, self.inner.aliased(name), self.const, self.size, self.canon, self.args)
            return c
        c = self.unconst()
        c.const = self.const
        c.alias = name
        return c

    # -- classification --------------------------------------------------
    def strip_ref(self):
        return self.inner if self.kind == 'ref' else self

    def is_char(self):
        return self.kind == 'scalar' and self.canon in ('char_s', 'char_u')

    def __repr__(self):
        return 'CType(%s)' % self.spell()


def mangle_name(name):
    import re
    # Blanks around template punctuation do not count.
    name = re.sub(r'\s*([<>,*&])\s*', r'\1', name.strip())
    out = name.replace('::', '__').replace('<', 'T_').replace('>', '_t')
    out = out.replace(',', '_').replace(' ', '_').replace('*', '_p').replace('&', '_r')
    return out


def canonical_scalar_name(kind):
    return BUILTIN_NAMES.get(kind, 'int')


