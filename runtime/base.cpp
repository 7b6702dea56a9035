// The root type of the shadow classes: an instance holds its "this" in a
// slot of its own instead of its __dict__, so the wrappers reach the wrapped
// pointer with one read, and a wrapped result is one allocation of the class
// with no dictionary until a script sets an attribute of its own.
//
// Scripts see "this" as before: read, assigned, deleted, copied with the
// copy module, found by the runtime's lookup through every path it takes
// (another module of the runtime family reads it as an attribute).
#include "qrinternal.h"

namespace qr {

namespace {

typedef detail::BaseObject Base;

Base *Self(PyObject *o) { return reinterpret_cast<Base *>(o); }

void base_dealloc(PyObject *self) {
    PyObject_GC_UnTrack(self);
    Py_CLEAR(Self(self)->this_);
    Py_TYPE(self)->tp_free(self);
}

int base_traverse(PyObject *self, visitproc visit, void *arg) {
    Py_VISIT(Self(self)->this_);
    return 0;
}

int base_clear(PyObject *self) {
    Py_CLEAR(Self(self)->this_);
    return 0;
}

// The message a missing instance attribute gives.
PyObject *NoThis(PyObject *self) {
    PyErr_Format(PyExc_AttributeError, "'%.50s' object has no attribute 'this'", Py_TYPE(self)->tp_name);
    return nullptr;
}

PyObject *this_get(PyObject *self, void *) {
    PyObject *t = detail::BaseThis(Self(self));
    if (!t) return PyErr_Occurred() ? nullptr : NoThis(self);
    Py_INCREF(t);
    return t;
}

int this_set(PyObject *self, PyObject *value, void *) {
    if (!value && !Self(self)->this_ && !Self(self)->later_ty) {
        NoThis(self);
        return -1;
    }
    Self(self)->later_ptr = nullptr;
    Self(self)->later_ty = nullptr;
    Py_XINCREF(value);
    Py_XSETREF(Self(self)->this_, value);
    return 0;
}

// For the copy and pickle modules: the instance's dictionary (or None) and
// the slot, the state form they restore with setattr.
PyObject *base_getstate(PyObject *self, PyObject *) {
    PyObject **dictptr = _PyObject_GetDictPtr(self);
    PyObject *dict = dictptr && *dictptr && PyDict_Size(*dictptr) ? *dictptr : Py_None;
    PyObject *t = detail::BaseThis(Self(self));
    if (!t && PyErr_Occurred()) return nullptr;
    PyObject *slots = t ? Py_BuildValue("{sO}", "this", t) : PyDict_New();
    if (!slots) return nullptr;
    PyObject *r = PyTuple_Pack(2, dict, slots);
    Py_DECREF(slots);
    return r;
}

// Every protocol reduces as protocol 2 does (class, state): the older
// protocols would otherwise try to pickle this type itself, by name.
PyObject *base_reduce_ex(PyObject *self, PyObject *) {
    return PyObject_CallMethod(reinterpret_cast<PyObject *>(&PyBaseObject_Type), const_cast<char *>("__reduce_ex__"),
                               const_cast<char *>("Oi"), self, 2);
}

PyMethodDef methods[] = {
    {"__getstate__", base_getstate, METH_NOARGS, "the instance dictionary and the wrapped object, for copying"},
    {"__reduce_ex__", base_reduce_ex, METH_VARARGS, "reduces as protocol 2 does, whatever the protocol"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {const_cast<char *>("this"), this_get, this_set, const_cast<char *>("the wrapped library object"), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject *MakeBaseType() {
    static PyTypeObject t;
    t.ob_refcnt = 1;
    t.ob_type = &PyType_Type;
    t.tp_name = "shadowobject";
    t.tp_basicsize = sizeof(Base);
    t.tp_dealloc = base_dealloc;
    t.tp_getattro = PyObject_GenericGetAttr;
    t.tp_setattro = PyObject_GenericSetAttr;
    // With the version tag the interpreter's attribute cache serves the
    // classes built on this type; a class whose bases lack it gets none.
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HAVE_VERSION_TAG;
    t.tp_doc = "root of the classes whose instances carry a library object in \"this\"";
    t.tp_traverse = base_traverse;
    t.tp_clear = base_clear;
    t.tp_methods = methods;
    t.tp_getset = getset;
    t.tp_alloc = PyType_GenericAlloc;
    t.tp_new = PyType_GenericNew;
    t.tp_free = PyObject_GC_Del;
    return &t;
}

}  // namespace

namespace detail {

PyTypeObject *BaseType() {
    static PyTypeObject *type = MakeBaseType();
    return type;
}

BaseMemo g_base_memo = {nullptr, 0};

PyObject *BaseThis(BaseObject *b) {
    if (!b->this_ && b->later_ty) {
        b->this_ = NewSwigObject(b->later_ptr, b->later_ty, 0);
        if (!b->this_) return nullptr;
        b->later_ptr = nullptr;
        b->later_ty = nullptr;
    }
    return b->this_;
}

bool DerivesFromBase(PyTypeObject *t) {
    if (!PyType_IsSubtype(t, BaseType())) return false;
    if (PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG)) g_base_memo = {t, t->tp_version_tag};
    return true;
}

}  // namespace detail
}  // namespace qr
