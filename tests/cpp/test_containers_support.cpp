/*
 * Builds, inside the embedded Python interpreter, the flat functions and classes that the
 * container tests call, binding each slot of qr::VectorOps and qr::SetOps to a global named the
 * way generated wrappers name it, plus helpers that make and inspect wrapped pointers.
 * InstallContainers first registers a Python class for each swig_type_info, with a
 * __swig_destroy__ that deletes the C++ object, then installs every operation through Trampoline,
 * which recovers the op and its ContainerInfo from a Binding kept in a deque. Each ContainerInfo
 * reaches its type records through the s_ slots and its name table n_*, which InstallClass fills,
 * so an info is complete only after InstallContainers has run. Show, Err, It, Take and TakeU32
 * turn evaluated expressions or returned objects into strings or values for assertions.
 */
#include "test_containers_support.h"

#include <deque>
#include <functional>

using rtest::Eval;
using rtest::Global;
using rtest::Repr;
using rtest::RunPy;
using rtest::SetGlobal;
using rtest::TakeError;

namespace ctest {

// The Value count the tests read through live() and compare before and after calls.
int Value::live = 0;
// Fixed Obj instances handed out by obj(i) as unowned wrappers; obj(0) wraps the element with id
// 100 and obj(2) the one with id 102.
Obj objs[4] = {{100}, {101}, {102}, {103}};
// Incremented by DestroyO only when the destroyed object is a swig::PySwigIterator, so tests can
// see iterator wrappers free their iterator.
int iterators_destroyed = 0;

// Builds a swig_type_info from a mangled name and a readable name, leaving the three pointer
// fields null and the last field zero.
#define TY(mangled, human) \
    { mangled, human, nullptr, nullptr, nullptr, 0 }
swig_type_info ty_iterator = TY("_p_swig__PySwigIterator", "swig::PySwigIterator *");

namespace {

swig_type_info ty_u32vec = TY("_p_std__vectorT_uint32_std__allocatorT_uint32_t_t",
                              "std::vector< uint32,std::allocator< uint32 > > *|std::vector< uint32 > *");
swig_type_info ty_u64vec = TY("_p_std__vectorT_uint64_std__allocatorT_uint64_t_t",
                              "std::vector< uint64,std::allocator< uint64 > > *|std::vector< uint64 > *");
swig_type_info ty_strvec = TY("_p_std__vectorT_std__string_std__allocatorT_std__string_t_t",
                              "std::vector< std::string,std::allocator< std::string > > *");
swig_type_info ty_reasonvec =
    TY("_p_std__vectorT_Reason_std__allocatorT_Reason_t_t", "std::vector< Reason,std::allocator< Reason > > *");
swig_type_info ty_valuevec =
    TY("_p_std__vectorT_Value_std__allocatorT_Value_t_t", "std::vector< Value,std::allocator< Value > > *");
swig_type_info ty_objvec =
    TY("_p_std__vectorT_Obj_p_std__allocatorT_Obj_p_t_t", "std::vector< Obj *,std::allocator< Obj * > > *");
swig_type_info ty_strset = TY("_p_std__setT_std__string_std__lessT_std__string_t_std__allocatorT_std__string_t_t",
                              "std::set< std::string,std::less< std::string >,std::allocator< std::string > > *");
swig_type_info ty_u32 = TY("_p_unsigned_int", "uint32 *|unsigned int *");
swig_type_info ty_u64 = TY("_p_unsigned_long", "uint64 *|unsigned long *");
swig_type_info ty_string = TY("_p_std__string", "std::string *");
swig_type_info ty_reason = TY("_p_Reason", "Reason *");
swig_type_info ty_value = TY("_p_Value", "Value *");
swig_type_info ty_obj = TY("_p_Obj", "Obj *");
swig_type_info ty_alloc_u32 = TY("_p_std__allocatorT_uint32_t", "std::allocator< uint32 > *");
swig_type_info ty_alloc_other = TY("_p_std__allocatorT_other_t", "std::allocator< other > *");
swig_type_info ty_less = TY("_p_std__lessT_std__string_t", "std::less< std::string > *");
#undef TY

// In-use slots, as a module's type table would hold them.
swig_type_info *s_u32vec = &ty_u32vec, *s_u64vec = &ty_u64vec, *s_strvec = &ty_strvec, *s_reasonvec = &ty_reasonvec,
               *s_valuevec = &ty_valuevec, *s_objvec = &ty_objvec, *s_strset = &ty_strset, *s_u32 = &ty_u32,
               *s_u64 = &ty_u64, *s_string = &ty_string, *s_reason = &ty_reason, *s_value = &ty_value, *s_obj = &ty_obj,
               *s_iterator = &ty_iterator, *s_alloc_u32 = &ty_alloc_u32, *s_alloc_other = &ty_alloc_other,
               *s_less = &ty_less;

// One name per slot, VM_COUNT for each vector and SM_COUNT for the set; every entry is null until
// InstallClass stores the global name of the function installed for that slot.
const char *n_u32[qr::VM_COUNT], *n_u64[qr::VM_COUNT], *n_str[qr::VM_COUNT], *n_reason[qr::VM_COUNT],
    *n_value[qr::VM_COUNT], *n_obj[qr::VM_COUNT], *n_set[qr::SM_COUNT];

}  // namespace

// Each info holds the addresses of the s_ slots rather than of the type records, so every lookup
// goes through a slot. Only ci_u32 points at the registered Allocator type, which is why
// Uint32Vector_get_allocator yields an Allocator instance.
const qr::ContainerInfo ci_u32 = {n_u32, "std::vector< uint32 >", &s_u32vec, &s_u32, &s_iterator, &s_alloc_u32};
const qr::ContainerInfo ci_u64 = {n_u64, "std::vector< uint64 >", &s_u64vec, &s_u64, &s_iterator, &s_alloc_other};
const qr::ContainerInfo ci_str = {n_str,         "std::vector< std::string >", &s_strvec, &s_string, &s_iterator,
                                  &s_alloc_other};
const qr::ContainerInfo ci_reason = {n_reason,    "std::vector< Reason >", &s_reasonvec, &s_reason,
                                     &s_iterator, &s_alloc_other};
const qr::ContainerInfo ci_value = {n_value,     "std::vector< Value >", &s_valuevec, &s_value,
                                    &s_iterator, &s_alloc_other};
const qr::ContainerInfo ci_obj = {n_obj, "std::vector< Obj * >", &s_objvec, &s_obj, &s_iterator, &s_alloc_other};
// The set info carries a seventh slot for std::less< std::string >, which the vector infos leave
// out.
const qr::ContainerInfo ci_set = {n_set,  "std::set< std::string >", &s_strset, &s_string, &s_iterator, &s_alloc_other,
                                  &s_less};

namespace {

// Signature every op shares: the raw argument tuple and the container's info, returning a new
// reference or null with an exception set.
typedef PyObject *(*OpFn)(PyObject *, const qr::ContainerInfo &);

// Every slot's function, in slot order: the names the generator calls.
template <class C>
std::vector<OpFn> VectorFns() {
    // The list must follow the slot order of qr::VectorMethodNames, because InstallClass pairs
    // fns[k] with methods[k]; the EXPECT_EQ checks only the count, not the order.
    typedef qr::VectorOps<C> O;
    std::vector<OpFn> f = {
        &O::iterator, &O::nonzero, &O::len,    &O::pop,    &O::getslice, &O::setslice, &O::delslice,  &O::delitem,
        &O::getitem,  &O::setitem, &O::append, &O::empty,  &O::size,     &O::clear,    &O::swap,      &O::get_allocator,
        &O::begin,    &O::end,     &O::rbegin, &O::rend,   &O::pop_back, &O::erase,    &O::push_back, &O::front,
        &O::back,     &O::assign,  &O::resize, &O::insert, &O::reserve,  &O::capacity, &O::new_};
    EXPECT_EQ(f.size(), size_t(qr::VM_COUNT));
    return f;
}

template <class C>
std::vector<OpFn> SetFns() {
    // Same pairing rule for the set: entry k goes with SetMethodNames[k], and the count must equal
    // SM_COUNT.
    typedef qr::SetOps<C> O;
    std::vector<OpFn> f = {&O::iterator,    &O::nonzero,     &O::len,    &O::append, &O::contains, &O::getitem,
                           &O::empty,       &O::size,        &O::clear,  &O::swap,   &O::count,    &O::begin,
                           &O::end,         &O::rbegin,      &O::rend,   &O::erase,  &O::find,     &O::lower_bound,
                           &O::upper_bound, &O::equal_range, &O::insert, &O::new_};
    EXPECT_EQ(f.size(), size_t(qr::SM_COUNT));
    return f;
}

// Pairs an op with the container it serves; Trampoline receives a pointer to one as its self
// object.
struct Binding {
    OpFn fn;
    const qr::ContainerInfo *ci;
};

// These are deques because push_back on a deque leaves references to existing elements valid. Each
// PyMethodDef keeps a c_str() pointer into g_names, each function object points at its
// PyMethodDef, and each Binding's address is wrapped in a PyCObject, so none of them may move as
// more are added.
std::deque<std::string> g_names;
std::deque<Binding> g_bindings;
std::deque<PyMethodDef> g_defs;

// Unpacks the Binding from self and forwards the args tuple untouched, so each op parses its own
// arguments.
PyObject *Trampoline(PyObject *self, PyObject *args) {
    Binding *b = static_cast<Binding *>(PyCObject_AsVoidPtr(self));
    return b->fn(args, *b->ci);
}

// Creates a global function object called name. PyCFunction_NewEx takes its own reference to self,
// so the caller's reference is dropped here; a null self is allowed.
void AddFunction(const std::string &name, PyCFunction fn, int flags, PyObject *self) {
    g_names.push_back(name);
    g_defs.push_back(PyMethodDef{g_names.back().c_str(), fn, flags, nullptr});
    SetGlobal(g_names.back().c_str(), PyCFunction_NewEx(&g_defs.back(), self, nullptr));
    Py_XDECREF(self);
}

void InstallClass(const std::string &cls, const char *const *methods, int count, int new_slot, const char **names,
                  const std::vector<OpFn> &fns, const qr::ContainerInfo *ci) {
    for (int k = 0; k < count; ++k) {
        // The new slot is named new_<cls> and every other slot <cls>_<method>, so a method
        // __getitem__ of Uint64Vector becomes Uint64Vector___getitem__.
        std::string name = k == new_slot ? "new_" + cls : cls + "_" + methods[k];
        g_bindings.push_back(Binding{fns[k], ci});
        AddFunction(name, Trampoline, METH_VARARGS, PyCObject_FromVoidPtr(&g_bindings.back(), nullptr));
        // Stores the installed name at slot k of the table that the ContainerInfo points to; the
        // string lives in g_names, so the pointer stays valid.
        names[k] = g_names.back().c_str();
    }
}

// __swig_destroy__ of a registered class: frees the object.
template <class T>
PyObject *DestroyO(PyObject *, PyObject *o) {
    // Clears ptr and own before deleting, so a repeated destroy on the same wrapper finds a null
    // pointer and only returns None.
    PySwigObject *s = qr::GetThisObject(o);
    if (s && s->ptr) {
        T *p = static_cast<T *>(s->ptr);
        s->ptr = nullptr;
        s->own = 0;
        if constexpr (std::is_same<T, swig::PySwigIterator>::value) ++iterators_destroyed;
        delete p;
    }
    return qr::NoneResult();
}

template <class T>
void Register(const char *cls, swig_type_info *ty) {
    // One static definition per T, so the function object built from it can keep pointing at it
    // after Register returns.
    static PyMethodDef def = {"destroy", &DestroyO<T>, METH_O, nullptr};
    SetGlobal("_destroy", PyCFunction_New(&def, nullptr));
    // The class body reads _destroy when the statement runs, so each class keeps the function set
    // just above even though the next Register rebinds the global.
    RunPy((std::string("class ") + cls + "(object):\n    __swig_destroy__ = _destroy\n").c_str());
    qr::RegisterClass(ty, Global(cls));
}

// delete_<Class>(o), as generated for any class.
template <class C, swig_type_info *Ty>
PyObject *DeleteContainer(PyObject *, PyObject *args) {
    PyObject *o;
    void *p = nullptr;
    // ArgPtr receives the disown and destroy flags. On any parse or conversion failure the
    // exception stands and null is returned without deleting anything.
    if (!PyArg_ParseTuple(args, "O:delete", &o) ||
        !qr::ArgPtr(o, &p, Ty, "delete", 1, "container *", qr::POINTER_DISOWN | qr::POINTER_DESTROY))
        return nullptr;
    delete static_cast<C *>(p);
    return qr::NoneResult();
}

// A failed conversion and a null result both become a TypeError and a null return, which callers
// pass straight back.
void *PtrOf(PyObject *o, swig_type_info *ty) {
    void *p = nullptr;
    if (qr::SWIG_Python_ConvertPtrAndOwn(o, &p, ty, 0) != 0 || !p) {
        PyErr_SetString(PyExc_TypeError, "wrong object");
        return nullptr;
    }
    return p;
}

// Returns the address held by the wrapper, so tests can check whether two wrappers share one
// object.
PyObject *H_ptr(PyObject *, PyObject *o) {
    PySwigObject *s = qr::GetThisObject(o);
    if (!s) return PyErr_Format(PyExc_TypeError, "not wrapped");
    return PyLong_FromVoidPtr(s->ptr);
}
// Reports the wrapper's ownership flag: 1 when the wrapper frees the object, 0 when it only
// borrows it.
PyObject *H_own(PyObject *, PyObject *o) {
    PySwigObject *s = qr::GetThisObject(o);
    if (!s) return PyErr_Format(PyExc_TypeError, "not wrapped");
    return PyInt_FromLong(s->own);
}
// Allocates a new uint32_t from an integer and returns an owning wrapper of ty_u32. Tests use
// these to build sequences for uint32 vectors, which accept only wrapped pointers.
PyObject *H_u32(PyObject *, PyObject *o) {
    return qr::WrapPointer(new uint32_t(static_cast<uint32_t>(PyInt_AsLong(o))), &ty_u32, qr::POINTER_OWN);
}
PyObject *H_u32_of(PyObject *, PyObject *o) {
    void *p = PtrOf(o, &ty_u32);
    return p ? qr::FromUint32(*static_cast<uint32_t *>(p)) : nullptr;
}
PyObject *H_reason(PyObject *, PyObject *o) {
    return qr::WrapPointer(new Reason(static_cast<Reason>(PyInt_AsLong(o))), &ty_reason, qr::POINTER_OWN);
}
PyObject *H_reason_of(PyObject *, PyObject *o) {
    void *p = PtrOf(o, &ty_reason);
    return p ? qr::FromInt(*static_cast<Reason *>(p)) : nullptr;
}
PyObject *H_value(PyObject *, PyObject *o) {
    return qr::WrapPointer(new Value(static_cast<int>(PyInt_AsLong(o))), &ty_value, qr::POINTER_OWN);
}
PyObject *H_value_of(PyObject *, PyObject *o) {
    void *p = PtrOf(o, &ty_value);
    return p ? qr::FromInt(static_cast<Value *>(p)->v) : nullptr;
}
// Wraps a pointer into the static objs array with flags 0, so the wrapper never frees it.
PyObject *H_obj(PyObject *, PyObject *o) { return qr::WrapPointer(&objs[PyInt_AsLong(o)], &ty_obj, 0); }
PyObject *H_obj_id(PyObject *, PyObject *o) {
    void *p = nullptr;
    // A conversion failure is a TypeError, while a successful conversion to a null pointer, such
    // as a None element of an ObjVector, yields None.
    if (qr::SWIG_Python_ConvertPtrAndOwn(o, &p, &ty_obj, 0) != 0) return PyErr_Format(PyExc_TypeError, "no Obj");
    return p ? qr::FromInt(static_cast<Obj *>(p)->id) : qr::NoneResult();
}
PyObject *H_live(PyObject *, PyObject *) { return qr::FromInt(Value::live); }
PyObject *H_less(PyObject *, PyObject *) {
    return qr::WrapPointer(new std::less<std::string>(), &ty_less, qr::POINTER_OWN);
}

}  // namespace

// Guarded by a static flag, so later calls install nothing twice and the names and bindings
// already in place are kept.
void InstallContainers() {
    static bool done = false;
    if (done) return;
    done = true;
    Register<U32Vec>("Uint32Vector", &ty_u32vec);
    Register<U64Vec>("Uint64Vector", &ty_u64vec);
    Register<StrVec>("StringVector", &ty_strvec);
    Register<ReasonVec>("ReasonVector", &ty_reasonvec);
    Register<ValueVec>("ValueVector", &ty_valuevec);
    Register<ObjVec>("ObjVector", &ty_objvec);
    Register<StrSet>("StringSet", &ty_strset);
    Register<uint32_t>("uint32_p", &ty_u32);
    Register<Reason>("Reason_p", &ty_reason);
    Register<Value>("Value", &ty_value);
    Register<swig::PySwigIterator>("PySwigIterator", &ty_iterator);
    Register<std::allocator<uint32_t>>("Allocator", &ty_alloc_u32);
    Register<std::less<std::string>>("Less", &ty_less);

    InstallClass("Uint32Vector", qr::VectorMethodNames, qr::VM_COUNT, qr::VM_new, n_u32, VectorFns<U32Vec>(), &ci_u32);
    InstallClass("Uint64Vector", qr::VectorMethodNames, qr::VM_COUNT, qr::VM_new, n_u64, VectorFns<U64Vec>(), &ci_u64);
    InstallClass("StringVector", qr::VectorMethodNames, qr::VM_COUNT, qr::VM_new, n_str, VectorFns<StrVec>(), &ci_str);
    InstallClass("ReasonVector", qr::VectorMethodNames, qr::VM_COUNT, qr::VM_new, n_reason, VectorFns<ReasonVec>(),
                 &ci_reason);
    InstallClass("ValueVector", qr::VectorMethodNames, qr::VM_COUNT, qr::VM_new, n_value, VectorFns<ValueVec>(),
                 &ci_value);
    InstallClass("ObjVector", qr::VectorMethodNames, qr::VM_COUNT, qr::VM_new, n_obj, VectorFns<ObjVec>(), &ci_obj);
    InstallClass("StringSet", qr::SetMethodNames, qr::SM_COUNT, qr::SM_new, n_set, SetFns<StrSet>(), &ci_set);

    // Only these three containers get a delete_ function.
    AddFunction("delete_Uint32Vector", &DeleteContainer<U32Vec, &ty_u32vec>, METH_VARARGS, nullptr);
    AddFunction("delete_ValueVector", &DeleteContainer<ValueVec, &ty_valuevec>, METH_VARARGS, nullptr);
    AddFunction("delete_StringSet", &DeleteContainer<StrSet, &ty_strset>, METH_VARARGS, nullptr);
    // Inspection and construction helpers called from Python; METH_O or METH_NOARGS matches each
    // helper's signature.
    AddFunction("ptr", H_ptr, METH_O, nullptr);
    AddFunction("own", H_own, METH_O, nullptr);
    AddFunction("u32", H_u32, METH_O, nullptr);
    AddFunction("u32_of", H_u32_of, METH_O, nullptr);
    AddFunction("reason", H_reason, METH_O, nullptr);
    AddFunction("reason_of", H_reason_of, METH_O, nullptr);
    AddFunction("value", H_value, METH_O, nullptr);
    AddFunction("value_of", H_value_of, METH_O, nullptr);
    AddFunction("obj", H_obj, METH_O, nullptr);
    AddFunction("obj_id", H_obj_id, METH_O, nullptr);
    AddFunction("live", H_live, METH_NOARGS, nullptr);
    AddFunction("less", H_less, METH_NOARGS, nullptr);
}

// Returns the repr of expr, or the pending error text wrapped in <error: ...>, so a failure shows
// up inside the compared string.
std::string Show(const char *expr) {
    PyObject *r = rtest::TryEval(expr);
    if (!r) return "<error: " + TakeError() + ">";
    std::string s = Repr(r);
    Py_DECREF(r);
    return s;
}

// Returns the error text of expr, or an empty string when it succeeds, in which case the result is
// dropped.
std::string Err(const char *expr) {
    PyObject *r = rtest::TryEval(expr);
    if (r) {
        Py_DECREF(r);
        return "";
    }
    return TakeError();
}

// The reference from Eval is released before the pointer is returned, so the pointer is usable
// only while something else, such as the global named in expr, keeps the wrapper alive.
swig::PySwigIterator *It(const char *expr) {
    PyObject *o = Eval(expr);
    if (!o) return nullptr;
    void *p = nullptr;
    int rc = qr::SWIG_Python_ConvertPtrAndOwn(o, &p, &ty_iterator, 0);
    Py_DECREF(o);
    EXPECT_EQ(rc, 0) << expr << " is no iterator";
    return static_cast<swig::PySwigIterator *>(p);
}

// Takes ownership of o: returns its repr and releases it, or on null reports the pending error.
std::string Take(PyObject *o) {
    if (!o) return "<null: " + TakeError() + ">";
    std::string s = Repr(o);
    Py_DECREF(o);
    return s;
}

// Accepts a new reference or null. On failure it records a test failure and returns a fixed marker
// value, so the test keeps running.
uint32_t TakeU32(PyObject *o) {
    void *p = o ? PtrOf(o, &ty_u32) : nullptr;
    uint32_t v = p ? *static_cast<uint32_t *>(p) : 0xdeadbeef;
    Py_XDECREF(o);
    if (!p) ADD_FAILURE() << "no wrapped uint32: " << TakeError();
    return v;
}

}  // namespace ctest
