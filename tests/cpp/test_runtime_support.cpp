/*
 * Sets up the shared runtime fixture and the Python helpers the tests use. Two module records, A
 * and B, each have type descriptors, per-type cast tables and a method table, and A also has a
 * constants table. TestRing initializes the interpreter and both modules once per process, in a
 * fixed order, and returns the same Ring on every later call. RunPy, Eval, TryEval, Global and
 * SetGlobal all work on the __main__ dictionary, so names set by one test remain visible to later
 * ones. TakeError renders and clears the pending Python error as "Class: message".
 */
#include "test_runtime_support.h"

namespace rtest {

namespace {

// Cast converter from a derived pointer to a base pointer, used in the FROM entries; the int*
// parameter is ignored.
template <class D, class B>
void *Up(void *p, int *) {
    return static_cast<B *>(static_cast<D *>(p));
}

// Entries are looked up as a_types[A_Deep] and so on, so the order must match the A_ enum, and
// a_initial and a_casts below follow the same order.
swig_type_info a_types[A_N] = {
    {"_p_Deep", "Deep *", nullptr, nullptr, nullptr, 0},
    {"_p_Exc", "Exc *", nullptr, nullptr, nullptr, 0},
    {"_p_Leaf", "Leaf *", nullptr, nullptr, nullptr, 0},
    {"_p_Mid", "Mid *", nullptr, nullptr, nullptr, 0},
    {"_p_Plain", "Plain *", nullptr, nullptr, nullptr, 0},
    {"_p_Root", "Root *|RootRef *", nullptr, nullptr, nullptr, 0},
    {"_p_RootAlias", "RootAlias *", nullptr, nullptr, nullptr, 0},
    {"_p_RootAlias2", "RootAlias2 *", nullptr, nullptr, nullptr, 0},
    {"_p_RootAlias3", "RootAlias3 *", nullptr, nullptr, nullptr, 0},
    {"_p_char", "char *", nullptr, nullptr, nullptr, 0},
    {"_p_std__string", "std::string *|string *", nullptr, nullptr, nullptr, 0},
};

// SELF marks a type's own entry. FROM lists a type that can be accepted together with its
// converter, where a null converter passes the pointer unchanged. END terminates each list.
#define SELF(t) \
    { &t, nullptr, nullptr, nullptr }
#define FROM(t, conv) \
    { &t, conv, nullptr, nullptr }
#define END \
    { nullptr, nullptr, nullptr, nullptr }
swig_cast_entry ac_Deep[] = {SELF(a_types[A_Deep]), END};
swig_cast_entry ac_Exc[] = {SELF(a_types[A_Exc]), END};
swig_cast_entry ac_Leaf[] = {SELF(a_types[A_Leaf]), FROM(a_types[A_Deep], (Up<Deep, Leaf>)), END};
swig_cast_entry ac_Mid[] = {SELF(a_types[A_Mid]), FROM(a_types[A_Leaf], (Up<Leaf, Mid>)),
                            FROM(a_types[A_Deep], (Up<Deep, Mid>)), END};
swig_cast_entry ac_Plain[] = {SELF(a_types[A_Plain]), END};
// Root accepts Mid, Leaf and Deep through upcasts, and RootAlias without any conversion.
swig_cast_entry ac_Root[] = {SELF(a_types[A_Root]),
                             FROM(a_types[A_Mid], (Up<Mid, Root>)),
                             FROM(a_types[A_Leaf], (Up<Leaf, Root>)),
                             FROM(a_types[A_Deep], (Up<Deep, Root>)),
                             FROM(a_types[A_RootAlias], nullptr),
                             END};
swig_cast_entry ac_RootAlias[] = {SELF(a_types[A_RootAlias]), FROM(a_types[A_RootAlias2], nullptr),
                                  FROM(a_types[A_RootAlias3], nullptr), END};
swig_cast_entry ac_RootAlias2[] = {SELF(a_types[A_RootAlias2]), END};
swig_cast_entry ac_RootAlias3[] = {SELF(a_types[A_RootAlias3]), END};
swig_cast_entry ac_char[] = {SELF(a_types[A_char]), END};
swig_cast_entry ac_string[] = {SELF(a_types[A_string]), END};

// Record B brings its own descriptors named _p_Leaf and _p_Root, the same names as in A, plus
// Stick and Twig.
swig_type_info b_types[B_N] = {
    {"_p_Leaf", "Leaf *", nullptr, nullptr, nullptr, 0},
    {"_p_Root", "Root *", nullptr, nullptr, nullptr, 0},
    {"_p_Stick", "Stick *", nullptr, nullptr, nullptr, 0},
    {"_p_Twig", "Twig *", nullptr, nullptr, nullptr, 0},
};
swig_cast_entry bc_Leaf[] = {SELF(b_types[B_Leaf]), END};
swig_cast_entry bc_Root[] = {SELF(b_types[B_Root]), FROM(b_types[B_Leaf], (Up<Leaf, Root>)),
                             FROM(b_types[B_Stick], (Up<Stick, Root>)), END};
swig_cast_entry bc_Stick[] = {SELF(b_types[B_Stick]), END};
swig_cast_entry bc_Twig[] = {SELF(b_types[B_Twig]), FROM(b_types[B_Leaf], (Up<Leaf, Twig>)), END};
#undef SELF
#undef FROM
#undef END

swig_type_info *a_initial[A_N] = {&a_types[0], &a_types[1], &a_types[2], &a_types[3], &a_types[4], &a_types[5],
                                  &a_types[6], &a_types[7], &a_types[8], &a_types[9], &a_types[10]};
swig_cast_entry *a_casts[A_N] = {ac_Deep,      ac_Exc,        ac_Leaf,       ac_Mid,  ac_Plain, ac_Root,
                                 ac_RootAlias, ac_RootAlias2, ac_RootAlias3, ac_char, ac_string};
swig_type_info *a_in_use[A_N + 1];
swig_module_record rec_a = {a_in_use, A_N, nullptr, a_initial, a_casts, nullptr};

swig_type_info *b_initial[B_N] = {&b_types[0], &b_types[1], &b_types[2], &b_types[3]};
swig_cast_entry *b_casts[B_N] = {bc_Leaf, bc_Root, bc_Stick, bc_Twig};
swig_type_info *b_in_use[B_N + 1];
swig_module_record rec_b = {b_in_use, B_N, nullptr, b_initial, b_casts, nullptr};

// Every wrapped method returns None; only the tables matter to the tests.
PyObject *Nothing(PyObject *, PyObject *) { return qr::NoneResult(); }

// Two docstrings carry a "swig_ptr: " marker followed by a name from a_consts; a_plain has no
// docstring.
PyMethodDef a_methods[] = {
    {"a_func", Nothing, METH_VARARGS, "Gives a thing. swig_ptr: PTR_CONST_and_more"},
    {"a_packed", Nothing, METH_VARARGS, "swig_ptr: PACKED_CONST"},
    {"a_plain", Nothing, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
PyMethodDef b_methods[] = {{"b_func", Nothing, METH_VARARGS, nullptr}, {nullptr, nullptr, 0, nullptr}};

Plain ptr_const_target;
swig_type_info *plain_slot = &a_types[A_Plain];
unsigned char packed_bytes[4] = {0x01, 0x02, 0xab, 0xff};
// Pointer constants refer to their descriptor through plain_slot, a pointer to a descriptor
// pointer. The entry with a null name ends the table.
swig_const_entry a_consts[] = {
    {3, "SKIPPED", 1, 0.0, nullptr, nullptr},
    {4, "PTR_CONST", 0, 0.0, &ptr_const_target, &plain_slot},
    {5, "PACKED_CONST", 4, 0.0, packed_bytes, &plain_slot},
    {4, "NULL_PTR", 0, 0.0, nullptr, &plain_slot},
    {0, nullptr, 0, 0.0, nullptr, nullptr},
};

// Every helper works on the __main__ dictionary, so globals persist across tests.
PyObject *Globals() { return PyModule_GetDict(PyImport_AddModule("__main__")); }

}  // namespace

// A failure is recorded as a test failure showing the Python error and the code, and the error is
// cleared.
bool RunPy(const char *code) {
    PyObject *r = PyRun_String(code, Py_file_input, Globals(), Globals());
    if (!r) {
        ADD_FAILURE() << "Python error: " << TakeError() << "\nin:\n" << code;
        return false;
    }
    Py_DECREF(r);
    return true;
}

// Returns a new reference, or nullptr after recording a failure. TryEval instead leaves the error
// pending for TakeError.
PyObject *Eval(const char *expr) {
    PyObject *r = PyRun_String(expr, Py_eval_input, Globals(), Globals());
    if (!r) ADD_FAILURE() << "Python error: " << TakeError() << " in: " << expr;
    return r;
}

PyObject *TryEval(const char *expr) { return PyRun_String(expr, Py_eval_input, Globals(), Globals()); }

// The result is a borrowed reference, or null if the name is missing.
PyObject *Global(const char *name) { return PyDict_GetItemString(Globals(), name); }

// The caller's reference is consumed, because the dictionary keeps its own.
void SetGlobal(const char *name, PyObject *obj) {
    PyDict_SetItemString(Globals(), name, obj);
    Py_DECREF(obj);
}

std::string Str(PyObject *obj) {
    PyObject *s = PyObject_Str(obj);
    // The explicit size keeps embedded NULs, which Repr below does not do because it stops at the
    // first NUL.
    std::string r = s ? std::string(PyString_AS_STRING(s), PyString_GET_SIZE(s)) : "<str failed>";
    Py_XDECREF(s);
    return r;
}

std::string Repr(PyObject *obj) {
    PyObject *s = PyObject_Repr(obj);
    std::string r = s ? PyString_AS_STRING(s) : "<repr failed>";
    Py_XDECREF(s);
    return r;
}

// Normalizing turns a raw value into an exception instance before Str renders it. A missing value
// leaves only "Class: ".
std::string TakeError() {
    if (!PyErr_Occurred()) return "";
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    PyErr_NormalizeException(&t, &v, &tb);
    PyObject *name = PyObject_GetAttrString(t, "__name__");
    std::string r = (name ? PyString_AsString(name) : "?") + std::string(": ") + (v ? Str(v) : "");
    Py_XDECREF(name);
    Py_XDECREF(t);
    Py_XDECREF(v);
    Py_XDECREF(tb);
    PyErr_Clear();
    return r;
}

// The function-local statics make initialization run once; later calls return the same Ring
// without reinitializing.
const Ring &TestRing() {
    static Ring ring;
    static bool done = false;
    if (done) return ring;
    done = true;
    Py_Initialize();
    // Records whether the shared runtime module was already present before either module was
    // initialized.
    ring.runtime_module_was_absent = !PyDict_GetItemString(PyImport_GetModuleDict(), "swig_runtime_data4");
    // Record B brings class data for its own Leaf descriptor.
    RunPy("class LeafCls(object):\n    pass\n");
    // B's Leaf descriptor gets its class data before B is initialized, and A is initialized first.
    b_types[B_Leaf].clientdata = qr::MakeClassData(Global("LeafCls"));
    ring.dict_a = qr::InitModule("_qrt_a", a_methods, nullptr, &rec_a, a_consts);
    ring.dict_b = qr::InitModule("_qrt_b", b_methods, nullptr, &rec_b, nullptr);
    ring.a = &rec_a;
    ring.b = &rec_b;
    ring.a_types = a_types;
    ring.b_types = b_types;
    ring.a_casts = a_casts;
    ring.b_casts = b_casts;
    ring.a_methods = a_methods;
    ring.b_methods = b_methods;
    ring.ptr_const = &ptr_const_target;
    return ring;
}

}  // namespace rtest
