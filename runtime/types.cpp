// Descriptor lookup over the ring of module records, cast lists, and the two
// boundary crossings: Python object -> library pointer and back.
#include "qrinternal.h"

#include <cstring>

namespace qr {

namespace {

swig_module_record *g_own = nullptr;
PyObject *g_this = nullptr;

swig_type_info *SearchRecord(const swig_module_record *r, const char *name) {
    if (!r->types || r->size == 0) return nullptr;
    size_t lo = 0, hi = r->size - 1;
    while (lo <= hi) {
        size_t mid = (lo + hi) / 2;
        swig_type_info *t = r->types[mid];
        if (!t || !t->name) return nullptr;
        int c = std::strcmp(name, t->name);
        if (c == 0) return t;
        if (c < 0) {
            if (mid == 0) return nullptr;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return nullptr;
}

// Equality of [a, ae) and [b, be) ignoring blanks.
bool SameIgnoringBlanks(const char *a, const char *ae, const char *b, const char *be) {
    for (;;) {
        while (a != ae && *a == ' ') ++a;
        while (b != be && *b == ' ') ++b;
        if (a == ae || b == be) break;
        if (*a++ != *b++) return false;
    }
    return (ae - a) == (be - b);
}

bool MatchesNameList(const char *list, const char *name) {
    const char *ne = name + std::strlen(name);
    for (const char *p = list;;) {
        const char *e = std::strchr(p, '|');
        if (!e) e = p + std::strlen(p);
        if (SameIgnoringBlanks(p, e, name, ne)) return true;
        if (!*e) return false;
        p = e + 1;
    }
}

PySwigObject *NextView(PySwigObject *s) {
    PyObject *n = s->next;
    return n && IsSwigObject(n) ? reinterpret_cast<PySwigObject *>(n) : nullptr;
}

bool IsDead(const PySwigObject *s) { return detail::IsFamilyObject(s) && s->dead; }

// This runtime's own wrapped-pointer type, fetched once (the type is a plain
// static structure, so fetching it needs no interpreter).
PyTypeObject *const g_own_type = PySwigObject_Type();

// The lookup of GetThisObject for the objects nearly every call passes: one
// of our own wrapped-pointer objects, or an instance of a shadow class whose
// slot (or __dict__) holds one as "this". Null means "use the general lookup", not "no
// pointer". Objects the general lookup treats specially (old-style
// instances, proxies, other runtime families' objects, which are recognised
// by their type's name) always take the general lookup, so both agree.
inline PySwigObject *QuickThis(PyObject *obj) {
    PyTypeObject *t = Py_TYPE(obj);
    if (t == g_own_type) return reinterpret_cast<PySwigObject *>(obj);
    if (detail::BaseObject *b = detail::AsBase(obj)) {
        PyObject *found = b->this_;
        if (found && Py_TYPE(found) == g_own_type) return reinterpret_cast<PySwigObject *>(found);
    }
    if (t->tp_dictoffset <= 0 || !(t->tp_flags & Py_TPFLAGS_HEAPTYPE) ||
        (t->tp_name[0] == 'P' && std::strcmp(t->tp_name, "PySwigObject") == 0))
        return nullptr;
    PyObject *dict = *reinterpret_cast<PyObject **>(reinterpret_cast<char *>(obj) + t->tp_dictoffset);
    if (!dict) return nullptr;
    PyObject *found = PyDict_GetItem(dict, detail::ThisKey());
    return found && Py_TYPE(found) == g_own_type ? reinterpret_cast<PySwigObject *>(found) : nullptr;
}

// Whether type->tp_new may be called for cls directly: the checks that
// type.__new__(cls) makes before it allocates. A class registered with a
// borrowed __new__ such as dict.__new__ would otherwise get an object laid
// out as another type.
bool SafeBuiltinNew(PyTypeObject *type, PyTypeObject *cls) {
    if (!type->tp_new || !PyType_IsSubtype(cls, type)) return false;
    PyTypeObject *base = cls;
    while (base && (base->tp_flags & Py_TPFLAGS_HEAPTYPE)) base = base->tp_base;
    return !base || base->tp_new == type->tp_new;
}

// The decision NewShadow made last: for the class data `data` with the
// __new__ `newraw`, whether the built-in allocation slot `tp_new` may be
// called for `cls` directly. Valid while cls keeps the version tag it had
// (the interpreter changes the tag when the class or one of its bases
// changes), so a run of results of one class decides once.
struct ShadowDecision {
    swig_class_data *data;
    PyObject *newraw;
    PyTypeObject *cls;
    unsigned int tag;
    newfunc tp_new;
    bool base;  // cls derives from the root type: "this" goes into the slot
};
ShadowDecision g_last_shadow = {nullptr, nullptr, nullptr, 0, nullptr, false};

bool HasVersionTag(PyTypeObject *t) {
    return PyType_HasFeature(t, Py_TPFLAGS_HAVE_VERSION_TAG) && PyType_HasFeature(t, Py_TPFLAGS_VALID_VERSION_TAG);
}

// The built-in allocation slot to call for the registered class, or null
// when the class's __new__ has to be called. *base_out: whether the class
// derives from the root type.
newfunc BuiltinNew(swig_class_data *data, PyTypeObject **cls_out, bool *base_out) {
    ShadowDecision &last = g_last_shadow;
    // The class is compared before it is read: data holds it, so it is alive.
    if (last.data == data && last.newraw == data->newraw && last.cls && PyTuple_Check(data->newargs) &&
        PyTuple_GET_SIZE(data->newargs) == 1 &&
        PyTuple_GET_ITEM(data->newargs, 0) == reinterpret_cast<PyObject *>(last.cls) && HasVersionTag(last.cls) &&
        last.cls->tp_version_tag == last.tag) {
        *cls_out = last.cls;
        *base_out = last.base;
        return last.tp_new;
    }
    PyObject *self = PyCFunction_Check(data->newraw) ? PyCFunction_GET_SELF(data->newraw) : nullptr;
    if (!(self && PyType_Check(self) && PyTuple_Check(data->newargs) && PyTuple_GET_SIZE(data->newargs) == 1 &&
          PyType_Check(PyTuple_GET_ITEM(data->newargs, 0)) &&
          SafeBuiltinNew(reinterpret_cast<PyTypeObject *>(self),
                         reinterpret_cast<PyTypeObject *>(PyTuple_GET_ITEM(data->newargs, 0)))))
        return nullptr;
    PyTypeObject *cls = reinterpret_cast<PyTypeObject *>(PyTuple_GET_ITEM(data->newargs, 0));
    newfunc fn = reinterpret_cast<PyTypeObject *>(self)->tp_new;
    bool base = PyType_IsSubtype(cls, detail::BaseType());
    if (HasVersionTag(cls)) last = {data, data->newraw, cls, cls->tp_version_tag, fn, base};
    *cls_out = cls;
    *base_out = base;
    return fn;
}

// A shadow instance of the registered class holding robj as "this", or null.
PyObject *NewShadow(swig_class_data *data, PyObject *robj) {
    PyObject *inst = nullptr;
    if (data->newraw) {
        PyTypeObject *cls = nullptr;
        bool base = false;
        if (newfunc fn = BuiltinNew(data, &cls, &base)) {
            // The class keeps a built-in __new__: call the defining type's
            // allocation slot directly, as __new__(cls) would, without a
            // Python-level call per wrapped result.
            static PyObject *empty = PyTuple_New(0);
            inst = empty ? fn(cls, empty, nullptr) : nullptr;
            if (inst && base && Py_TYPE(inst) == cls) {
                // A fresh instance of the root type: its slot is empty.
                Py_INCREF(robj);
                Py_XSETREF(reinterpret_cast<detail::BaseObject *>(inst)->this_, robj);
                return inst;
            }
        } else {
            // The class's __new__ may register the class again, freeing data
            // and what it holds: keep both alive for the call.
            PyObject *newraw = data->newraw, *newargs = data->newargs;
            Py_INCREF(newraw);
            Py_INCREF(newargs);
            inst = PyObject_Call(newraw, newargs, nullptr);
            Py_DECREF(newraw);
            Py_DECREF(newargs);
        }
        if (inst) {
            PyObject **dictptr = nullptr;
            if (detail::BaseObject *b = detail::AsBase(inst)) {
                Py_INCREF(robj);
                Py_XSETREF(b->this_, robj);
                b->later_ptr = nullptr;
                b->later_ty = nullptr;
            } else if ((dictptr = _PyObject_GetDictPtr(inst))) {
                if (!*dictptr) *dictptr = PyDict_New();
                if (!*dictptr || PyDict_SetItem(*dictptr, detail::ThisKey(), robj) < 0) Py_CLEAR(inst);
            }
        }
    } else if (data->newargs && PyClass_Check(data->newargs)) {
        PyObject *dict = PyDict_New();
        if (dict && PyDict_SetItem(dict, detail::ThisKey(), robj) == 0) inst = PyInstance_NewRaw(data->newargs, dict);
        Py_XDECREF(dict);
    }
    return inst;
}

// "this" read as an attribute, borrowed, or null (no exception).
PyObject *ThisAttribute(PyObject *obj, PyObject *key) {
    PyObject *found = PyObject_GetAttr(obj, key);
    if (!found) {
        PyErr_Clear();
        return nullptr;
    }
    // Made by the lookup itself (a property computing it): nothing would keep
    // it, or the library object it may own, alive for the call, so the object
    // does not count as wrapped.
    bool kept = Py_REFCNT(found) > 1;
    Py_DECREF(found);
    return kept ? found : nullptr;
}

// Whether t inherits "this" as a slot descriptor of a type built in C: the
// root type of the shadow classes of a module of the runtime family.
bool HasThisDescriptor(PyTypeObject *t) {
    PyObject *d = _PyType_Lookup(t, detail::ThisKey());
    return d && Py_TYPE(d) == &PyGetSetDescr_Type;
}

// A borrowed result as a fresh instance of a registered class built on the
// root type, its "this" deferred; null (no exception) when the class is not
// such a class or cannot be made that way, so the caller makes it as usual.
PyObject *NewBorrowedShadow(swig_class_data *data, void *p, swig_type_info *ty) {
    if (!data->newraw) return nullptr;
    PyTypeObject *cls = nullptr;
    bool base = false;
    newfunc fn = BuiltinNew(data, &cls, &base);
    static PyObject *empty = PyTuple_New(0);
    if (!fn || !base || !empty) return nullptr;
    PyObject *inst = fn(cls, empty, nullptr);
    if (!inst) {
        PyErr_Clear();
        return nullptr;
    }
    if (Py_TYPE(inst) != cls) {
        Py_DECREF(inst);
        return nullptr;
    }
    detail::BaseObject *b = reinterpret_cast<detail::BaseObject *>(inst);
    b->later_ptr = p;
    b->later_ty = ty;
    return inst;
}

}  // namespace

namespace detail {

PyObject *ThisKey() {
    if (!g_this) g_this = PyString_InternFromString("this");
    return g_this;
}

void ReleaseThisKey() { Py_CLEAR(g_this); }

void SetOwnRecord(swig_module_record *r) { g_own = r; }

}  // namespace detail

swig_module_record *OwnRecord() { return g_own; }

swig_type_info *FindTypeByMangledName(swig_module_record *start, const char *name) {
    if (!start || !name) return nullptr;
    swig_module_record *stop = g_own ? g_own : start;
    swig_module_record *r = start;
    do {
        if (swig_type_info *t = SearchRecord(r, name)) return t;
        r = r->next;
    } while (r && r != stop);
    return nullptr;
}

swig_type_info *FindTypeByName(const char *name) {
    swig_module_record *own = g_own;
    if (!own || !name) return nullptr;
    if (swig_type_info *t = FindTypeByMangledName(own, name)) return t;
    swig_module_record *r = own;
    do {
        for (size_t i = 0; r->types && i < r->size; ++i) {
            swig_type_info *t = r->types[i];
            if (t && t->str && MatchesNameList(t->str, name)) return t;
        }
        r = r->next;
    } while (r && r != own);
    return nullptr;
}

swig_cast_entry *FindCast(const char *source_mangled, swig_type_info *target) {
    if (!target || !source_mangled) return nullptr;
    for (swig_cast_entry *e = target->cast; e; e = e->next) {
        if (!e->type || std::strcmp(e->type->name, source_mangled) != 0) continue;
        if (e != target->cast) {
            e->prev->next = e->next;
            if (e->next) e->next->prev = e->prev;
            e->prev = nullptr;
            e->next = target->cast;
            target->cast->prev = e;
            target->cast = e;
        }
        return e;
    }
    return nullptr;
}

void *CastPointer(swig_cast_entry *entry, void *p) {
    if (!entry || !entry->converter) return p;
    int new_memory = 0;
    return entry->converter(p, &new_memory);
}

const char *DisplayName(const swig_type_info *ty) {
    if (!ty) return "unknown";
    if (!ty->str) return ty->name;
    const char *bar = std::strrchr(ty->str, '|');
    return bar ? bar + 1 : ty->str;
}

PySwigObject *GetThisObject(PyObject *obj) {
    PyObject *key = detail::ThisKey();
    // "this" chains are short; the bound stops an object that is its own
    // "this" (directly or through others) from hanging the interpreter.
    for (int depth = 0; obj && depth < 64; ++depth) {
        if (IsSwigObject(obj)) return reinterpret_cast<PySwigObject *>(obj);
        PyObject *found = nullptr;
        detail::BaseObject *base = PyInstance_Check(obj) ? nullptr : detail::AsBase(obj);
        PyObject *held = base ? detail::BaseThis(base) : nullptr;
        if (base && !held) PyErr_Clear();  // none, or no memory to make it
        if (PyInstance_Check(obj)) {
            found = _PyInstance_Lookup(obj, key);
        } else if (held) {
            found = held;
        } else if (PyObject **dictptr = _PyObject_GetDictPtr(obj)) {
            found = *dictptr ? PyDict_GetItem(*dictptr, key) : nullptr;
            // The root type of another module of the runtime family keeps
            // "this" in its own slot, read through its descriptor.
            if (!found && !base && HasThisDescriptor(Py_TYPE(obj))) found = ThisAttribute(obj, key);
        } else if (PyWeakref_CheckProxy(obj)) {
            found = PyWeakref_GET_OBJECT(obj);
            if (found == Py_None) found = nullptr;  // the referent is gone
        } else {
            found = ThisAttribute(obj, key);
        }
        obj = found;
    }
    return nullptr;
}

int SWIG_Python_ConvertPtrAndOwn(PyObject *obj, void **out, swig_type_info *ty, int flags) {
    if (!obj) return ERR_GENERIC;
    if (obj == Py_None) {
        if (out) *out = nullptr;
        return 0;
    }
    if (PySwigObject *s = QuickThis(obj)) {
        // The exact type, or the cast FindCast would find first (it keeps
        // the last one used at the head of the list): decided without
        // comparing names. Anything else takes the general path below.
        swig_cast_entry *entry = nullptr;
        if (ty && s->ty != ty) {
            entry = ty->cast;
            if (!s->ty || !entry || entry->type != s->ty) entry = nullptr;
        }
        if (!ty || s->ty == ty || entry) {
            if (s->dead) return ERR_VALUE;
            // Only an object Python owns, or the stand-in a destroy function
            // is handed for it, may be destroyed.
            if ((flags & POINTER_DESTROY) && s->own != 1 && !s->standin) return ERR_VALUE;
            if (out) *out = CastPointer(entry, s->ptr);
            if (flags & POINTER_DISOWN) s->own = 0;
            if (flags & POINTER_DESTROY) s->dead = 1;
            return 0;
        }
    } else if (detail::BaseObject *b = detail::AsBase(obj)) {
        // A borrowed result whose "this" is not made yet: the same decision
        // on its pointer and descriptor, without making it.
        swig_type_info *lt = b->this_ ? nullptr : b->later_ty;
        swig_cast_entry *entry = nullptr;
        if (lt && ty && lt != ty) {
            entry = ty->cast;
            if (!entry || entry->type != lt) entry = nullptr;
        }
        if (lt && (!ty || lt == ty || entry)) {
            // Not Python's to destroy; disowning changes nothing.
            if (flags & POINTER_DESTROY) return ERR_VALUE;
            if (out) *out = CastPointer(entry, b->later_ptr);
            return 0;
        }
    }
    for (PySwigObject *s = GetThisObject(obj); s; s = NextView(s)) {
        swig_cast_entry *entry = nullptr;
        if (ty && s->ty != ty) {
            entry = s->ty ? FindCast(s->ty->name, ty) : nullptr;
            if (!entry) continue;
        }
        // Checked before any cast: a converter reads the object's vtable.
        if (IsDead(s)) return ERR_VALUE;
        // Only an object Python owns may be destroyed: a borrowed one belongs
        // to the library (or lives inside another object's storage).
        if ((flags & POINTER_DESTROY) && s->own != 1 && !(detail::IsFamilyObject(s) && s->standin)) return ERR_VALUE;
        if (out) *out = CastPointer(entry, s->ptr);
        if (flags & POINTER_DISOWN) s->own = 0;
        if ((flags & POINTER_DESTROY) && detail::IsFamilyObject(s)) s->dead = 1;
        return 0;
    }
    return ERR_GENERIC;
}

bool UnpackSelf(PyObject *args, const char *fn, Py_ssize_t n, PyObject **o, void **self, swig_type_info *ty,
                const char *type) {
    if (n > 0 && PyTuple_Check(args) && PyTuple_GET_SIZE(args) == n) {
        for (Py_ssize_t i = 0; i < n; ++i) o[i] = PyTuple_GET_ITEM(args, i);
        // Nearly every call: self is a shadow instance holding a live
        // object of exactly the method's class in its slot, or the pointer
        // of a borrowed result whose "this" is not made yet (and no "this"
        // of its own dictionary, which would come first). Anything else gets
        // ArgSelf's checks and messages.
        PyObject *obj = o[0];
        const PySwigObject *s = nullptr;
        if (detail::BaseObject *b = detail::AsBase(obj)) {
            PyObject *held = b->this_;
            if (held && Py_TYPE(held) == g_own_type) {
                s = reinterpret_cast<PySwigObject *>(held);
            } else if (!held && b->later_ptr && b->later_ty == ty) {
                Py_ssize_t at = Py_TYPE(obj)->tp_dictoffset;
                if (at == 0 || (at > 0 && !*reinterpret_cast<PyObject **>(reinterpret_cast<char *>(obj) + at))) {
                    *self = b->later_ptr;
                    return true;
                }
            }
        } else if (Py_TYPE(obj) == g_own_type) {
            s = reinterpret_cast<PySwigObject *>(obj);
        }
        if (s && s->ty == ty && s->ptr && !s->dead) {
            *self = s->ptr;
            return true;
        }
        return ArgSelf(obj, self, ty, fn, type);
    }
    return UnpackNamed(args, fn, n, o) && ArgSelf(o[0], self, ty, fn, type);
}

PyObject *WrapPointer(void *p, swig_type_info *ty, int flags) {
    if (!p) return NoneResult();
    swig_class_data *cdata = detail::ClassData(ty);
    if (cdata && !(flags & (POINTER_OWN | POINTER_NO_SHADOW)))
        if (PyObject *inst = NewBorrowedShadow(cdata, p, ty)) return inst;
    PyObject *robj = NewSwigObject(p, ty, flags & POINTER_OWN);
    if (!robj) return nullptr;
    swig_class_data *data = detail::ClassData(ty);
    if (data && !(flags & POINTER_NO_SHADOW)) {
        if (PyObject *inst = NewShadow(data, robj)) {
            Py_DECREF(robj);
            return inst;
        }
        PyErr_Clear();  // fall back to the bare object
    }
    return robj;
}

BorrowedRun::BorrowedRun(swig_type_info *ty) : ty_(ty), cls_(nullptr) {
    swig_class_data *data = detail::ClassData(ty);
    if (!data || !data->newraw) return;
    PyTypeObject *cls = nullptr;
    bool base = false;
    // What NewBorrowedShadow does per result when the class's __new__ is the
    // root type's plain one: allocate, then fill the deferred pointer.
    if (BuiltinNew(data, &cls, &base) == PyType_GenericNew && base) {
        Py_INCREF(cls);
        cls_ = cls;
    }
}

BorrowedRun::~BorrowedRun() { Py_XDECREF(cls_); }

PyObject *BorrowedRun::Wrap(void *p) {
    if (!cls_ || !p) return WrapPointer(p, ty_, 0);
    PyObject *inst = cls_->tp_alloc(cls_, 0);
    if (!inst) return nullptr;
    detail::BaseObject *b = reinterpret_cast<detail::BaseObject *>(inst);
    b->later_ptr = p;
    b->later_ty = ty_;
    return inst;
}

PyObject *DisownOnSuccess(PyObject *result, PyObject *obj, swig_type_info *ty) {
    if (result) SWIG_Python_ConvertPtrAndOwn(obj, nullptr, ty, POINTER_DISOWN);
    return result;
}

PyObject *WrapPointerKeep(void *p, swig_type_info *ty, PyObject *parent) {
    PyObject *r = WrapPointer(p, ty, 0);
    if (r && r != Py_None && parent) {
        PySwigObject *s = GetThisObject(r);
        if (s && detail::IsFamilyObject(s) && !s->keep) {
            Py_INCREF(parent);
            s->keep = parent;
        }
    }
    return r;
}

PyObject *WrapArray(void *p, swig_type_info *ty, PyObject *parent, Py_ssize_t n) {
    PyObject *r = WrapPointerKeep(p, ty, parent);
    PySwigObject *s = r && r != Py_None ? GetThisObject(r) : nullptr;
    if (s && detail::IsFamilyObject(s) && s->ptr == p) s->extent = n;
    return r;
}

}  // namespace qr
