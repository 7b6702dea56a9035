// Converters at their boundaries (with 32-bit interpreter semantics by
// value), builders, and the wrapper protocol's messages and exceptions.
#include "test_runtime_support.h"

#include <stdexcept>

using namespace rtest;

namespace {

// One row of a converter table: the Python expression to evaluate, the expected return code (0 on
// success, otherwise ERR_TYPE or ERR_OVERFLOW), and the expected value, which is compared only
// when the code is 0.
struct Case {
    const char *expr;
    int code;
    long long value;
};

// Runs conv on each expression; checks the code, the value on success, and
// that no Python error is left behind.
template <class T>
void Check(int (*conv)(PyObject *, T *), std::initializer_list<Case> cases) {
    // Each expression is evaluated afresh and released at the end of its round, so no case sees
    // objects left over from another.
    for (const Case &c : cases) {
        PyObject *o = Eval(c.expr);
        ASSERT_NE(o, nullptr) << c.expr;
        // The output is value-initialized so it is never indeterminate, even when a failing
        // conversion leaves it untouched.
        T v = T();
        EXPECT_EQ(conv(o, &v), c.code) << c.expr;
        if (c.code == 0) {
            // Every type is widened to long long so one expected column serves all converters. For
            // example, uint64 2**64-1 is listed as -1 because the cast wraps it.
            EXPECT_EQ(static_cast<long long>(v), c.value) << c.expr;
        }
        // A second call with a null output must give the same code, so every converter here has to
        // work as a pure type probe and must not write through the pointer.
        EXPECT_EQ(conv(o, nullptr), c.code) << c.expr << " (no output)";
        // The converters report failure only through their return code. TakeError yields "" when
        // nothing is pending, so any exception they raise shows up here.
        EXPECT_EQ(TakeError(), "") << c.expr;
        Py_DECREF(o);
    }
}

// Short aliases keep the tables below readable.
const int TYPE = qr::ERR_TYPE, OVER = qr::ERR_OVERFLOW;

}  // namespace

using RuntimeConvert = RuntimeTest;

TEST_F(RuntimeConvert, SignedIntegers) {
    // Out-of-range values give TYPE rather than OVER for int32, so 2**31 and -2**31-1 fail like a
    // string or float would. A long such as 5L and a bool (True gives 1) are accepted.
    Check<int32_t>(qr::ToInt32, {{"2**31-1", 0, 2147483647},
                                 {"-2**31", 0, -2147483648LL},
                                 {"5L", 0, 5},
                                 {"True", 0, 1},
                                 {"2**31", TYPE, 0},
                                 {"2L**31", TYPE, 0},
                                 {"-2**31-1", TYPE, 0},
                                 {"3.0", TYPE, 0},
                                 {"'1'", TYPE, 0},
                                 {"None", TYPE, 0}});
    // -2**63 is spelled as -9223372036854775807LL - 1 because the positive literal
    // 9223372036854775808 does not fit in long long. One past either end, 2**63 or -2**63-1, gives
    // TYPE.
    Check<int64_t>(qr::ToInt64, {{"2**63-1", 0, 9223372036854775807LL},
                                 {"-2**63", 0, -9223372036854775807LL - 1},
                                 {"-2**40", 0, -1099511627776LL},
                                 {"7", 0, 7},
                                 {"False", 0, 0},
                                 {"2**63", TYPE, 0},
                                 {"-2**63-1", TYPE, 0},
                                 {"1.5", TYPE, 0},
                                 {"'x'", TYPE, 0}});
}

