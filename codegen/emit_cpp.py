"""Writes the C++ side of a module from its plan: one wrapper file per chunk
(manifest header) and module.cpp with the tables.

Names in the generated code:
  qw_<python name>        a Python-visible wrapper (qw_<name>__<k>: its form k)
  qt<mangled name>        the in-use descriptor of a type ("qt_p_Fx__Square"),
                          filled when the module initialises
  qh_<mangled names>      the handler of one set of declared exceptions,
                          called from a wrapper's catch (...) block
  qc_<derived>__to__<base> a derived-to-base pointer converter
  qd_<mangled name>       deleter of owned objects of a type without a class
  qv_get_/qv_set_<name>   getter and setter of a cvar variable
  qi_/qn_<container>      a container class's info record and wrapper names
Wrappers name descriptors only by these symbols, so adding a type changes
module.cpp but no other chunk.
"""

import os

from plan import chunk_file_name


def cstr(s):
    out = []
    for ch in s:
        if ch == '\\':
            out.append('\\\\')
        elif ch == '"':
            out.append('\\"')
        elif ch == '\n':
            out.append('\\n')
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append('\\%03o' % ord(ch))
    return '"' + ''.join(out) + '"'


def sym(desc):
    """The symbol of a descriptor."""
    return 'qt' + desc.mangled


def handler_name(catches):
    if not catches:
        return 'qr::RaiseForeign'
    return 'qh' + ''.join('_' + (c.desc.mangled[3:] if c.desc else 'stop_iteration') for c in catches)


