// The wrapped-pointer object: texts, numbers, ownership methods, appended
// views, and deallocation through the registered destroy function.
#include "test_runtime_support.h"

#include <cstdio>
#include <vector>

using namespace rtest;

namespace {

// A descriptor with a '|'-separated display string; the repr uses its last alternative, 'thing_t
// *'.
swig_type_info thing_ty = {"_p_Thing", "Thing *|thing_t *", nullptr, nullptr, nullptr, 0};
// A descriptor without a display string, so the repr falls back to its name, _p_Bare.
swig_type_info plain_ty = {"_p_Bare", nullptr, nullptr, nullptr, nullptr, 0};

// delete_Thing in both calling styles: records what it destroyed.
std::vector<void *> g_deleted;

// Shared body of both calling styles. ArgPtr with DISOWN and DESTROY takes the pointer, which is
// only recorded, because the targets are static objects.
PyObject *DeleteThing(PyObject *obj) {
    void *p = nullptr;
    if (!qr::ArgPtr(obj, &p, &thing_ty, "delete_Thing", 1, "Thing *", qr::POINTER_DISOWN | qr::POINTER_DESTROY))
        return nullptr;
    g_deleted.push_back(p);
    return qr::NoneResult();
}
// In METH_VARARGS style the object arrives in a one-element tuple.
PyObject *DeleteVarargs(PyObject *, PyObject *args) {
    PyObject *obj;
    return PyArg_ParseTuple(args, "O:delete_Thing", &obj) ? DeleteThing(obj) : nullptr;
}
// In METH_O style the object arrives directly, so deallocation must support both styles.
PyObject *DeleteO(PyObject *, PyObject *obj) { return DeleteThing(obj); }
// Always fails, to check that a failing destroy function does not replace an exception already
// pending.
PyObject *DeleteRaises(PyObject *, PyObject *) {
    PyErr_SetString(PyExc_KeyError, "from the destroy function");
    return nullptr;
}
PyMethodDef delete_varargs = {"delete_Thing", DeleteVarargs, METH_VARARGS, nullptr};
PyMethodDef delete_o = {"delete_Thing_o", DeleteO, METH_O, nullptr};
PyMethodDef delete_raises = {"delete_raises", DeleteRaises, METH_VARARGS, nullptr};

// Registers a new-style class whose __swig_destroy__ is fn on thing_ty.
void RegisterThing(PyMethodDef *fn) {
    // SetGlobal consumes the new function's reference, and the class body picks thing_destroy up
    // from globals.
    SetGlobal("thing_destroy", PyCFunction_New(fn, nullptr));
    ASSERT_TRUE(RunPy("class Thing(object):\n    __swig_destroy__ = thing_destroy\n"));
    // Registering the class on thing_ty lets owned pointers of that type find the class and its
    // destroy function.
    qr::RegisterClass(&thing_ty, Global("Thing"));
}

// Deallocation prints leak lines through C stdio, and stdout is flushed before the capture is read
// so that buffered text is not lost.
std::string ReleaseCapturingStdout(PyObject *o) {
    testing::internal::CaptureStdout();
    Py_DECREF(o);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

using RuntimeSwigObject = RuntimeTest;

TEST_F(RuntimeSwigObject, ReprStrAndNumberSlots) {
    PyObject *o = qr::NewSwigObject(reinterpret_cast<void *>(0x0804a0b0), &thing_ty, 0);
    EXPECT_EQ(Repr(o), "<Swig Object of type 'thing_t *' at 0x804a0b0>");
    EXPECT_EQ(Str(o), "_b0a0040800000000_p_Thing");  // pointer bytes in memory order
    SetGlobal("o", o);
    // hex() and oct() give bare digits with no 0x or leading 0. int() stays an int because
    // 0x804a0b0 = 134521008 fits in 31 bits.
    PyObject *r = Eval("(hex(o), oct(o), int(o), long(o), type(int(o)) is int, o.__repr__())");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Repr(r),
              "('804a0b0', '1001120260', 134521008, 134521008L, True, "
              "\"<Swig Object of type 'thing_t *' at 0x804a0b0>\")");
    Py_DECREF(r);
    // Above 2**31 - 1 the pointer is a long, as on a 32-bit interpreter.
    SetGlobal("high", qr::NewSwigObject(reinterpret_cast<void *>(0x80000000UL), nullptr, 0));
    r = Eval("(int(high), hex(high), repr(high))");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Repr(r), "(2147483648L, '80000000', \"<Swig Object of type 'unknown' at 0x80000000>\")");
    Py_DECREF(r);
    PyObject *bare = qr::NewSwigObject(reinterpret_cast<void *>(0x10), &plain_ty, 0);
    EXPECT_EQ(Repr(bare), "<Swig Object of type '_p_Bare' at 0x10>");
    // print writes the repr.
    std::FILE *f = std::tmpfile();
    ASSERT_EQ(PyObject_Print(bare, f, 0), 0);
    char buf[128] = {};
    std::rewind(f);
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(buf, "<Swig Object of type '_p_Bare' at 0x10>");
    Py_DECREF(bare);
}

