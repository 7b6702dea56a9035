// The global-variable link object and module constants.
#include "test_runtime_support.h"

#include "varsetters.h"

#include <cstdio>
#include <cstdlib>
#include <new>

using namespace rtest;

namespace {

long g_value = 5;
int g_setter_calls = 0;

PyObject *GetValue() { return qr::FromInt(g_value); }
int SetValue(PyObject *v) {
    ++g_setter_calls;
    int32_t x;
    int r = qr::ToInt32(v, &x);
    if (!qr::IsOk(r)) return qr::VariableError(r, "ns::value", "int");
    g_value = x;
    return 0;
}
PyObject *GetNothing() { return nullptr; }  // no value and no error
int SetRefused(PyObject *) { return 1; }    // failure without an error
PyObject *GetRaises() {
    PyErr_SetString(PyExc_KeyError, "getter");
    return nullptr;
}
// A writable C string of the library, and how often the array holding one
// watched copy has been freed.
char const *g_note = "the library's own";
void *g_watched = nullptr;
int g_watched_frees = 0;

PyObject *GetNote() { return qr::FromCString(g_note); }
int SetNote(PyObject *v) { return qr::VarCString(v, &g_note, "ns::note", "char const *") ? 0 : 1; }

int ReadOnlyMtu(PyObject *) { return qr::ReadOnlyVariable("Portset_DEF_MTU"); }
int ReadOnlyCdp(PyObject *) { return qr::ReadOnlyArrayVariable("HostCtl::Network::CDP_STATUS", "std::string []"); }

}  // namespace

