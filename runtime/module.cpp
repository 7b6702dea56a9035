// Module creation, joining the process-wide ring of module records, class
// registration and the teardown that runs when the interpreter exits.
#include "qrinternal.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace qr {

namespace {

const int kApiVersion = 1013;
const char kRuntimeModule[] = "swig_runtime_data4";
const char kRuntimePointer[] = "type_pointer";

enum { CONST_POINTER = 4, CONST_PACKED = 5 };

// The record carried by swig_runtime_data4.type_pointer, once known.
swig_module_record *g_head = nullptr;

// Destroy function of the type_pointer object: drop the Python references
// held by registered class data.
void Teardown(void *p) {
    swig_module_record *rec = static_cast<swig_module_record *>(p);
    for (size_t i = 0; rec->types && i < rec->size; ++i) {
        swig_type_info *ty = rec->types[i];
        if (!ty || !ty->owndata || !ty->clientdata) continue;
        swig_class_data *d = static_cast<swig_class_data *>(ty->clientdata);
        Py_CLEAR(d->klass);
        Py_CLEAR(d->newraw);
        Py_CLEAR(d->newargs);
        Py_CLEAR(d->destroy);
    }
    Py_CLEAR(detail::g_resolver);
    detail::ReleaseThisKey();
}

// The runtime module is only ever made by a module of the family
// (CreateRuntimeModule), so it is looked for in sys.modules alone: an import
// would search every directory of sys.path for a file of that name first.
swig_module_record *RingHead() {
    if (!g_head) {
        PyObject *m = PyDict_GetItemString(PyImport_GetModuleDict(), kRuntimeModule);
        PyObject *c = m && PyModule_Check(m) ? PyObject_GetAttrString(m, kRuntimePointer) : nullptr;
        void *p = c && PyCObject_Check(c) ? PyCObject_AsVoidPtr(c) : nullptr;
        Py_XDECREF(c);
        PyErr_Clear();
        g_head = static_cast<swig_module_record *>(p);
    }
    return g_head;
}

// Publishes record as the ring head through a new swig_runtime_data4.
void CreateRuntimeModule(swig_module_record *record) {
    static PyMethodDef no_methods[] = {{nullptr, nullptr, 0, nullptr}};
    PyObject *m = Py_InitModule4(kRuntimeModule, no_methods, nullptr, nullptr, kApiVersion);
    if (!m) return;
    PyObject *c = PyCObject_FromVoidPtr(record, Teardown);
    if (!c) return;
    if (PyModule_AddObject(m, kRuntimePointer, c) < 0) {
        Py_DECREF(c);
        return;
    }
    g_head = record;
}

void Link(swig_type_info *ty, swig_cast_entry *e) {
    e->prev = nullptr;
    e->next = ty->cast;
    if (ty->cast) ty->cast->prev = e;
    ty->cast = e;
}

// Fills the in-use array, sharing descriptors of the same mangled name with
// the other records of the ring.
void FillTypes(swig_module_record *record) {
    swig_module_record *others = record->next != record ? record->next : nullptr;
    for (size_t i = 0; i < record->size; ++i) {
        swig_type_info *own = record->type_initial[i];
        swig_type_info *use = own;
        if (others) {
            if (swig_type_info *found = FindTypeByMangledName(others, own->name)) {
                use = found;
                if (own->clientdata) use->clientdata = own->clientdata;
            }
        }
        for (swig_cast_entry *e = record->cast_initial[i]; e->type; ++e) {
            swig_type_info *src = others ? FindTypeByMangledName(others, e->type->name) : nullptr;
            if (src) {
                if (use != own && FindCast(src->name, use)) continue;  // already known
                e->type = src;
            }
            Link(use, e);
        }
        record->types[i] = use;
    }
    record->types[record->size] = nullptr;
}

void JoinRing(swig_module_record *record) {
    bool first = !record->next;
    if (first) record->next = record;
    swig_module_record *head = RingHead();
    if (!head) {
        CreateRuntimeModule(record);
    } else {
        swig_module_record *r = head;
        do {
            if (r == record) return;
            r = r->next;
        } while (r && r != head);
        record->next = head->next;
        head->next = record;
    }
    if (first) FillTypes(record);
}

void InstallPointerConstants(PyObject *dict, const swig_const_entry *constants) {
    for (const swig_const_entry *c = constants; c && c->type; ++c) {
        swig_type_info *ty = c->ptype ? *c->ptype : nullptr;
        PyObject *o;
        if (c->type == CONST_POINTER)
            o = WrapPointer(c->pvalue, ty, 0);
        else if (c->type == CONST_PACKED)
            o = c->pvalue ? NewSwigPacked(c->pvalue, static_cast<size_t>(c->lvalue), ty) : NoneResult();
        else
            continue;
        InstallConstant(dict, c->name, o);
    }
}

// Attaches data to ty and to the typedef-equivalent descriptors that have no
// class data yet, or still have ty's previous data (old).
void AttachClassData(swig_type_info *ty, swig_class_data *data, swig_class_data *old) {
    ty->clientdata = data;
    for (swig_cast_entry *e = ty->cast; e; e = e->next) {
        swig_type_info *alias = e->type;
        if (e->converter || !alias || alias == ty) continue;
        if (!alias->clientdata || (old && alias->clientdata == old)) AttachClassData(alias, data, old);
    }
}

void FreeClassData(swig_class_data *d) {
    Py_CLEAR(d->klass);
    Py_CLEAR(d->newraw);
    Py_CLEAR(d->newargs);
    Py_CLEAR(d->destroy);
    std::free(d);
}

// Descriptors the resolver has no class for (answered since it was set).
std::unordered_set<const swig_type_info *> &Asked() {
    static std::unordered_set<const swig_type_info *> asked;
    return asked;
}

// Asks the resolver about ty unless it answered before; false when it did.
// A descriptor is marked only once answered: another thread asking while
// the class is being made waits for it in the resolver.
bool Ask(swig_type_info *ty, bool quiet) {
    if (Asked().count(ty)) return false;
    PyObject *resolver = detail::g_resolver;
    Py_INCREF(resolver);  // it may set another
    PyObject *et, *ev, *etb;
    PyErr_Fetch(&et, &ev, &etb);
    PyObject *r = PyObject_CallFunction(resolver, const_cast<char *>("s"), ty->name);
    if (!r) {
        if (quiet)
            PyErr_Clear();
        else
            PyErr_WriteUnraisable(resolver);
    }
    Py_XDECREF(r);
    Py_DECREF(resolver);
    PyErr_Restore(et, ev, etb);
    if (!ty->clientdata) Asked().insert(ty);
    return true;
}

// _resolver(callable or None): sets the shadow module's resolver. The
// classes registered so far are asked for again, so a reloaded shadow
// module makes the ones scripts were using.
PyObject *SetResolver(PyObject *, PyObject *resolver) {
    if (resolver != Py_None && !PyCallable_Check(resolver)) {
        PyErr_SetString(PyExc_TypeError, "the resolver must be callable or None");
        return nullptr;
    }
    Py_XINCREF(resolver == Py_None ? nullptr : resolver);
    Py_XSETREF(detail::g_resolver, resolver == Py_None ? nullptr : resolver);
    Asked().clear();
    swig_module_record *own = OwnRecord();
    for (size_t i = 0; detail::g_resolver && own && own->types && i < own->size; ++i) {
        swig_type_info *ty = own->types[i];
        if (ty && ty->owndata && ty->clientdata) Ask(ty, false);
    }
    return NoneResult();
}

PyMethodDef g_resolver_def = {"_resolver", SetResolver, METH_O,
                              "_resolver(callable or None): how the runtime finds the class of a descriptor"};

}  // namespace

