// The extension module's functions, made when a script first names one.
//
// Making every function object of a large module at import, with its name
// string and the dictionary entry holding it (and the copy of that
// dictionary the interpreter keeps of an extension module), was most of the
// cost of importing it. The module's class (the runtime's lazymodule, which
// the shadow module's class derives from too) looks a missing attribute up
// in the method table instead (by binary search over an order of the table
// by name) and makes that function then. Reading the module's __dict__ (vars(),
// dir(), "from module import *", help()) makes the ones left first. A
// function a script deleted or replaced stays as the script left it.
//
// The interpreter answers an import of an extension module that is no
// longer in sys.modules with a new module holding a copy of the dictionary
// the module had at import, which would lack the functions made since; a
// finder on sys.meta_path gives the module itself back instead.
#include "qrinternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qr {

namespace {

const char kPtrMarker[] = "swig_ptr: ";
enum { CONST_POINTER = 4 };

// A module's method table and what has been made of it. It is also the
// finder on sys.meta_path that gives the module back.
struct Functions {
    PyObject_HEAD PyObject *module;  // strong: the module outlives its scripts
    PyObject *name;                  // the module's name in sys.modules
    PyMethodDef *methods;
    const unsigned short *order;  // indices into methods, by name
    unsigned short *own_order;    // the order made here when none was given
    size_t count;
    const swig_const_entry *constants;
    unsigned char *made;  // made[i]: methods[i] was made, or a script took the name
    bool all;             // every function made
};

std::vector<Functions *> &Tables() {
    static std::vector<Functions *> tables;
    return tables;
}

Functions *TableOf(PyObject *module) {
    for (Functions *t : Tables())
        if (t->module == module) return t;
    return nullptr;
}

// The index into methods of the function called name, or -1.
long Find(const Functions *t, PyObject *name) {
    if (!t || !PyString_Check(name)) return -1;
    const char *text = PyString_AS_STRING(name);
    if (std::strlen(text) != static_cast<size_t>(PyString_GET_SIZE(name))) return -1;
    size_t lo = 0, hi = t->count;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = std::strcmp(t->methods[t->order[mid]].ml_name, text);
        if (c == 0) return t->order[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

// A docstring naming a pointer constant ("swig_ptr: NAME") gets the
// constant's packed text, which is only known once the module is loaded.
void PatchDoc(PyMethodDef *md, const swig_const_entry *constants) {
    const char *at = md->ml_doc ? std::strstr(md->ml_doc, kPtrMarker) : nullptr;
    if (!at) return;
    const char *rest = at + sizeof kPtrMarker - 1;
    const swig_const_entry *row = constants;
    while (row && row->type && !(row->name && std::strncmp(row->name, rest, std::strlen(row->name)) == 0)) ++row;
    if (!row || row->type != CONST_POINTER || !row->pvalue || !row->ptype || !*row->ptype) return;
    char packed[1024];
    if (!PackedText(packed, sizeof packed, &row->pvalue, sizeof row->pvalue, (*row->ptype)->name)) return;
    size_t keep = static_cast<size_t>(rest - md->ml_doc);
    char *doc = static_cast<char *>(std::malloc(keep + std::strlen(packed) + 1));
    if (!doc) return;
    std::memcpy(doc, md->ml_doc, keep);
    std::strcpy(doc + keep, packed);
    md->ml_doc = doc;
}

// The module's function methods[i], made now and entered under key (new
// reference).
PyObject *Make(Functions *t, long i, PyObject *key) {
    PyObject *dict = PyModule_GetDict(t->module);
    PyMethodDef *md = &t->methods[i];
    if (md->ml_doc && !t->made[i]) PatchDoc(md, t->constants);
    PyObject *f = PyCFunction_NewEx(md, nullptr, t->name);
    if (!f) return nullptr;
    // Allocating may have run a finalizer that named the function first.
    if (PyObject *there = PyDict_GetItem(dict, key)) {
        Py_INCREF(there);
        Py_DECREF(f);
        t->made[i] = 1;
        return there;
    }
    if (PyDict_SetItem(dict, key, f) < 0) {
        Py_DECREF(f);
        return nullptr;
    }
    t->made[i] = 1;
    return f;
}

// Pauses the cyclic collector while it lives, unless it was off already:
// making thousands of functions would otherwise have it walk the growing
// module dictionary every few hundred of them.
class CollectorPause {
public:
    CollectorPause() : paused_(Toggle("isenabled") == 1 && Toggle("disable") == 0) {}
    ~CollectorPause() {
        if (!paused_) return;
        PyObject *et, *ev, *etb;  // keeps an exception raised meanwhile
        PyErr_Fetch(&et, &ev, &etb);
        Toggle("enable");
        PyErr_Restore(et, ev, etb);
    }
    CollectorPause(const CollectorPause &) = delete;
    CollectorPause &operator=(const CollectorPause &) = delete;

private:
    // gc.<what>(): 1 for a true result, 0 for a false one, -1 on failure.
    static int Toggle(const char *what) {
        PyObject *gc = PyImport_ImportModule("gc");
        PyObject *r = gc ? PyObject_CallMethod(gc, const_cast<char *>(what), nullptr) : nullptr;
        int v = r ? PyObject_IsTrue(r) : -1;
        Py_XDECREF(r);
        Py_XDECREF(gc);
        if (v < 0) PyErr_Clear();
        return v;
    }
    bool paused_;
};

bool MakeAll(Functions *t) {
    if (t->all) return true;
    CollectorPause pause;
    for (size_t i = 0; i < t->count; ++i) {
        if (t->made[i]) continue;
        PyObject *key = PyString_FromString(t->methods[i].ml_name);
        PyObject *f = key ? Make(t, static_cast<long>(i), key) : nullptr;
        Py_XDECREF(key);
        if (!f) return false;
        Py_DECREF(f);
    }
    t->all = true;
    return true;
}

// ---- The module type -------------------------------------------------------
//
// One type for the modules that make names on first use: the extension
// module's functions, from its method table, and the classes of a shadow
// module whose class derives from it, through that class's
// "_attribute"(module, name). Every other lookup is the module type's own
// (a __getattr__ written in Python would make every attribute read of the
// module go through the class).

// The AttributeError of a plain module.
PyObject *NoAttribute(PyObject *name) {
    if (PyString_Check(name)) {
        PyErr_Clear();
        PyErr_Format(PyExc_AttributeError, "'module' object has no attribute '%.400s'", PyString_AS_STRING(name));
    }
    return nullptr;
}

PyObject *module_getattro(PyObject *self, PyObject *name) {
    PyObject *r = PyObject_GenericGetAttr(self, name);
    if (r || !PyErr_ExceptionMatches(PyExc_AttributeError)) return r;
    if (Functions *t = TableOf(self)) {
        long i = Find(t, name);
        if (i < 0 || t->made[i]) return NoAttribute(name);
        PyErr_Clear();
        return Make(t, i, name);
    }
    static PyObject *key = PyString_InternFromString("_attribute");
    PyObject *hook = key ? _PyType_Lookup(Py_TYPE(self), key) : nullptr;
    if (!hook) return NoAttribute(name);
    PyErr_Clear();
    return PyObject_CallFunctionObjArgs(hook, self, name, nullptr);
}

// A name a script sets or deletes is the script's from then on; deleting a
// function not made yet succeeds as if it had been.
int module_setattro(PyObject *self, PyObject *name, PyObject *value) {
    Functions *t = TableOf(self);
    long i = Find(t, name);
    if (i >= 0 && !t->made[i]) {
        t->made[i] = 1;
        if (!value && !PyDict_GetItem(PyModule_GetDict(self), name)) return 0;
    }
    return PyObject_GenericSetAttr(self, name, value);
}

PyObject *module_dict(PyObject *self, void *) {
    Functions *t = TableOf(self);
    if (t && !MakeAll(t)) return nullptr;
    PyObject *d = PyModule_GetDict(self);
    Py_XINCREF(d);
    return d;
}

PyGetSetDef module_getset[] = {
    {const_cast<char *>("__dict__"), module_dict, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- The finder on sys.meta_path -------------------------------------------

Functions *Self(PyObject *o) { return reinterpret_cast<Functions *>(o); }

// find_module(fullname, path=None): itself for the module's name while
// sys.modules has no entry of it, None otherwise.
PyObject *finder_find(PyObject *self, PyObject *args) {
    PyObject *fullname, *path = Py_None;
    if (!PyArg_ParseTuple(args, "O|O:find_module", &fullname, &path)) return nullptr;
    Functions *t = Self(self);
    int same = PyString_Check(fullname) ? _PyString_Eq(fullname, t->name) : 0;
    PyObject *r = same && !PyDict_GetItem(PyImport_GetModuleDict(), fullname) ? self : Py_None;
    Py_INCREF(r);
    return r;
}

// load_module(fullname): enters the module in sys.modules again.
PyObject *finder_load(PyObject *self, PyObject *args) {
    PyObject *fullname;
    if (!PyArg_ParseTuple(args, "S:load_module", &fullname)) return nullptr;
    Functions *t = Self(self);
    if (!_PyString_Eq(fullname, t->name)) {
        PyErr_Format(PyExc_ImportError, "this loader loads %.200s only", PyString_AS_STRING(t->name));
        return nullptr;
    }
    if (PyDict_SetItem(PyImport_GetModuleDict(), fullname, t->module) < 0) return nullptr;
    Py_INCREF(t->module);
    return t->module;
}

void finder_dealloc(PyObject *self) {
    Functions *t = Self(self);
    Py_XDECREF(t->module);
    Py_XDECREF(t->name);
    std::free(t->made);
    std::free(t->own_order);
    PyObject_Del(self);
}

PyObject *finder_repr(PyObject *self) {
    return PyString_FromFormat("<loader of module '%s'>", PyString_AS_STRING(Self(self)->name));
}

PyMethodDef finder_methods[] = {
    {"find_module", finder_find, METH_VARARGS, "find_module(fullname, path=None)"},
    {"load_module", finder_load, METH_VARARGS, "load_module(fullname)"},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject *FinderType() {
    static PyTypeObject t;
    if (!t.tp_name) {
        t.ob_refcnt = 1;
        t.ob_type = &PyType_Type;
        t.tp_name = "moduleloader";
        t.tp_basicsize = sizeof(Functions);
        t.tp_dealloc = finder_dealloc;
        t.tp_repr = finder_repr;
        t.tp_flags = Py_TPFLAGS_DEFAULT;
        t.tp_methods = finder_methods;
        t.tp_doc = "gives an extension module back when it is imported again";
    }
    return &t;
}

}  // namespace

namespace detail {

PyTypeObject *LazyModuleType() {
    static PyTypeObject t;
    if (!t.tp_name) {
        t.ob_refcnt = 1;
        t.ob_type = &PyType_Type;
        t.tp_name = "lazymodule";
        t.tp_base = &PyModule_Type;
        t.tp_getattro = module_getattro;
        t.tp_setattro = module_setattro;
        t.tp_getset = module_getset;
        // The version tag lets the interpreter's attribute cache serve it;
        // readying copies the collector flag with the module type's
        // traversal (naming the flag here would leave the type without one).
        t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_VERSION_TAG;
        t.tp_doc =
            "a module whose missing attributes are made on first use: the functions of its method "
            "table, or what its class's \"_attribute\"(module, name) gives";
    }
    return &t;
}

bool MakeFunctionsOnUse(PyObject *module, PyMethodDef *methods, const unsigned short *order,
                        const swig_const_entry *constants) {
    PyTypeObject *mtype = LazyModuleType(), *ftype = FinderType();
    if (PyType_Ready(mtype) < 0 || PyType_Ready(ftype) < 0) return false;
    PyObject *name = PyDict_GetItemString(PyModule_GetDict(module), "__name__");
    if (!name || !PyString_Check(name)) {
        PyErr_SetString(PyExc_SystemError, "the module has no name");
        return false;
    }
    // Initialised again (the C++ tests do): the table is the one given now,
    // and what was made stays in the module.
    Functions *t = TableOf(module);
    bool fresh = !t;
    if (fresh) {
        t = PyObject_New(Functions, ftype);
        if (!t) return false;
        Py_INCREF(module);
        Py_INCREF(name);
        t->module = module;
        t->name = name;
        t->made = nullptr;
        t->own_order = nullptr;
    }
    std::free(t->made);
    std::free(t->own_order);
    t->own_order = nullptr;
    t->methods = methods;
    t->constants = constants;
    t->all = false;
    t->count = 0;
    while (methods && methods[t->count].ml_name) ++t->count;
    t->made = static_cast<unsigned char *>(std::calloc(t->count + 1, 1));
    if (!order && t->made && t->count <= 0xffff) {
        t->own_order = static_cast<unsigned short *>(std::malloc((t->count + 1) * sizeof(unsigned short)));
        if (t->own_order) {
            for (size_t i = 0; i < t->count; ++i) t->own_order[i] = static_cast<unsigned short>(i);
            std::sort(t->own_order, t->own_order + t->count, [methods](unsigned short a, unsigned short b) {
                return std::strcmp(methods[a].ml_name, methods[b].ml_name) < 0;
            });
        }
        order = t->own_order;
    }
    t->order = order;
    if (!t->made || !order || t->count > 0xffff) {
        t->count = 0;  // nothing to look up
        if (fresh) Py_DECREF(t);
        PyErr_SetString(PyExc_MemoryError, "no room for the module's function table");
        return false;
    }
    if (!fresh) return true;
    Tables().push_back(t);
    // The module's class becomes the one that makes functions; the layout is
    // the module's own.
    Py_TYPE(module) = mtype;
    PyObject *finders = PySys_GetObject(const_cast<char *>("meta_path"));
    if (finders && PyList_Check(finders) && PyList_Append(finders, reinterpret_cast<PyObject *>(t)) < 0) return false;
    return true;
}

}  // namespace detail
}  // namespace qr
