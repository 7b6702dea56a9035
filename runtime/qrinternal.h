// Helpers shared by the runtime's translation units; not for wrappers.
#ifndef QORCTL_RUNTIME_QRINTERNAL_H
#define QORCTL_RUNTIME_QRINTERNAL_H

#include "qorrt.h"

namespace qr {
namespace detail {

// The interned key "this", created on first use.
PyObject *ThisKey();
void ReleaseThisKey();

// The module type whose missing attributes are made on first use (the
// functions of a module given MakeFunctionsOnUse, or what the class's
// "_attribute" gives: the shadow module's classes).
PyTypeObject *LazyModuleType();

// Gives module the class that makes its functions when first named (and a
// finder on sys.meta_path that gives it back to an import after it left
// sys.modules). methods stays the module's; order as for InitModule.
bool MakeFunctionsOnUse(PyObject *module, PyMethodDef *methods, const unsigned short *order,
                        const swig_const_entry *constants);

// The record of the module being initialised; set by InitModule.
void SetOwnRecord(swig_module_record *r);

// "_" followed by two lowercase hex digits per byte, in memory order; false
// when 2 * n + 2 bytes do not fit into bufsize.
bool HexText(char *buf, size_t bufsize, const void *p, size_t n);

// Whether s has this runtime's full object layout (the fields after next):
// made by this module or by another module built from the same runtime,
// each of which has its own copy of the type. A wrapped object of another
// runtime family has only the shared fields.
bool IsFamilyObject(const PySwigObject *s);

// Descriptors the string converters look up once and then keep.
swig_type_info *CharPtrType();    // "_p_char"
swig_type_info *StdStringType();  // "std::string *"

// The method descriptor type of the shadow classes (readied by InitModule),
// and the registration step that tells a class's descriptors their class.
PyTypeObject *MethodType();
void BindMethods(PyObject *cls);

// The class data of ty. A shadow module that makes its classes when first
// needed leaves a resolver with the runtime: a descriptor without class data
// is then asked about once (it, then its typedef equivalents), so a result
// is an instance of its class whether or not a script named the class yet.
// quiet: a failing resolver is not reported (a deallocation may ask).
extern PyObject *g_resolver;
swig_class_data *ResolveClassData(swig_type_info *ty, bool quiet);
inline swig_class_data *ClassData(swig_type_info *ty, bool quiet = false) {
    if (!ty) return nullptr;
    if (ty->clientdata || !g_resolver) return static_cast<swig_class_data *>(ty->clientdata);
    return ResolveClassData(ty, quiet);
}

// The root type of the shadow classes (readied by InitModule). Its instances
// hold "this" in a slot of their own.
PyTypeObject *BaseType();
struct BaseObject {
    PyObject_HEAD PyObject *this_;
    // A borrowed result whose "this" is not made yet: the pointer and its
    // descriptor stand for a wrapped-pointer object that does not own the
    // library object. Its "this" is made when something asks for it as an
    // object (a script reading it, a lookup that needs more than the
    // pointer); a method call only needs the pointer. Null once made.
    void *later_ptr;
    swig_type_info *later_ty;
};
// The deferred "this" of an instance of the root type made now, or the one
// it has (borrowed; null: none, or no memory with the exception set).
PyObject *BaseThis(BaseObject *b);
// Gives a registered class the runtime's deallocator when its instances
// have the layout that one knows (the root type's, a dictionary and a
// weak-reference list); other classes keep the interpreter's.
void UseQuickDealloc(PyObject *cls);
// Whether t derives from the root type, decided by walking its bases.
bool DerivesFromBase(PyTypeObject *t);
// The class DerivesFromBase found last, known by its address and version
// tag: the interpreter gives a class a new tag whenever it or a base
// changes, and a class made later at the same address never gets an old
// tag, so a matching pair is the same unchanged class.
struct BaseMemo {
    PyTypeObject *type;
    unsigned int tag;
};
extern BaseMemo g_base_memo;
// obj as an instance of the root type, or null for any other object.
inline BaseObject *AsBase(PyObject *obj) {
    PyTypeObject *t = Py_TYPE(obj);
    bool derived = (t == g_base_memo.type && (t->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) &&
                    t->tp_version_tag == g_base_memo.tag) ||
                   DerivesFromBase(t);
    return derived ? reinterpret_cast<BaseObject *>(obj) : nullptr;
}

}  // namespace detail
}  // namespace qr

#endif