namespace detail {

PyObject *g_resolver = nullptr;

swig_class_data *ResolveClassData(swig_type_info *ty, bool quiet) {
    if (Ask(ty, quiet) && ty->clientdata) return static_cast<swig_class_data *>(ty->clientdata);
    // A typedef equivalent's class serves it too (registration attaches it).
    // The candidates are taken first: while the resolver runs, another
    // thread may reorder the cast list.
    std::vector<swig_type_info *> aliases;
    for (swig_cast_entry *e = ty->cast; e; e = e->next)
        if (!e->converter && e->type && e->type != ty) aliases.push_back(e->type);
    for (size_t i = 0; i < aliases.size() && !ty->clientdata && g_resolver; ++i)
        if (!aliases[i]->clientdata) Ask(aliases[i], quiet);
    return static_cast<swig_class_data *>(ty->clientdata);
}

}  // namespace detail

PyObject *InitModule(const char *name, PyMethodDef *methods, const unsigned short *order, swig_module_record *record,
                     swig_const_entry *constants) {
    static PyMethodDef no_methods[] = {{nullptr, nullptr, 0, nullptr}};
    PyObject *m = Py_InitModule4(name, no_methods, nullptr, nullptr, kApiVersion);
    if (!m) return nullptr;
    PyObject *dict = PyModule_GetDict(m);
    if (!detail::MakeFunctionsOnUse(m, methods, order, constants)) return nullptr;
    detail::SetOwnRecord(record);
    JoinRing(record);
    InstallPointerConstants(dict, constants);
    // The shadow module's classes define their methods through it.
    PyTypeObject *method = detail::MethodType();
    if (PyType_Ready(method) < 0) return nullptr;
    Py_INCREF(method);
    if (PyModule_AddObject(m, "_method", reinterpret_cast<PyObject *>(method)) < 0) return nullptr;
    // ... and derive from its root type.
    PyTypeObject *base = detail::BaseType();
    if (PyType_Ready(base) < 0) return nullptr;
    Py_INCREF(base);
    if (PyModule_AddObject(m, "_base", reinterpret_cast<PyObject *>(base)) < 0) return nullptr;
    // ... and makes its module of this type.
    PyTypeObject *lazy = detail::LazyModuleType();
    if (PyType_Ready(lazy) < 0) return nullptr;
    Py_INCREF(lazy);
    if (PyModule_AddObject(m, "_lazymodule", reinterpret_cast<PyObject *>(lazy)) < 0) return nullptr;
    // ... and tells the runtime how to find a class it has not made yet.
    PyObject *resolver = PyCFunction_NewEx(&g_resolver_def, nullptr, nullptr);
    if (!resolver || PyModule_AddObject(m, "_resolver", resolver) < 0) return nullptr;
    return dict;
}