TEST_F(RuntimeConvert, UnsignedIntegers) {
    // With 32-bit semantics, a negative plain int (-1, -2**31) gives OVER, while a negative long
    // (-1L) or a value beyond the 32-bit int range (-2**31-1) gives TYPE. Values above 4294967295
    // also give TYPE.
    Check<uint32_t>(qr::ToUint32, {{"4294967295L", 0, 4294967295LL},
                                   {"2**31", 0, 2147483648LL},
                                   {"0", 0, 0},
                                   {"True", 0, 1},
                                   {"4294967296L", TYPE, 0},
                                   {"2**32", TYPE, 0},
                                   {"-1", OVER, 0},
                                   {"-2**31", OVER, 0},
                                   {"-1L", TYPE, 0},
                                   {"-2**31-1", TYPE, 0},
                                   {"1.0", TYPE, 0},
                                   {"None", TYPE, 0}});
    // For uint16, a value just over the range (65536) gives OVER, while 2**32 gives TYPE; the same
    // split applies to uint8 below.
    Check<uint16_t>(qr::ToUint16, {{"65535", 0, 65535}, {"65536", OVER, 0}, {"-1", OVER, 0}, {"2**32", TYPE, 0}});
    Check<uint8_t>(qr::ToUint8, {{"255L", 0, 255}, {"256", OVER, 0}, {"-1", OVER, 0}, {"'a'", TYPE, 0}});
    // 2**64-1 is expected as -1 only because Check casts the result to long long. A negative int
    // gives OVER, but a negative long or -2**40 gives TYPE.
    Check<uint64_t>(qr::ToUint64, {{"2**64-1", 0, -1},
                                   {"2**40", 0, 1099511627776LL},
                                   {"7", 0, 7},
                                   {"7L", 0, 7},
                                   {"2**64", TYPE, 0},
                                   {"-1", OVER, 0},
                                   {"-1L", TYPE, 0},
                                   {"-2**40", TYPE, 0},
                                   {"[]", TYPE, 0}});
}

TEST_F(RuntimeConvert, BoolAndChar) {
    // ToBool follows Python truth: an empty list, None and '' are false, while [0] and a plain
    // object() are true.
    Check<bool>(qr::ToBool, {{"[]", 0, 0}, {"[0]", 0, 1}, {"None", 0, 0}, {"''", 0, 0}, {"object()", 0, 1}});
    // A class whose truth test raises, used to see where the failure surfaces.
    ASSERT_TRUE(RunPy("class BadTruth(object):\n    def __nonzero__(self): raise KeyError('truth')\n"));
    PyObject *bad = Eval("BadTruth()");
    // Unlike the converters checked by Check, ToBool returns ERR_GENERIC and leaves the KeyError
    // pending.
    EXPECT_EQ(qr::ToBool(bad, nullptr), qr::ERR_GENERIC);
    EXPECT_EQ(TakeError(), "KeyError: 'truth'");  // left for the wrapper to replace
    // ProbeBool reports false and clears the error it caused.
    EXPECT_FALSE(qr::ProbeBool(bad));
    EXPECT_EQ(TakeError(), "");
    // ArgBool replaces the pending KeyError with a TypeError that names the method, the argument
    // index and the type.
    EXPECT_FALSE(qr::ArgBool(bad, nullptr, "f", 2, "bool"));
    EXPECT_EQ(TakeError(), "TypeError: in method 'f', argument 2 of type 'bool'");
    Py_DECREF(bad);
    // ToChar accepts a one-character string (its byte), '' and None (both 0), and integers from
    // -128 to 127; '\xff' is expected to read back as -1. Integers just outside that range give
    // OVER, while two-character strings, unicode and 2**40 give TYPE.
    Check<char>(qr::ToChar, {{"'x'", 0, 'x'},
                             {"''", 0, 0},
                             {"'\\xff'", 0, -1},
                             {"1", 0, 1},
                             {"127", 0, 127},
                             {"-128", 0, -128},
                             {"None", 0, 0},
                             {"128", OVER, 0},
                             {"-129", OVER, 0},
                             {"'ab'", TYPE, 0},
                             {"u'x'", TYPE, 0},
                             {"2**40", TYPE, 0}});
}