TEST_F(RuntimeSwigObject, CompareByPointerValueOnly) {
    // a and b share an address but have different types and are still equal while being distinct
    // objects. Ordering follows the address, so 0x1000 < 0x80000000 and cmp(c, a) is 1.
    SetGlobal("a", qr::NewSwigObject(reinterpret_cast<void *>(0x1000), &thing_ty, 0));
    SetGlobal("b", qr::NewSwigObject(reinterpret_cast<void *>(0x1000), &plain_ty, 0));
    SetGlobal("c", qr::NewSwigObject(reinterpret_cast<void *>(0x80000000UL), &thing_ty, 0));
    PyObject *r = Eval("(a == b, a is b, a < c, c > b, cmp(c, a), a != c)");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Repr(r), "(True, False, True, True, 1, True)");
    Py_DECREF(r);
}

TEST_F(RuntimeSwigObject, OwnershipMethods) {
    SetGlobal("o", qr::NewSwigObject(reinterpret_cast<void *>(0x20), &plain_ty, 0));
    // own() with an argument sets the flag and returns the previous value, so own(1) gives False
    // and own(0) gives True. disown() and acquire() return None.
    PyObject *r = Eval("(o.own(), o.own(1), o.own(), o.disown(), o.own(), o.acquire(), o.own(0), o.own())");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Repr(r), "(False, False, True, None, False, None, True, False)");
    Py_DECREF(r);
    // More than one argument is refused with TypeError.
    EXPECT_EQ(TryEval("o.own(1, 2)"), nullptr);
    EXPECT_NE(TakeError().find("TypeError"), std::string::npos);
}

TEST_F(RuntimeSwigObject, AppendedViews) {
    SetGlobal("a", qr::NewSwigObject(reinterpret_cast<void *>(0xa), &thing_ty, 0));
    SetGlobal("b", qr::NewSwigObject(reinterpret_cast<void *>(0xb), &plain_ty, 0));
    // append links b after a. next() returns the appended object, or None at the end, and the repr
    // concatenates the chain.
    ASSERT_TRUE(RunPy("a.append(b)\nassert a.next() is b and b.next() is None\n"));
    EXPECT_EQ(Repr(Global("a")), "<Swig Object of type 'thing_t *' at 0xa><Swig Object of type '_p_Bare' at 0xb>");
    // Appending a non-wrapper, appending a onto b, or appending a to itself is each refused with
    // TypeError or ValueError. b's link stays empty afterwards, as the check below shows.
    for (const char *bad : {"a.append(5)", "b.append(a)", "a.append(a)"}) {
        EXPECT_EQ(TryEval(bad), nullptr) << bad;
        std::string err = TakeError();
        EXPECT_TRUE(err.rfind("TypeError: append", 0) == 0 || err.rfind("ValueError: append", 0) == 0) << err;
    }
    EXPECT_EQ(Eval("b.next()"), Py_None);
    // Eval returned a new reference to None, which is released here.
    Py_DECREF(Py_None);
}

