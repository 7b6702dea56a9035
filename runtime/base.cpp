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

// The interpreter's deallocator of classes made by a class statement, read
// off the first class registered (every such class has it).
destructor g_class_dealloc = nullptr;

void shadow_dealloc(PyObject *self);

// Whether the instances of t have the layout shadow_dealloc tears down: the
// root type's, plus the instance dictionary and weak-reference list that
// class statements add, and no slots of their own.
bool QuickDeallocFits(PyTypeObject *t) {
    if (!g_class_dealloc || !PyType_IsSubtype(t, detail::BaseType())) return false;
    for (PyTypeObject *b = t; b && b != detail::BaseType(); b = b->tp_base) {
        if (!(b->tp_flags & Py_TPFLAGS_HEAPTYPE) || Py_SIZE(b) != 0) return false;
        if (b->tp_dealloc != g_class_dealloc && b->tp_dealloc != shadow_dealloc) return false;
    }
    return true;
}

// Clears what a class statement adds to the root type's layout, and the
// wrapped object.
void ClearInstance(PyObject *self, PyTypeObject *type) {
    PyObject **dictptr = type->tp_dictoffset > 0
                             ? reinterpret_cast<PyObject **>(reinterpret_cast<char *>(self) + type->tp_dictoffset)
                             : _PyObject_GetDictPtr(self);
    if (dictptr && *dictptr) Py_CLEAR(*dictptr);
    Py_CLEAR(Self(self)->this_);
    Self(self)->later_ptr = nullptr;
    Self(self)->later_ty = nullptr;
    type->tp_free(self);
}

PyObject **WeakList(PyObject *self, PyTypeObject *type) {
    return type->tp_weaklistoffset > 0
               ? reinterpret_cast<PyObject **>(reinterpret_cast<char *>(self) + type->tp_weaklistoffset)
               : nullptr;
}

// The deallocator of registered shadow classes: what the interpreter's does
// for an instance of a class statement's class, with the layout known in
// advance instead of found by walking the bases at every release. A result
// of thousands of objects is freed at about the cost of freeing built-in
// ones. Also called as the base deallocator of a class derived in Python,
// after the interpreter's own has done that class's part (its slots, its
// finalizer, and the reference to the class it keeps).
void shadow_dealloc(PyObject *self) {
    PyTypeObject *type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    if (type->tp_dealloc != shadow_dealloc) {
        PyObject **weak = WeakList(self, type);
        if (weak && *weak) PyObject_ClearWeakRefs(self);
        ClearInstance(self, type);
        return;
    }
    Py_TRASHCAN_SAFE_BEGIN(self) PyObject **weak = WeakList(self, type);
    if (weak && *weak) PyObject_ClearWeakRefs(self);
    bool gone = true;
    if (type->tp_del) {
        // A __del__ given to the class after it was made.
        _PyObject_GC_TRACK(self);
        type->tp_del(self);
        gone = Py_REFCNT(self) == 0;
        if (gone) {
            _PyObject_GC_UNTRACK(self);
            // References made by the finalizer are cleared without callbacks:
            // they would see a half-torn object.
            while (weak && *weak) _PyWeakref_ClearRef(reinterpret_cast<PyWeakReference *>(*weak));
        }
    }
    if (gone) {
        type = Py_TYPE(self);  // the finalizer may have changed it
        ClearInstance(self, type);
        Py_DECREF(type);
    }
    Py_TRASHCAN_SAFE_END(self)
}

// "__class__": as object's, except that the interpreter refuses to change
// between classes with different deallocators, so a class derived in Python
// gets the registered classes' one first when its layout allows it.
PyObject *class_get(PyObject *self, void *) {
    PyObject *t = reinterpret_cast<PyObject *>(Py_TYPE(self));
    Py_INCREF(t);
    return t;
}

int class_set(PyObject *self, PyObject *value, void *) {
    if (value && PyType_Check(value)) {
        PyTypeObject *to = reinterpret_cast<PyTypeObject *>(value), *from = Py_TYPE(self);
        if ((to->tp_dealloc == shadow_dealloc) != (from->tp_dealloc == shadow_dealloc) && QuickDeallocFits(to) &&
            QuickDeallocFits(from)) {
            to->tp_dealloc = shadow_dealloc;
            from->tp_dealloc = shadow_dealloc;
        }
    }
    static PyObject *object_class = nullptr;
    if (!object_class) {
        object_class = PyDict_GetItemString(PyBaseObject_Type.tp_dict, "__class__");
        if (!object_class || !Py_TYPE(object_class)->tp_descr_set) {
            object_class = nullptr;
            PyErr_SetString(PyExc_SystemError, "object has no __class__ descriptor");
            return -1;
        }
        Py_INCREF(object_class);
    }
    return Py_TYPE(object_class)->tp_descr_set(object_class, self, value);
}

PyMethodDef methods[] = {
    {"__getstate__", base_getstate, METH_NOARGS, "the instance dictionary and the wrapped object, for copying"},
    {"__reduce_ex__", base_reduce_ex, METH_VARARGS, "reduces as protocol 2 does, whatever the protocol"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef getset[] = {
    {const_cast<char *>("this"), this_get, this_set, const_cast<char *>("the wrapped library object"), nullptr},
    {const_cast<char *>("__class__"), class_get, class_set, const_cast<char *>("the instance's class"), nullptr},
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

void UseQuickDealloc(PyObject *cls) {
    if (!PyType_Check(cls)) return;
    PyTypeObject *t = reinterpret_cast<PyTypeObject *>(cls);
    // A class statement's class (its metatype derives from type) that has
    // not been given ours yet carries the interpreter's deallocator.
    if (!g_class_dealloc && (t->tp_flags & Py_TPFLAGS_HEAPTYPE) && PyType_IsSubtype(Py_TYPE(cls), &PyType_Type) &&
        t->tp_dealloc != shadow_dealloc)
        g_class_dealloc = t->tp_dealloc;
    if (QuickDeallocFits(t)) t->tp_dealloc = shadow_dealloc;
}

bool DerivesFromBase(PyTypeObject *t) {
    if (!PyType_IsSubtype(t, BaseType())) return false;
    if (PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG)) g_base_memo = {t, t->tp_version_tag};
    return true;
}

}  // namespace detail
}  // namespace qr