TEST_F(RuntimeConvert, CharArraysAndBuffers) {
    // The array is prefilled with '?' so that any write past the N bytes handed to ToCharArray
    // would show.
    char out[5] = {'?', '?', '?', '?', '?'};
    PyObject *s = PyString_FromString("abcd");
    // Four characters fill a four-byte array with no terminator added, so the fifth byte stays
    // '?'.
    EXPECT_EQ(qr::ToCharArray(s, out, 4), 0);
    EXPECT_EQ(std::string(out, 5), std::string("abcd?", 5));  // exactly N characters fit
    Py_DECREF(s);
    s = PyString_FromString("ab");
    // A shorter string is padded with NULs up to N.
    EXPECT_EQ(qr::ToCharArray(s, out, 4), 0);
    EXPECT_EQ(std::string(out, 4), std::string("ab\0\0", 4));
    Py_DECREF(s);
    s = PyString_FromString("abcde");
    // A string longer than N is refused with TYPE.
    EXPECT_EQ(qr::ToCharArray(s, out, 4), TYPE);
    Py_DECREF(s);

    // A three-byte string with an embedded NUL; the length comes from the Python object, not from
    // strlen.
    s = PyString_FromStringAndSize("a\0b", 3);
    char *p = nullptr;
    size_t n = 0;
    // Without copying, p points into the Python string's own storage, and n counts the terminating
    // NUL: 3 + 1 = 4.
    EXPECT_EQ(qr::ToCharBuffer(s, &p, &n, false), 0);
    EXPECT_EQ(p, PyString_AS_STRING(s));
    EXPECT_EQ(n, 4u);
    // With copying, the code is RESULT_NEW_OBJECT and the caller owns a new[] buffer, which must
    // be freed with delete[].
    EXPECT_EQ(qr::ToCharBuffer(s, &p, &n, true), qr::RESULT_NEW_OBJECT);
    EXPECT_NE(p, PyString_AS_STRING(s));
    EXPECT_EQ(std::string(p, 4), std::string("a\0b\0", 4));
    delete[] p;
    Py_DECREF(s);
    char text[] = "wrapped";
    // For a wrapped char pointer, the buffer is the wrapped pointer itself, and n is strlen + 1 =
    // 7 + 1 = 8.
    PyObject *w = qr::NewSwigObject(text, A(A_char), 0);
    EXPECT_EQ(qr::ToCharBuffer(w, &p, &n, false), 0);
    EXPECT_EQ(p, text);
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(qr::ToCharBuffer(w, &p, &n, true), qr::RESULT_NEW_OBJECT);
    EXPECT_STREQ(p, "wrapped");
    EXPECT_NE(p, text);
    delete[] p;
    Py_DECREF(w);
    // None converts successfully to a null pointer of length 0, even when copying is requested.
    EXPECT_EQ(qr::ToCharBuffer(Py_None, &p, &n, true), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0u);
    PyObject *u = Eval("u'x'");
    // Unicode is refused with TYPE and leaves no pending error, as the last check confirms.
    EXPECT_EQ(qr::ToCharBuffer(u, &p, &n, false), TYPE);
    Py_DECREF(u);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(RuntimeConvert, StdStrings) {
    std::string *out = nullptr;
    PyObject *s = PyString_FromStringAndSize("a\0b", 3);
    // A Python string yields a freshly allocated std::string that keeps the embedded NUL; the
    // caller owns it and deletes it.
    ASSERT_EQ(qr::ToStdString(s, &out), qr::RESULT_NEW_OBJECT);
    EXPECT_EQ(*out, std::string("a\0b", 3));
    delete out;
    Py_DECREF(s);
    // None succeeds with code 0 and a null result.
    EXPECT_EQ(qr::ToStdString(Py_None, &out), 0);
    EXPECT_EQ(out, nullptr);
    std::string held = "held";
    PyObject *w = qr::NewSwigObject(&held, A(A_string), 0);
    // A wrapped std::string yields its held pointer with code 0, so the caller must not delete it.
    EXPECT_EQ(qr::ToStdString(w, &out), 0);
    EXPECT_EQ(out, &held);  // borrowed, not copied
    Py_DECREF(w);
    PyObject *u = Eval("u'x'");
    // Unicode gives a negative code, and ProbeString agrees by refusing it while accepting None.
    EXPECT_LT(qr::ToStdString(u, &out), 0);
    EXPECT_FALSE(qr::ProbeString(u));
    EXPECT_TRUE(qr::ProbeString(Py_None));

    // StrArg objects are each used for a single conversion. When the second argument of Convert is
    // true, None fails with TypeError; when it is false, None fails with ValueError "invalid null
    // reference".
    qr::StrArg by_value, by_ref, unicode, good;
    EXPECT_FALSE(by_value.Convert(Py_None, true, "f", 2, "std::string"));
    EXPECT_EQ(TakeError(), "TypeError: in method 'f', argument 2 of type 'std::string'");
    EXPECT_FALSE(by_ref.Convert(Py_None, false, "f", 3, "std::string const &"));
    EXPECT_EQ(TakeError(),
              "ValueError: invalid null reference in method 'f', argument 3 of type 'std::string const &'");
    EXPECT_FALSE(unicode.Convert(u, false, "f", 2, "std::string const &"));
    EXPECT_EQ(TakeError(), "TypeError: in method 'f', argument 2 of type 'std::string const &'");
    Py_DECREF(u);
    s = PyString_FromString("text");
    ASSERT_TRUE(good.Convert(s, true, "f", 2, "std::string"));
    EXPECT_EQ(good.get(), "text");
    qr::CharPtrArg cp;
    // CharPtrArg hands out its own copy of the text, distinct from the Python string's buffer.
    ASSERT_TRUE(cp.Convert(s, "f", 2, "char *"));
    EXPECT_STREQ(cp.get(), "text");
    EXPECT_NE(cp.get(), PyString_AS_STRING(s));  // the library never writes into a Python string
    Py_DECREF(s);
}

// The builders mirror 32-bit ints: results from -2147483648 to 2147483647 become int, and anything
// outside becomes long (the trailing L in the repr).
TEST_F(RuntimeConvert, BuildersFollowThe32BitThresholds) {
    struct B {
        PyObject *o;
        const char *repr;
    };
    // A static buffer keeps its address valid after the test returns; the builder below only
    // records the pointer.
    static char buf[4] = "abc";
    // Each builder's fresh object is paired with its expected repr. Null C strings and arrays give
    // None. FromStdString keeps embedded NULs, and FromCharArray drops trailing NULs but keeps
    // inner ones: "ab\0c\0\0" with size 6 gives 'ab\x00c'.
    B cases[] = {
        {qr::FromUint32(2147483647u), "2147483647"},
        {qr::FromUint32(2147483648u), "2147483648L"},
        {qr::FromUint64(5), "5"},
        {qr::FromUint64(2147483648ull), "2147483648L"},
        {qr::FromUint64(~0ull), "18446744073709551615L"},
        {qr::FromInt64(-2147483648LL), "-2147483648"},
        {qr::FromInt64(-2147483649LL), "-2147483649L"},
        {qr::FromInt64(2147483648LL), "2147483648L"},
        {qr::FromInt(-5), "-5"},
        {qr::FromBool(true), "True"},
        {qr::FromChar('\1'), "'\\x01'"},
        {qr::FromCString(nullptr), "None"},
        {qr::FromCString("hi"), "'hi'"},
        {qr::FromStdString(std::string("a\0b", 3)), "'a\\x00b'"},
        {qr::FromCharArray("ab\0c\0\0", 6), "'ab\\x00c'"},
        {qr::FromCharArray(nullptr, 3), "None"},
        {qr::FromCharBuffer(nullptr, 3), "None"},
    };
    for (const B &c : cases) {
        ASSERT_NE(c.o, nullptr) << c.repr;
        EXPECT_EQ(Repr(c.o), c.repr);
        Py_DECREF(c.o);
    }
    // Over 2,147,483,647 bytes the buffer is wrapped as a char pointer.
    PyObject *huge = qr::FromCharBuffer(buf, 2147483648u);
    // The size is never used to read buf, which is why a 4-byte buffer can stand in for
    // 2,147,483,648 bytes; only the pointer and the char type are wrapped.
    ASSERT_TRUE(huge && qr::IsSwigObject(huge));
    EXPECT_EQ(reinterpret_cast<PySwigObject *>(huge)->ptr, buf);
    EXPECT_EQ(reinterpret_cast<PySwigObject *>(huge)->ty, A(A_char));
    Py_DECREF(huge);
}

using RuntimeProtocol = RuntimeTest;

TEST_F(RuntimeProtocol, ErrorClassesAndMessages) {
    struct E {
        int code;
        PyObject *cls;
    };
    // Codes -1 through -12 map to their classes. The out-of-table values -13 and 0 fall back to
    // RuntimeError, like -1 and -3.
    E table[] = {{-1, PyExc_RuntimeError},  {-2, PyExc_IOError},         {-3, PyExc_RuntimeError},
                 {-4, PyExc_IndexError},    {-5, PyExc_TypeError},       {-6, PyExc_ZeroDivisionError},
                 {-7, PyExc_OverflowError}, {-8, PyExc_SyntaxError},     {-9, PyExc_ValueError},
                 {-10, PyExc_SystemError},  {-11, PyExc_AttributeError}, {-12, PyExc_MemoryError},
                 {-13, PyExc_RuntimeError}, {0, PyExc_RuntimeError}};
    for (const E &e : table) EXPECT_EQ(qr::ErrorClassFor(e.code), e.cls) << e.code;

    // The generic code is reported as TypeError, with the method, the argument index and the
    // quoted type in the text.
    qr::ArgError(qr::ERR_GENERIC, "Portset_GetFlags", 1, "HostCtl::Network::Portset *");
    EXPECT_EQ(TakeError(), "TypeError: in method 'Portset_GetFlags', argument 1 of type 'HostCtl::Network::Portset *'");
    qr::ArgError(qr::ERR_OVERFLOW, "f", 2, "uint8");
    EXPECT_EQ(TakeError(), "OverflowError: in method 'f', argument 2 of type 'uint8'");
    qr::NullVarError("paramDesc::vals", "uint32 [4]");
    EXPECT_EQ(TakeError(), "ValueError: invalid null reference in variable 'paramDesc::vals' of type 'uint32 [4]'");
    // The prototype list is null-terminated. OverloadError returns nullptr so a wrapper can return
    // its result directly, and its message lists each prototype indented by four spaces, each
    // ending in a newline.
    const char *protos[] = {"incr(swig::PySwigIterator *,size_t)", "incr(swig::PySwigIterator *)", nullptr};
    EXPECT_EQ(qr::OverloadError("PySwigIterator_incr", protos), nullptr);
    EXPECT_EQ(TakeError(),
              "NotImplementedError: Wrong number of arguments for overloaded function "
              "'PySwigIterator_incr'.\n  Possible C/C++ prototypes are:\n"
              "    incr(swig::PySwigIterator *,size_t)\n    incr(swig::PySwigIterator *)\n");

    // The same -1 that overflows uint32 is a valid int32, so the two probes disagree while
    // ArgUint32 raises OverflowError.
    uint32_t v;
    PyObject *neg = PyInt_FromLong(-1);
    EXPECT_FALSE(qr::ArgUint32(neg, &v, "f", 3, "uint32"));
    EXPECT_EQ(TakeError(), "OverflowError: in method 'f', argument 3 of type 'uint32'");
    EXPECT_FALSE(qr::ProbeUint32(neg));
    EXPECT_TRUE(qr::ProbeInt32(neg));
    Py_DECREF(neg);
}

TEST_F(RuntimeProtocol, AppendErrorMessage) {
    // A string message of a pending error is extended after a space, and the exception class is
    // kept.
    PyErr_SetString(PyExc_ValueError, "bad value");
    qr::AppendErrorMessage("in element 2");
    EXPECT_EQ(TakeError(), "ValueError: bad value in element 2");
    // With nothing pending, the text alone becomes a RuntimeError.
    qr::AppendErrorMessage("alone");
    EXPECT_EQ(TakeError(), "RuntimeError: alone");
    // A pending error with no value is replaced by a RuntimeError that carries only the new text.
    PyErr_SetNone(PyExc_KeyError);
    qr::AppendErrorMessage("no value");
    EXPECT_EQ(TakeError(), "RuntimeError: no value");
}

TEST_F(RuntimeProtocol, NullSelfAndReferences) {
    // out starts out pointing at itself, a non-null marker, so the later check proves that ArgPtr
    // wrote nullptr.
    void *out = &out;
    // ArgSelf refuses None with ValueError, where ArgPtr below accepts it.
    EXPECT_FALSE(qr::ArgSelf(Py_None, &out, A(A_Root), "Root_Get", "Root *"));
    EXPECT_EQ(TakeError(), "ValueError: invalid null reference in method 'Root_Get', argument 1 of type 'Root *'");
    // A wrapper that holds a null pointer is refused as self too.
    PyObject *null_obj = qr::NewSwigObject(nullptr, A(A_Root), 0);
    EXPECT_FALSE(qr::ArgSelf(null_obj, &out, A(A_Root), "Root_Get", "Root *"));
    EXPECT_NE(TakeError().find("invalid null reference"), std::string::npos);
    Py_DECREF(null_obj);
    // ArgPtr turns None into a null pointer and succeeds.
    EXPECT_TRUE(qr::ArgPtr(Py_None, &out, A(A_Root), "Root_r_set", 1, "Root *"));  // setters skip
    EXPECT_EQ(out, nullptr);
    // A reference argument refuses None with the same null-reference ValueError as self.
    EXPECT_FALSE(qr::ArgRef(Py_None, &out, A(A_Root), "f", 2, "Root const &"));
    EXPECT_EQ(TakeError(), "ValueError: invalid null reference in method 'f', argument 2 of type 'Root const &'");
    PyObject *five = PyInt_FromLong(5);
    // An object that is not a wrapper gives TypeError, not ValueError.
    EXPECT_FALSE(qr::ArgSelf(five, &out, A(A_Root), "Root_Get", "Root *"));
    EXPECT_EQ(TakeError(), "TypeError: in method 'Root_Get', argument 1 of type 'Root *'");
    Py_DECREF(five);
}

namespace {
// Payload type raised as a library exception below.
struct Exc {
    std::string msg;
};
// Counts the calls to DeleteExc, so the test can tell whether the exception's owned object was
// destroyed.
int g_exc_deleted = 0;
// A varargs destroy function: ArgPtr with DISOWN and DESTROY hands over the pointer, which is then
// deleted and counted.
PyObject *DeleteExc(PyObject *, PyObject *args) {
    PyObject *o;
    void *p;
    if (!PyArg_ParseTuple(args, "O:delete_Exc", &o)) return nullptr;
    if (!qr::ArgPtr(o, &p, &rtest::TestRing().a_types[A_Exc], "delete_Exc", 1, "Exc *",
                    qr::POINTER_DISOWN | qr::POINTER_DESTROY))
        return nullptr;
    delete static_cast<Exc *>(p);
    ++g_exc_deleted;
    return qr::NoneResult();
}
PyMethodDef delete_exc = {"delete_Exc", DeleteExc, METH_VARARGS, nullptr};
}  // namespace

TEST_F(RuntimeProtocol, LibraryExceptionsBeforeAndAfterRegistration) {
    // TestRing is shared by the whole process and the registration below sets this clientdata, so
    // clearing it lets this test see the unregistered path again on a repeated run.
    A(A_Exc)->clientdata = nullptr;  // repeatable: not registered yet
    Exc *first = new Exc{"first"};
    // Without a registered class, the result is nullptr with a RuntimeError pending, whose value
    // is a bare wrapper that owns the object.
    EXPECT_EQ(qr::RaiseLibraryException(first, A(A_Exc)), nullptr);
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    EXPECT_EQ(t, PyExc_RuntimeError);
    ASSERT_TRUE(v && qr::IsSwigObject(v));
    EXPECT_EQ(reinterpret_cast<PySwigObject *>(v)->ptr, first);
    EXPECT_EQ(reinterpret_cast<PySwigObject *>(v)->own, 1);
    // Ownership is cleared first, so releasing v neither prints a leak line nor touches first,
    // which the test deletes itself.
    reinterpret_cast<PySwigObject *>(v)->own = 0;
    delete first;
    Py_XDECREF(t);
    Py_XDECREF(v);
    Py_XDECREF(tb);

    SetGlobal("delete_Exc", PyCFunction_New(&delete_exc, nullptr));
    // An exception class whose __swig_destroy__ is the counting destroy function.
    ASSERT_TRUE(RunPy("class ExcCls(Exception):\n    __swig_destroy__ = delete_Exc\n"));
    // Once the class is registered on A_Exc, later raises build instances of it.
    qr::RegisterClass(A(A_Exc), Global("ExcCls"));
    Exc *second = new Exc{"second"};
    // The return value is not needed; the exception is fetched from the pending error.
    qr::RaiseLibraryException(second, A(A_Exc));
    PyErr_Fetch(&t, &v, &tb);
    EXPECT_EQ(t, Global("ExcCls"));
    ASSERT_EQ(PyObject_IsInstance(v, Global("ExcCls")), 1);
    // GetThisObject reaches the wrapper held by the instance, which carries the raised pointer.
    EXPECT_EQ(qr::GetThisObject(v)->ptr, second);
    Py_XDECREF(t);
    Py_XDECREF(tb);
    g_exc_deleted = 0;
    // Dropping the last reference to the instance releases its owning wrapper, which calls
    // delete_Exc exactly once.
    Py_DECREF(v);  // the owned copy goes with the exception
    EXPECT_EQ(g_exc_deleted, 1);
}

TEST_F(RuntimeProtocol, StandardAndForeignExceptions) {
    // Standard-library error kinds map to Python classes: out_of_range becomes IndexError, and
    // invalid_argument becomes ValueError.
    qr::RaiseStdOutOfRange("index 7");
    EXPECT_EQ(TakeError(), "IndexError: index 7");
    qr::RaiseStdInvalidArgument("bad arg");
    EXPECT_EQ(TakeError(), "ValueError: bad arg");
    // RaiseForeign must run inside catch (...) so that it can inspect the current exception. A
    // std::exception gives its what() text, any other type gives "unknown C++ exception", and both
    // become RuntimeError.
    try {
        throw std::length_error("too long");
    } catch (...) {
        EXPECT_EQ(qr::RaiseForeign(), nullptr);
    }
    EXPECT_EQ(TakeError(), "RuntimeError: too long");
    try {
        throw 42;
    } catch (...) {
        qr::RaiseForeign();
    }
    EXPECT_EQ(TakeError(), "RuntimeError: unknown C++ exception");
}