using RuntimeDealloc = RuntimeTest;

TEST_F(RuntimeDealloc, DestroyFunctionInBothCallingStyles) {
    // Static objects keep their addresses valid; the destroy functions only record them.
    static Plain a, b;
    for (PyMethodDef *fn : {&delete_varargs, &delete_o}) {
        RegisterThing(fn);
        g_deleted.clear();
        // A different target in each round lets the recorded pointer show which calling style ran.
        void *target = fn == &delete_o ? &b : &a;
        // POINTER_OWN makes the release call the destroy function. With POINTER_NO_SHADOW the
        // result is the bare wrapper, not a Thing instance.
        PyObject *o = qr::WrapPointer(target, &thing_ty, qr::POINTER_OWN | qr::POINTER_NO_SHADOW);
        // With a destroy function registered, no leak line is printed.
        EXPECT_EQ(ReleaseCapturingStdout(o), "");
        EXPECT_EQ(g_deleted, std::vector<void *>{target}) << fn->ml_name;
        // Borrowed objects are never destroyed.
        EXPECT_EQ(ReleaseCapturingStdout(qr::WrapPointer(target, &thing_ty, qr::POINTER_NO_SHADOW)), "");
        EXPECT_EQ(g_deleted.size(), 1u);
    }
    EXPECT_EQ(TakeError(), "");
}

TEST_F(RuntimeDealloc, LeakLineWithoutDestroyFunction) {
    static Plain p;
    // An owned pointer with no destroy function prints a leak line naming the descriptor, or
    // 'unknown' for a null one; an unowned one prints nothing.
    EXPECT_EQ(ReleaseCapturingStdout(qr::NewSwigObject(&p, &plain_ty, 1)),
              "swig/python detected a memory leak of type '_p_Bare', no destructor found.\n");
    EXPECT_EQ(ReleaseCapturingStdout(qr::NewSwigObject(&p, nullptr, 1)),
              "swig/python detected a memory leak of type 'unknown', no destructor found.\n");
    EXPECT_EQ(ReleaseCapturingStdout(qr::NewSwigObject(&p, &plain_ty, 0)), "");
}

TEST_F(RuntimeDealloc, DeleteMarksDeadAndNothingIsDestroyedTwice) {
    static Plain p;
    RegisterThing(&delete_varargs);
    g_deleted.clear();
    SetGlobal("t", qr::WrapPointer(&p, &thing_ty, qr::POINTER_OWN));  // a Thing shadow instance
    // Destroying through the Thing instance disowns the pointer and marks it dead.
    ASSERT_TRUE(RunPy("thing_destroy(t)\n"));
    EXPECT_EQ(g_deleted.size(), 1u);
    // A second destroy is refused with ValueError, so the pointer is recorded only once.
    EXPECT_EQ(TryEval("thing_destroy(t)"), nullptr);
    EXPECT_EQ(TakeError(), "ValueError: in method 'delete_Thing', argument 1 of type 'Thing *'");
    void *out = nullptr;
    // Other functions refuse the dead pointer in the same way.
    EXPECT_FALSE(qr::ArgPtr(Global("t"), &out, &thing_ty, "Thing_set", 1, "Thing *"));
    EXPECT_EQ(TakeError(), "ValueError: in method 'Thing_set', argument 1 of type 'Thing *'");
    // acquire() on a destroyed object must not lead to a second destroy.
    testing::internal::CaptureStdout();
    // Empty output means that releasing the re-acquired dead pointer neither destroys it again nor
    // prints a leak line.
    ASSERT_TRUE(RunPy("t.this.acquire()\ndel t\n"));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_deleted.size(), 1u);
}