class CppEmitter:
    def __init__(self, plan):
        self.plan = plan
        self.handlers = {}          # handler name -> catches
        self.chunk_text = {}        # chunk -> [code]
        self.chunk_descs = {}       # chunk -> descriptors it names
        self.chunk_handlers = {}    # chunk -> handlers it calls
        self.chunk_vars = {}        # chunk -> variable accessors it calls

    def ref(self, chunk, desc):
        self.chunk_descs.setdefault(chunk, set()).add(desc.mangled)
        return sym(desc)

    # -- arguments ---------------------------------------------------------------
    def arg_decl(self, chunk, a, obj):
        """C++ statements converting Python object `obj` into variable a<N>."""
        v = 'a%d' % a.position
        n = a.position + 1
        spelled = cstr(a.spelled)
        if a.kind == 'scalar':
            return '%s %s; if (!qr::Arg%s(%s, &%s, F, %d, %s)) return 0;' % (a.holder, v, a.converter, obj, v, n,
                                                                             spelled)
        if a.kind == 'string':
            decl = 'qr::StrArg %s; if (!%s.Convert(%s, %s, F, %d, %s)) return 0;' % (
                v, v, obj, 'true' if a.by_value else 'false', n, spelled)
            if a.mutable:
                decl += ' std::string %sm(%s.get());' % (v, v)
            return decl
        if a.kind == 'cstring':
            return 'qr::CharPtrArg %s; if (!%s.Convert(%s, F, %d, %s)) return 0;' % (v, v, obj, n, spelled)
        if a.kind == 'container':
            return ('qr::SeqArg< %s > %s; if (!%s.Convert(%s, %s, %s, F, %d, %s)) return 0;'
                    % (a.holder, v, v, obj, self.ref(chunk, a.desc), self.ref(chunk, a.elem_desc), n, spelled))
        fn = 'ArgPtr' if a.kind == 'pointer' else 'ArgRef'
        return '%s *%s; if (!qr::%s(%s, (void **)&%s, %s, F, %d, %s)) return 0;' % (
            a.holder, v, fn, obj, v, self.ref(chunk, a.desc), n, spelled)

    @staticmethod
    def arg_expr(a):
        v = 'a%d' % a.position
        if a.kind == 'scalar':
            return v if a.enum is None else '(%s)%s' % (a.enum, v)
        if a.kind == 'string' and a.mutable:
            return v + 'm'
        if a.kind in ('string', 'cstring', 'container'):
            return v + '.get()'
        if a.kind == 'pointer':
            return v
        return '*' + v

    def probe(self, chunk, a, obj):
        if a.kind == 'scalar':
            return 'qr::Probe%s(%s)' % (a.converter, obj)
        if a.kind == 'string':
            return 'qr::ProbeStdString(%s)' % obj
        if a.kind == 'cstring':
            return 'qr::ProbeString(%s)' % obj
        if a.kind == 'container':
            # A container taken by value is probed element by element; one
            # taken by reference only as a sequence.
            return 'qr::SeqProbe< %s >(%s, %s, %s%s)' % (a.holder, obj, self.ref(chunk, a.desc),
                                                        self.ref(chunk, a.elem_desc),
                                                        ', true' if a.by_value else '')
        return 'qr::ProbePtr(%s, %s)' % (obj, self.ref(chunk, a.desc))

    # -- results -------------------------------------------------------------------
    def result_expr(self, chunk, r, call, parent=None):
        if r.kind == 'none':
            return '(%s, qr::NoneResult())' % call
        if r.kind == 'scalar':
            return 'qr::%s(%s%s)' % (r.builder, '(long)' if r.builder == 'FromInt' else '', call)
        if r.kind == 'string':
            return 'qr::FromStdString(%s)' % call
        if r.kind == 'cstring':
            return 'qr::FromCString(%s)' % call
        if r.kind == 'pyobject':
            return call
        if r.kind == 'container':
            return 'qr::SeqOut< %s >(%s, %s)' % (r.cxx, call, self.ref(chunk, r.desc))
        if r.kind == 'pointer':
            return 'qr::WrapPointer((void *)(%s), %s, %s)' % (call, self.ref(chunk, r.desc),
                                                              'qr::POINTER_OWN' if r.owned else '0')
        if r.kind == 'ref':
            if r.keep_parent and parent:
                return 'qr::WrapPointerKeep((void *)&(%s), %s, %s)' % (call, self.ref(chunk, r.desc), parent)
            return 'qr::WrapPointer((void *)&(%s), %s, 0)' % (call, self.ref(chunk, r.desc))
        if r.kind == 'value':
            return 'qr::WrapPointer(new %s(%s), %s, qr::POINTER_OWN)' % (r.cxx, call, self.ref(chunk, r.desc))
        if r.kind == 'new':
            return 'qr::WrapPointer(new %s(%s), %s, qr::POINTER_OWN | qr::POINTER_NO_SHADOW)' % (
                r.cxx, call, self.ref(chunk, r.desc))
        raise ValueError(r.kind)

    # -- wrappers --------------------------------------------------------------------
    def form_body(self, chunk, fm, static):
        nargs = len(fm.args) + (1 if fm.self_arg else 0)
        lines = []
        objs = 'o' if nargs else '0'
        if nargs:
            lines.append('  PyObject *o[%d];' % nargs)
        s = fm.self_arg
        if s is not None and not s.disown:
            lines.append('  %s *self; if (!qr::UnpackSelf(args, F, %d, o, (void **)&self, %s, %s)) return 0;'
                         % (s.cls, nargs, self.ref(chunk, s.desc), cstr(s.spelled)))
        else:
            lines.append('  if (!qr::UnpackNamed(args, F, %d, %s)) return 0;' % (nargs, objs))
        if s is not None and s.disown:
            # The result takes over the object: the argument stops owning it
            # once the call has succeeded (a failed call leaves it be).
            lines.append('  %s *self; if (!qr::ArgPtr(o[0], (void **)&self, %s, F, 1, %s)) '
                         'return 0;' % (s.cls, self.ref(chunk, s.desc), cstr(s.spelled)))
            lines.append('  if (!self) return qr::NullRefError(F, 1, %s);' % cstr(s.spelled))
        exprs = []
        for a in fm.args:
            lines.append('  ' + self.arg_decl(chunk, a, 'o[%d]' % a.position))
            exprs.append(self.arg_expr(a))
        call_args = ', '.join(exprs)
        if fm.call_kind == 'ctor':
            call = call_args
        elif fm.call_kind == 'method':
            call = 'self->%s(%s)' % (fm.target, call_args)
        elif fm.call_kind == 'extend':
            call = '%s(%s)' % (fm.target, ', '.join(['self'] + exprs))
        else:
            call = '%s(%s)' % (fm.target, call_args)
        result = self.result_expr(chunk, fm.result, call, 'o[0]' if s is not None else None)
        if s is not None and s.disown:
            result = 'qr::DisownOnSuccess(%s, o[0], %s)' % (result, self.ref(chunk, s.desc))
        handler = handler_name(fm.catches)
        if fm.catches:
            self.handlers[handler] = fm.catches
            self.chunk_handlers.setdefault(chunk, set()).add(handler)
        lines.append('  try { return %s; } catch (...) { return %s(); }' % (result, handler))
        return ('%sPyObject *%s(PyObject *, PyObject *args) {\n  static const char *const F = %s;\n%s\n}\n'
                % ('static ' if static else '', fm.symbol, cstr(fm.pyname), '\n'.join(lines)))

    def dispatcher(self, chunk, w):
        lines = ['PyObject *%s(PyObject *self, PyObject *args) {' % w.symbol,
                 '  static const char *const protos[] = {%s, 0};' % ', '.join(cstr(p) for p in w.prototypes),
                 '  if (!PyTuple_Check(args)) return qr::OverloadError(%s, protos);' % cstr(w.pyname),
                 '  Py_ssize_t argc = PyTuple_GET_SIZE(args);']
        if any(c.probes is not None for c in w.dispatch):
            maxargs = max(max(c.argc for c in w.dispatch), 1)
            lines.append('  PyObject *a[%d] = {0};' % maxargs)
            lines.append('  for (Py_ssize_t i = 0; i < argc && i < %d; ++i) a[i] = PyTuple_GET_ITEM(args, i);'
                         % maxargs)
        for c in w.dispatch:
            if c.probes is None:
                # The only form taking this many arguments: called directly,
                # so its own conversion reports what is wrong.
                lines.append('  if (argc == %d) return %s(self, args);' % (c.argc, c.form.symbol))
                continue
            conds = ['argc == %d' % c.argc] + [self.probe(chunk, p, 'a[%d]' % j) for j, p in enumerate(c.probes)]
            lines.append('  if (%s) return %s(self, args);' % (' && '.join(conds), c.form.symbol))
        lines.append('  return qr::OverloadError(%s, protos);' % cstr(w.pyname))
        lines.append('}\n')
        return '\n'.join(lines)

    def field_getter(self, chunk, w):
        f = 'self->' + w.field_name
        g = w.getter
        t = w.field_type
        if g.kind == 'char-array':
            expr = 'qr::FromCharArray(%s, %d)' % (f, t.size)
        elif g.kind == 'keep':
            # A pointer into the parent record: the result keeps it alive.
            if g.cxx == 'array':
                expr = 'qr::WrapArray((void *)%s, %s, o[0], %d)' % (f, self.ref(chunk, g.desc), t.size)
            else:
                expr = 'qr::WrapPointerKeep((void *)&%s, %s, o[0])' % (f, self.ref(chunk, g.desc))
        else:
            expr = self.result_expr(chunk, g, f)
        return ('PyObject *%s(PyObject *, PyObject *args) {\n'
                '  PyObject *o[1]; %s *self;\n'
                '  if (!qr::UnpackSelf(args, %s, 1, o, (void **)&self, %s, %s)) return 0;\n'
                '  return %s;\n}\n' % (w.symbol, w.self_cls, cstr(w.pyname), self.ref(chunk, w.self_desc),
                                       cstr(w.self_cls + ' *'), expr))

    def field_setter(self, chunk, w):
        t = w.field_type
        f = 'self->' + w.field_name
        spelled = cstr(t.spell())
        base = t.strip_ref()
        if t.kind == 'array' and t.inner.is_char():
            conv = ('  char v[%d]; if (!qr::ArgCharArray(o[1], v, %d, F, 2, %s)) return 0;\n'
                    '  if (self) memcpy(%s, v, %d);\n' % (t.size, t.size, spelled, f, t.size))
        elif t.kind == 'array':
            ety = t.inner.unconst().cxx()
            conv = ('  %s *v; if (!qr::ArgArray(o[1], (void **)&v, %s, %d, F, 2, %s)) return 0;\n'
                    '  if (!v) return qr::NullVarError(%s, %s);\n'
                    '  if (self) for (size_t i = 0; i < %d; ++i) %s[i] = v[i];\n'
                    % (ety, self.ref(chunk, w.value_desc), t.size, cstr(t.inner.spell() + ' *'),
                       cstr(w.field_name), spelled, t.size, f))
        elif w.value_desc is not None:
            conv = ('  %s *v; if (!qr::ArgPtr(o[1], (void **)&v, %s, F, 2, %s)) return 0;\n'
                    '  if (!v) return qr::NullRefError(F, 2, %s);\n'
                    '  if (self) %s = *v;\n' % (base.unconst().cxx(), self.ref(chunk, w.value_desc),
                                                cstr(base.spell() + ' *'), cstr(base.spell() + ' *'), f))
        else:
            a = w.setter_arg
            conv = '  %s\n  if (self) %s = %s;\n' % (self.arg_decl(chunk, a, 'o[1]'), f, self.arg_expr(a))
        return ('PyObject *%s(PyObject *, PyObject *args) {\n'
                '  static const char *const F = %s;\n'
                '  PyObject *o[2]; %s *self;\n'
                '  if (!qr::UnpackNamed(args, F, 2, o)) return 0;\n'
                '  if (!qr::ArgPtr(o[0], (void **)&self, %s, F, 1, %s)) return 0;\n'
                '%s  return qr::NoneResult();\n}\n'
                % (w.symbol, cstr(w.pyname), w.self_cls, self.ref(chunk, w.self_desc),
                   cstr(w.self_cls + ' *'), conv))

    def wrapper_code(self, w):
        chunk = w.chunk
        if w.kind == 'call':
            if not w.dispatch:
                return self.form_body(chunk, w.forms[0], False)
            return ''.join(self.form_body(chunk, fm, True) for fm in w.forms) + self.dispatcher(chunk, w)
        if w.kind == 'field-get':
            return self.field_getter(chunk, w)
        if w.kind == 'field-set':
            return self.field_setter(chunk, w)
        if w.kind == 'delete':
            return ('PyObject *%s(PyObject *, PyObject *args) { return qr::DeleteObject< %s >(args, %s, %s, %s); }\n'
                    % (w.symbol, w.destroy_type, self.ref(chunk, w.desc), cstr(w.pyname), cstr(w.destroy_spelled)))
        if w.kind == 'register':
            return ('PyObject *%s(PyObject *, PyObject *args) { return qr::SwigRegister(args, %s); }\n'
                    % (w.symbol, self.ref(chunk, w.desc)))
        if w.kind == 'container-slot':
            c = w.container
            ops = 'qr::SetOps< %s >' % c.cxx if c.is_set else 'qr::VectorOps< %s >' % c.cxx
            return 'PyObject *%s(PyObject *, PyObject *args) { return %s::%s(args, qi_%s); }' % (
                w.symbol, ops, w.slot_function, c.name)
        if w.kind == 'static-get':
            self.chunk_vars.setdefault(chunk, set()).add(w.variable.pyname)
            return 'PyObject *%s(PyObject *, PyObject *) { return qv_get_%s(); }\n' % (w.symbol, w.variable.pyname)
        if w.kind == 'static-set':
            n = w.variable.pyname
            self.chunk_vars.setdefault(chunk, set()).add(n)
            return ('PyObject *%s(PyObject *, PyObject *args) {\n'
                    '  PyObject *value;\n'
                    '  if (!PyArg_ParseTuple(args, "O:set", &value)) return 0;\n'
                    '  if (qv_set_%s(value)) return 0;\n'
                    '  return qr::NoneResult();\n}\n' % (w.symbol, n))
        raise ValueError(w.kind)

    def container_info(self, c):
        chunk = c.chunk
        extra = ', &%s' % self.ref(chunk, c.compare_desc) if c.compare_desc is not None else ''
        # The wrapper names are the method table's, copied in when the
        # module initialises.
        return ('const char *qn_%s[%d];\n'
                'static const qr::ContainerInfo qi_%s = {qn_%s, %s, &%s, &%s, &%s, &%s%s};'
                % (c.name, len(c.names), c.name, c.name, cstr(c.short),
                   self.ref(chunk, c.desc), self.ref(chunk, c.elem_desc), self.ref(chunk, c.iter_desc),
                   self.ref(chunk, c.alloc_desc), extra))

    # -- files ---------------------------------------------------------------------
    def head(self, includes):
        lines = ['// Generated by codegen/qorgen.py. Do not edit.',
                 '#include "qorrt.h"', '#include "varsetters.h"', '#include "seq.h"', '#include <cstring>']
        lines += ['#include "%s"' % h for h in includes]
        return lines

    def chunk_file(self, chunk):
        plan = self.plan
        body = []
        for c in plan.containers:
            if c.chunk == chunk:
                body.append(self.container_info(c))
        for w in plan.wrappers:
            if w.chunk == chunk:
                body.append(self.wrapper_code(w))
        includes = list(plan.chunk_includes.get(chunk, [chunk]))
        if any(c.chunk == chunk for c in plan.containers):
            includes = ['container_ops.h'] + includes
        head = self.head(includes + plan.support_headers)
        decls = ['extern swig_type_info *%s;' % ('qt' + m) for m in sorted(self.chunk_descs.get(chunk, ()))]
        decls += ['PyObject *%s();' % h for h in sorted(self.chunk_handlers.get(chunk, ()))]
        for n in sorted(self.chunk_vars.get(chunk, ())):
            decls.append('PyObject *qv_get_%s();' % n)
            decls.append('int qv_set_%s(PyObject *value);' % n)
        return '\n'.join(head + decls + ['']) + '\n' + '\n'.join(body)

    def handler_code(self, name, catches):
        lines = ['PyObject *%s() {' % name, '  try {', '    throw;']
        for c in catches:
            if c.desc is None:
                lines.append('  } catch (swig::stop_iteration &) {')
                lines.append('    return qr::RaiseStopIteration();')
            else:
                lines.append('  } catch (%s &e) {' % c.exception)
                lines.append('    return qr::RaiseLibraryException(new %s(e), %s);' % (c.exception, sym(c.desc)))
        lines += ['  } catch (...) {', '    return qr::RaiseForeign();', '  }', '}', '']
        return '\n'.join(lines)

    def variable_code(self, v):
        name = v.pyname
        getter = 'PyObject *qv_get_%s() { return %%s; }\n' % name
        readonly = 'int qv_set_%s(PyObject *) { return qr::ReadOnlyVariable(%s); }\n' % (name, cstr(name))
        if v.variable_kind == 'array':
            g = getter % ('qr::WrapPointer((void *)%s, %s, 0)' % (v.qname, sym(v.desc)))
            s = ('int qv_set_%s(PyObject *) { return qr::ReadOnlyArrayVariable(%s, %s); }\n'
                 % (name, cstr(v.qname), cstr(v.spelled)))
        elif v.variable_kind == 'record':
            g = getter % ('qr::WrapPointer((void *)&%s, %s, 0)' % (v.qname, sym(v.desc)))
            if v.readonly:
                s = readonly
            else:
                s = ('int qv_set_%s(PyObject *value) { void *p; if (!qr::VarRecord(value, &p, %s, %s, %s)) '
                     'return 1;\n  %s = *(%s *)p; return 0; }\n'
                     % (name, sym(v.desc), cstr(v.qname), cstr(v.spelled), v.qname, v.cxx))
        elif v.variable_kind == 'cstring':
            g = getter % ('qr::FromCString(%s)' % v.qname)
            if v.readonly:
                s = readonly
            else:
                s = ('int qv_set_%s(PyObject *value) {\n  return qr::VarCString(value, (char const **)&%s, %s, %s) '
                     '? 0 : 1;\n}\n' % (name, v.qname, cstr(v.qname), cstr(v.spelled)))
        else:
            g = getter % self.result_expr('', v.result, v.qname)
            s = readonly
        return g + s

    def constant_expr(self, c):
        if c.result is not None:
            return self.result_expr('', c.result, c.expr)
        v = c.value
        if isinstance(v, str):
            return 'PyString_FromString(%s)' % cstr(v)
        if -2**31 <= v < 2**31:
            return 'PyInt_FromLong(%dL)' % v
        if v < 0:
            return 'qr::FromInt64(%dLL)' % v if v > -2**63 else 'qr::FromInt64(INT64_MIN)'
        return 'qr::FromUint64(%dULL)' % v

    def module_file(self):
        plan = self.plan
        descs = plan.descriptors
        index = {desc.mangled: i for i, desc in enumerate(descs)}
        all_headers = list(plan.chunks)
        m = self.head(all_headers + plan.support_headers)
        m.append('')
        for desc in descs:
            m.append('swig_type_info *%s;' % sym(desc))
        for w in plan.wrappers:
            m.append('PyObject *%s(PyObject *, PyObject *);' % w.symbol)
        m.append('')
        m.append('static PyMethodDef qt_methods[] = {')
        for w in plan.wrappers:
            m.append('  {%s, %s, METH_VARARGS, 0},' % (cstr(w.pyname), w.symbol))
        m.append('  {0, 0, 0, 0}\n};\n')
        # The table's indices by name, for the runtime's lookup of a function
        # named for the first time.
        if len(plan.wrappers) > 0xffff:
            raise ValueError('%d functions: the name order holds at most 65535' % len(plan.wrappers))
        by_name = sorted(range(len(plan.wrappers)), key=lambda i: plan.wrappers[i].pyname.encode())
        m.append('static const unsigned short qt_order[%d] = {%s};\n'
                 % (max(len(by_name), 1), ', '.join(str(i) for i in by_name) or '0'))
        # The type table: converters, descriptors, cast lists, module record.
        for desc in descs:
            for c in desc.casts:
                if c.converter:
                    m.append('static void *%s(void *p, int *) { return (void *)static_cast< %s * >((%s *)p); }'
                             % (c.converter, c.base, c.derived))
        m.append('')
        m.append('static swig_type_info qt_types[%d] = {' % max(len(descs), 1))
        for desc in descs:
            human = '|'.join(desc.humans) if desc.humans else None
            m.append('  {%s, %s, 0, 0, 0, 0},' % (cstr(desc.mangled), cstr(human) if human else '0'))
        if not descs:
            m.append('  {0, 0, 0, 0, 0, 0},')
        m.append('};')
        for i, desc in enumerate(descs):
            entries = ['{&qt_types[%d], 0, 0, 0}' % i]
            for c in desc.casts:
                entries.append('{&qt_types[%d], %s, 0, 0}' % (index[c.source.mangled], c.converter or '0'))
            entries.append('{0, 0, 0, 0}')
            m.append('static swig_cast_entry qt_cast_%d[] = {%s};' % (i, ', '.join(entries)))
        m.append('static swig_type_info *qt_initial[%d] = {%s};'
                 % (len(descs) + 1, ', '.join(['&qt_types[%d]' % i for i in range(len(descs))] + ['0'])))
        m.append('static swig_cast_entry *qt_cast_initial[%d] = {%s};'
                 % (len(descs) + 1, ', '.join(['qt_cast_%d' % i for i in range(len(descs))] + ['0'])))
        m.append('static swig_type_info *qt_in_use[%d];' % (len(descs) + 1))
        m.append('static swig_type_info **const qt_symbols[%d] = {%s};'
                 % (len(descs) + 1, ', '.join(['&' + sym(desc) for desc in descs] + ['0'])))
        m.append('static swig_module_record qt_module = {qt_in_use, %d, 0, qt_initial, qt_cast_initial, 0};'
                 % len(descs))
        m.append('static swig_const_entry qt_consts[] = {{0, 0, 0, 0, 0, 0}};\n')
        position = {w.pyname: i for i, w in enumerate(plan.wrappers)}
        for c in plan.containers:
            m.append('extern const char *qn_%s[%d];' % (c.name, len(c.names)))
        if plan.containers:
            m.append('static void qt_copy_names(const char **names, size_t first, size_t n) {')
            m.append('  for (size_t i = 0; i < n; ++i) names[i] = qt_methods[first + i].ml_name;')
            m.append('}\n')
        for name in sorted(self.handlers):
            m.append(self.handler_code(name, self.handlers[name]))
        for v in plan.values:
            if v.kind == 'variable':
                m.append(self.variable_code(v))
        for deleter in plan.owned_deleters:
            m.append('static void qd_%s(void *p) { delete static_cast< %s * >(p); }'
                     % (deleter.desc.mangled, deleter.cxx))
        m.append('extern "C" __attribute__((visibility("default"))) void init%s() {' % plan.module)
        m.append('  PyObject *dict = qr::InitModule(%s, qt_methods, qt_order, &qt_module, qt_consts);' % cstr(plan.module))
        m.append('  if (!dict) return;')
        m.append('  for (size_t i = 0; qt_symbols[i]; ++i) *qt_symbols[i] = qt_in_use[i];')
        for c in plan.containers:
            first = position[c.names[0]]
            assert [w.pyname for w in plan.wrappers[first:first + len(c.names)]] == c.names
            m.append('  qt_copy_names(qn_%s, %d, %d);' % (c.name, first, len(c.names)))
        for deleter in plan.owned_deleters:
            m.append('  qr::RegisterDeleter(%s, qd_%s);' % (sym(deleter.desc), deleter.desc.mangled))
        cvar_done = False
        for v in plan.values:
            if v.kind == 'constant':
                m.append('  qr::InstallConstant(dict, %s, %s);' % (cstr(v.pyname), self.constant_expr(v)))
                continue
            if not cvar_done:
                m.append('  PyDict_SetItemString(dict, "cvar", qr::GlobalVarLink());')
                cvar_done = True
            m.append('  qr::AddGlobalVariable(qr::GlobalVarLink(), %s, qv_get_%s, qv_set_%s);'
                     % (cstr(v.pyname), v.pyname, v.pyname))
        if not cvar_done:
            m.append('  PyDict_SetItemString(dict, "cvar", qr::GlobalVarLink());')
        m.append('}\n')
        return '\n'.join(m)

    def write(self, out_dir):
        os.makedirs(out_dir, exist_ok=True)
        written = []
        for chunk in self.plan.chunks:
            name = chunk_file_name(chunk)
            write_if_changed(os.path.join(out_dir, name), self.chunk_file(chunk))
            written.append(name)
        # After the chunks: they collect the exception handlers.
        write_if_changed(os.path.join(out_dir, 'module.cpp'), self.module_file())
        written.append('module.cpp')
        return written


def write_if_changed(path, text):
    """Writes path only when its content changes, so make rebuilds only what
    changed."""
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path + '.tmp', 'w') as f:
        f.write(text)
    os.replace(path + '.tmp', path)