swig_class_data *MakeClassData(PyObject *cls) {
    swig_class_data *d = static_cast<swig_class_data *>(std::calloc(1, sizeof(swig_class_data)));
    if (!d) return nullptr;
    Py_INCREF(cls);
    d->klass = cls;
    if (!PyClass_Check(cls)) {
        d->newraw = PyObject_GetAttrString(cls, "__new__");
        if (d->newraw) d->newargs = PyTuple_Pack(1, cls);
        if (!d->newargs) {
            PyErr_Clear();
            Py_CLEAR(d->newraw);
        }
    }
    if (!d->newargs) {
        Py_INCREF(cls);
        d->newargs = cls;
    }
    d->destroy = PyObject_GetAttrString(cls, "__swig_destroy__");
    if (PyErr_Occurred()) {
        PyErr_Clear();
        Py_CLEAR(d->destroy);
    }
    if (d->destroy) {
        int flags = PyCFunction_Check(d->destroy) ? PyCFunction_GET_FLAGS(d->destroy) : 0;
        d->delargs = (flags & METH_O) ? 0 : 1;
    }
    return d;
}

void RegisterClass(swig_type_info *ty, PyObject *cls) {
    swig_class_data *data = MakeClassData(cls);
    if (!data) return;
    // Registering again (a reloaded shadow module) replaces the class data
    // this descriptor made before; data it only shares with another
    // registered descriptor stays with that one.
    swig_class_data *old = ty->owndata ? static_cast<swig_class_data *>(ty->clientdata) : nullptr;
    AttachClassData(ty, data, old);
    ty->owndata = 1;
    if (old && old != data) FreeClassData(old);
}

PyObject *SwigRegister(PyObject *args, swig_type_info *ty) {
    PyObject *cls;
    if (!PyArg_ParseTuple(args, "O:swigregister", &cls)) return nullptr;
    RegisterClass(ty, cls);
    detail::BindMethods(cls);
    detail::UseQuickDealloc(cls);
    return NoneResult();
}

}  // namespace qr