TEST_F(RuntimeDealloc, DestroyErrorsDoNotDisturbAPendingException) {
    static Plain p;
    RegisterThing(&delete_raises);
    PyObject *o = qr::WrapPointer(&p, &thing_ty, qr::POINTER_OWN | qr::POINTER_NO_SHADOW);
    // The error is set before the release, so the destroy function runs while it is pending.
    PyErr_SetString(PyExc_IndexError, "pending");
    testing::internal::CaptureStderr();
    Py_DECREF(o);
    std::string err = testing::internal::GetCapturedStderr();
    // The destroy function's KeyError is reported on stderr instead of being raised.
    EXPECT_NE(err.find("from the destroy function"), std::string::npos) << err;
    // The error pending before the release comes back unchanged.
    EXPECT_EQ(TakeError(), "IndexError: pending");
}

using RuntimePacked = RuntimeTest;

TEST_F(RuntimePacked, TextsAndCompare) {
    // Byte-wise, 0x7f < 0x80 puts a before b. c sorts before a even though its bytes are all 0xff.
    unsigned char v1[3] = {0x00, 0x7f, 0xff}, v2[3] = {0x00, 0x80, 0x00}, v3[2] = {0xff, 0xff};
    PyObject *a = qr::NewSwigPacked(v1, 3, &thing_ty);
    v1[0] = 0x55;  // the object holds its own copy
    SetGlobal("a", a);
    SetGlobal("b", qr::NewSwigPacked(v2, 3, &thing_ty));
    SetGlobal("c", qr::NewSwigPacked(v3, 2, nullptr));
    // The text is '_' followed by each byte's hex in order, then the type name; the repr wraps it
    // in "<Swig Packed at ...>".
    EXPECT_EQ(Str(a), "_007fff_p_Thing");
    EXPECT_EQ(Repr(a), "<Swig Packed at _007fff_p_Thing>");
    PyObject *r = Eval("(a < b, c < a, a == a, cmp(b, a), str(c))");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Repr(r), "(True, True, True, 1, '_ffff')");
    Py_DECREF(r);
    std::vector<unsigned char> big(600, 0xee);  // hex text does not fit 1,024 bytes
    // 600 bytes would need 1,200 hex digits, so the repr and str fall back to the type name alone.
    PyObject *large = qr::NewSwigPacked(big.data(), big.size(), &thing_ty);
    EXPECT_EQ(Repr(large), "<Swig Packed _p_Thing>");
    EXPECT_EQ(Str(large), "_p_Thing");
    std::FILE *f = std::tmpfile();
    // Both prints end without a newline, so a single fgets reads them together.
    ASSERT_EQ(PyObject_Print(large, f, 0), 0);
    ASSERT_EQ(PyObject_Print(a, f, 0), 0);
    char buf[128] = {};
    std::rewind(f);
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(buf, "<Swig Packed _p_Thing><Swig Packed at _007fff_p_Thing>");
    Py_DECREF(large);
}

TEST(RuntimePackedText, FitsOrRefuses) {
    char buf[32];
    uint32_t v = 0x0804a0b0;
    // The output needs 1 + 2 × 4 + 7 + 1 = 17 bytes ('_', hex digits, name, NUL), which fits in
    // 32.
    ASSERT_TRUE(qr::PackedText(buf, sizeof buf, &v, 4, "_p_Pnic"));
    EXPECT_STREQ(buf, "_b0a00408_p_Pnic");
    EXPECT_FALSE(qr::PackedText(buf, 9, &v, 4, ""));  // needs at least 10 bytes
    EXPECT_TRUE(qr::PackedText(buf, 10, &v, 4, ""));
    // An empty name needs 1 + 8 + 1 = 10 bytes. Adding a 7-character name makes 17, which exceeds
    // 16, so the last call refuses.
    EXPECT_TRUE(qr::PackedText(buf, 16, &v, 4, "_p_Pni"));  // 9 + 6 + 1
    EXPECT_FALSE(qr::PackedText(buf, 16, &v, 4, "_p_Pnic"));
}
