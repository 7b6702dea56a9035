// The method descriptor of the shadow classes: a class attribute holding a
// wrapper function, which binds the function to the instance it is read
// from. It gives exactly what an unbound method of the class gives (a bound
// method through an instance, an unbound method through a class), but
// decides whether the reading class derives from the defining class
// without the interpreter's generic subclass test, which looks up and calls
// the metaclass's __subclasscheck__ on every attribute read.
#include "qrinternal.h"

#include <structmember.h>

namespace qr {

namespace {

struct Method {
    PyObject_HEAD PyObject *func;  // the wrapper function
    PyObject *cls;                 // the defining class; null until the class is registered
};

Method *Self(PyObject *o) { return reinterpret_cast<Method *>(o); }

// PyObject_IsSubclass(derived, cls), without the call through the metaclass
// when that is the plain type, whose __subclasscheck__ is the subtype test.
int IsSubclass(PyObject *derived, PyObject *cls) {
    if (derived == cls) return 1;
    if (Py_TYPE(cls) == &PyType_Type && PyType_Check(derived))
        return PyType_IsSubtype(reinterpret_cast<PyTypeObject *>(derived), reinterpret_cast<PyTypeObject *>(cls));
    return PyObject_IsSubclass(derived, cls);
}

// What reading an unbound method of the defining class gives: bound to obj
// when the reading class derives from the defining class, the unbound method
// of the defining class otherwise.
PyObject *method_get(PyObject *self, PyObject *obj, PyObject *type) {
    Method *m = Self(self);
    if (m->cls && type) {
        int ok = IsSubclass(type, m->cls);
        if (ok < 0) return nullptr;
        if (!ok) return PyMethod_New(m->func, nullptr, m->cls);
    }
    return PyMethod_New(m->func, obj, type);
}

// Called as it stands (read from the class's __dict__): the unbound method's
// call, with its check of the first argument.
PyObject *method_call(PyObject *self, PyObject *args, PyObject *kw) {
    Method *m = Self(self);
    if (!m->cls) return PyObject_Call(m->func, args, kw);
    PyObject *unbound = PyMethod_New(m->func, nullptr, m->cls);
    if (!unbound) return nullptr;
    PyObject *r = PyObject_Call(unbound, args, kw);
    Py_DECREF(unbound);
    return r;
}

PyObject *method_new(PyTypeObject *type, PyObject *args, PyObject *kw) {
    PyObject *func;
    if (kw && PyDict_Size(kw)) {
        PyErr_SetString(PyExc_TypeError, "shadowmethod() takes no keyword arguments");
        return nullptr;
    }
    if (!PyArg_ParseTuple(args, "O:shadowmethod", &func)) return nullptr;
    if (!PyCallable_Check(func)) {
        PyErr_SetString(PyExc_TypeError, "shadowmethod: the function must be callable");
        return nullptr;
    }
    PyObject *o = type->tp_alloc(type, 0);
    if (!o) return nullptr;
    Py_INCREF(func);
    Self(o)->func = func;
    Self(o)->cls = nullptr;
    return o;
}

void method_dealloc(PyObject *self) {
    PyObject_GC_UnTrack(self);
    Py_CLEAR(Self(self)->func);
    Py_CLEAR(Self(self)->cls);
    Py_TYPE(self)->tp_free(self);
}

int method_traverse(PyObject *self, visitproc visit, void *arg) {
    Py_VISIT(Self(self)->func);
    Py_VISIT(Self(self)->cls);
    return 0;
}

int method_clear(PyObject *self) {
    Py_CLEAR(Self(self)->func);
    Py_CLEAR(Self(self)->cls);
    return 0;
}

PyObject *method_doc(PyObject *self, void *) { return PyObject_GetAttrString(Self(self)->func, "__doc__"); }
PyObject *method_name(PyObject *self, void *) { return PyObject_GetAttrString(Self(self)->func, "__name__"); }

PyObject *method_repr(PyObject *self) {
    PyObject *name = PyObject_GetAttrString(Self(self)->func, "__name__");
    if (!name) return nullptr;
    PyObject *r = PyString_Check(name) ? PyString_FromFormat("<method %s>", PyString_AS_STRING(name))
                                       : PyObject_Repr(Self(self)->func);
    Py_DECREF(name);
    return r;
}

PyMemberDef members[] = {
    {const_cast<char *>("im_func"), T_OBJECT, offsetof(Method, func), READONLY, nullptr},
    {const_cast<char *>("__func__"), T_OBJECT, offsetof(Method, func), READONLY, nullptr},
    {const_cast<char *>("im_class"), T_OBJECT, offsetof(Method, cls), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

PyGetSetDef getset[] = {
    {const_cast<char *>("__doc__"), method_doc, nullptr, nullptr, nullptr},
    {const_cast<char *>("__name__"), method_name, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject *MakeMethodType() {
    static PyTypeObject t;
    t.ob_refcnt = 1;
    t.ob_type = &PyType_Type;
    t.tp_name = "shadowmethod";
    t.tp_basicsize = sizeof(Method);
    t.tp_dealloc = method_dealloc;
    t.tp_repr = method_repr;
    t.tp_call = method_call;
    t.tp_getattro = PyObject_GenericGetAttr;
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
    t.tp_doc = "shadowmethod(function): the function as a method of the class it is assigned in";
    t.tp_traverse = method_traverse;
    t.tp_clear = method_clear;
    t.tp_members = members;
    t.tp_getset = getset;
    t.tp_descr_get = method_get;
    t.tp_new = method_new;
    t.tp_alloc = PyType_GenericAlloc;
    t.tp_free = PyObject_GC_Del;
    return &t;
}

}  // namespace

namespace detail {

PyTypeObject *MethodType() {
    static PyTypeObject *type = MakeMethodType();
    return type;
}

void BindMethods(PyObject *cls) {
    if (!PyType_Check(cls)) return;
    PyObject *dict = reinterpret_cast<PyTypeObject *>(cls)->tp_dict;
    PyObject *key, *value;
    Py_ssize_t pos = 0;
    while (dict && PyDict_Next(dict, &pos, &key, &value)) {
        if (Py_TYPE(value) != MethodType() || Self(value)->cls) continue;
        Py_INCREF(cls);
        Self(value)->cls = cls;
    }
}

}  // namespace detail
}  // namespace qr