// Array allocations of this binary, so a test can see a copy freed.
void *operator new[](std::size_t n) {
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete[](void *p) noexcept {
    if (p && p == g_watched) ++g_watched_frees;
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept { operator delete[](p); }

using RuntimeVarLink = RuntimeTest;

TEST_F(RuntimeVarLink, ReadWriteAndErrors) {
    g_value = 5;
    PyObject *link = qr::NewGlobalVarLink();
    qr::AddGlobalVariable(link, "value", GetValue, SetValue);
    qr::AddGlobalVariable(link, "Portset_DEF_MTU", GetValue, ReadOnlyMtu);
    qr::AddGlobalVariable(link, "CDP_STATUS", GetNothing, ReadOnlyCdp);
    qr::AddGlobalVariable(link, "quiet", GetNothing, SetRefused);
    qr::AddGlobalVariable(link, "raising", GetRaises, SetRefused);
    SetGlobal("cv", link);

    PyObject *r = Eval("(cv.value, str(cv), repr(cv))");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Repr(r), "(5, '(raising, quiet, CDP_STATUS, Portset_DEF_MTU, value)', '<Swig global variables>')");
    Py_DECREF(r);
    g_value = 6;  // nothing is cached
    ASSERT_TRUE(RunPy("assert cv.value == 6\ncv.value = 9\n"));
    EXPECT_EQ(g_value, 9);

    struct E {
        const char *code, *error;
    };
    E errors[] = {
        {"cv.missing", "NameError: Unknown C global variable"},
        {"cv.quiet", "NameError: Unknown C global variable"},
        {"cv.raising", "KeyError: 'getter'"},
        {"cv.missing = 1", "NameError: Unknown C global variable"},
        {"cv.quiet = 1", "NameError: Unknown C global variable"},
        {"cv.value = 'x'", "TypeError: in variable 'ns::value' of type 'int'"},
        {"cv.value = 2**40", "TypeError: in variable 'ns::value' of type 'int'"},
        {"cv.Portset_DEF_MTU = 1", "AttributeError: Variable Portset_DEF_MTU is read-only."},
        {"cv.CDP_STATUS = 1",
         "AttributeError: in variable 'read-only HostCtl::Network::CDP_STATUS' of type 'std::string []'"},
    };
    for (const E &e : errors) {
        PyObject *res = PyRun_String(e.code, Py_single_input, PyModule_GetDict(PyImport_AddModule("__main__")),
                                     PyModule_GetDict(PyImport_AddModule("__main__")));
        EXPECT_EQ(res, nullptr) << e.code;
        Py_XDECREF(res);
        EXPECT_EQ(TakeError(), e.error) << e.code;
    }
    // Deleting a variable is refused before any setter runs.
    g_setter_calls = 0;
    EXPECT_EQ(PyObject_DelAttrString(Global("cv"), "value"), 1);
    EXPECT_EQ(TakeError(), "TypeError: C global variable 'value' cannot be deleted");
    EXPECT_EQ(g_setter_calls, 0);
    EXPECT_EQ(g_value, 9);
    PyObject_DelAttrString(Global("cv"), "missing");
    EXPECT_EQ(TakeError(), "NameError: Unknown C global variable");

    std::FILE *f = std::tmpfile();
    ASSERT_EQ(PyObject_Print(Global("cv"), f, 0), 0);
    char buf[128] = {};
    std::rewind(f);
    std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_STREQ(buf, "Swig global variables (raising, quiet, CDP_STATUS, Portset_DEF_MTU, value)\n");
}

TEST_F(RuntimeVarLink, OneCvarPerProcessAndConstants) {
    PyObject *cvar = qr::GlobalVarLink();
    ASSERT_NE(cvar, nullptr);
    EXPECT_EQ(qr::GlobalVarLink(), cvar);
    EXPECT_STREQ(Py_TYPE(cvar)->tp_name, "swigvarlink");
    PyObject *plain = PyDict_New();
    qr::AddGlobalVariable(plain, "x", GetValue, SetValue);  // not a link: ignored
    EXPECT_EQ(PyDict_Size(plain), 0);
    PyObject *value = PyInt_FromLong(123456789);  // not a cached small int
    Py_INCREF(value);
    qr::InstallConstant(plain, "SystemInfoImpl_TELMOR_PARTITION_STORE", value);
    EXPECT_EQ(PyDict_GetItemString(plain, "SystemInfoImpl_TELMOR_PARTITION_STORE"), value);
    EXPECT_EQ(Py_REFCNT(value), 2);  // the dictionary's and ours: the creator's was dropped
    Py_DECREF(value);
    qr::InstallConstant(plain, "FAILED", nullptr);  // a failed creation installs nothing
    EXPECT_EQ(PyDict_Size(plain), 1);
    Py_DECREF(plain);
}

// Each assignment of a writable C string frees the copy the previous one
// stored, never a value the library put there itself, and a refused value
// changes nothing.
TEST_F(RuntimeVarLink, CStringAssignmentFreesOnlyItsOwnCopy) {
    PyObject *link = qr::NewGlobalVarLink();
    qr::AddGlobalVariable(link, "note", GetNote, SetNote);
    SetGlobal("cv", link);
    char const *library_value = "set by the library";
    struct Step {
        const char *code;   // run in Python; null: the library stores library_value
        const char *value;  // the variable's text afterwards (null: a null pointer)
        bool freed;         // the copy watched before the step was freed
        const char *error;
    };
    Step steps[] = {
        {"cv.note = 'one'", "one", false, ""},  // replaces the library's initial value
        {"cv.note = 'two'", "two", true, ""},
        {"cv.note = 5", "two", false, "TypeError: in variable 'ns::note' of type 'char const *'"},
        {"cv.note = None", nullptr, true, ""},
        {"cv.note = 'three'", "three", false, ""},
        {nullptr, "set by the library", false, ""},
        {"cv.note = 'four'", "four", false, ""},  // "three" may still be the library's: kept
        {"cv.note = 'five'", "five", true, ""},
    };
    char *taken = nullptr;  // the copy the library replaced, which it now owns
    for (const Step &s : steps) {
        std::string what = s.code ? s.code : "the library's own value";
        g_watched = const_cast<char *>(g_note);
        g_watched_frees = 0;
        if (s.code) {
            PyObject *res = PyRun_String(s.code, Py_single_input, PyModule_GetDict(PyImport_AddModule("__main__")),
                                         PyModule_GetDict(PyImport_AddModule("__main__")));
            Py_XDECREF(res);
        } else {
            taken = const_cast<char *>(g_note);
            g_note = library_value;
        }
        EXPECT_EQ(TakeError(), s.error) << what;
        if (s.value)
            EXPECT_STREQ(g_note, s.value) << what;
        else
            EXPECT_EQ(g_note, nullptr) << what;
        EXPECT_EQ(g_watched_frees, s.freed ? 1 : 0) << what;
    }
    g_watched = nullptr;
    delete[] taken;
}
