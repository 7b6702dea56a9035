// The helpers generated wrappers call: argument conversion with the
// protocol's messages, overload probes and exception translation.
#include "qrinternal.h"

#include <cstring>
#include <exception>
#include <string>

namespace qr {

namespace {

// The shared message pattern: ArgError fills in the wrapper's name, the argument's position (self
// is 1) and the C/C++ type text.
const char kInMethod[] = "in method '%s', argument %d of type '%s'";

// Reports a failed converter result for an argument.
bool Fail(int code, const char *fn, int argn, const char *type) {
    // Always returns false, so a converter result can be checked as one expression: IsOk(r) ||
    // Fail(r, ...).
    ArgError(code, fn, argn, type);
    return false;
}

}  // namespace

PyObject *ArgError(int code, const char *fn, int argn, const char *type) {
    // ERR_GENERIC (-1), the code for an object that carries no convertible pointer, is reported as
    // ERR_TYPE (-5). Every other code picks its own exception class through ErrorClassFor.
    PyErr_Format(ErrorClassFor(code == ERR_GENERIC ? ERR_TYPE : code), kInMethod, fn, argn, type);
    return nullptr;
}

PyObject *NullRefError(const char *fn, int argn, const char *type) {
    PyErr_Format(PyExc_ValueError, "invalid null reference in method '%s', argument %d of type '%s'", fn, argn, type);
    return nullptr;
}

PyObject *NullVarError(const char *var, const char *type) {
    PyErr_Format(PyExc_ValueError, "invalid null reference in variable '%s' of type '%s'", var, type);
    return nullptr;
}

PyObject *OverloadError(const char *fn, const char *const *prototypes) {
    std::string msg = "Wrong number of arguments for overloaded function '";
    msg += fn;
    msg += "'.\n  Possible C/C++ prototypes are:\n";
    // A null prototypes array is accepted: the message then ends after the header line.
    for (const char *const *p = prototypes; p && *p; ++p) {
        msg += "    ";
        msg += *p;
        msg += "\n";
    }
    PyErr_SetString(PyExc_NotImplementedError, msg.c_str());
    return nullptr;
}

// ---- Class arguments --------------------------------------------------------

bool Unpack(PyObject *args, const char *format, Py_ssize_t n, PyObject **o) {
    // Fast path for an exact tuple of n items: the borrowed items go straight into o, without any
    // format parsing.
    if (PyTuple_Check(args) && PyTuple_GET_SIZE(args) == n) {
        for (Py_ssize_t i = 0; i < n; ++i) o[i] = PyTuple_GET_ITEM(args, i);
        return true;
    }
    // The wrong count: the interpreter's own parse gives its usual message.
    switch (n) {
        // PyArg_ParseTuple is variadic, so each count needs its own call. On a count mismatch it
        // fails with the interpreter's usual message.
        case 0:
            return PyArg_ParseTuple(args, format);
        case 1:
            return PyArg_ParseTuple(args, format, &o[0]);
        case 2:
            return PyArg_ParseTuple(args, format, &o[0], &o[1]);
        case 3:
            return PyArg_ParseTuple(args, format, &o[0], &o[1], &o[2]);
        case 4:
            return PyArg_ParseTuple(args, format, &o[0], &o[1], &o[2], &o[3]);
        case 5:
            return PyArg_ParseTuple(args, format, &o[0], &o[1], &o[2], &o[3], &o[4]);
        case 6:
            return PyArg_ParseTuple(args, format, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
        case 7:
            return PyArg_ParseTuple(args, format, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]);
        case 8:
            return PyArg_ParseTuple(args, format, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7]);
        default:
            // Above eight arguments the message is built by hand. The name is taken after ':' in
            // format, or is the whole format when there is no ':'. A non-tuple args counts as 0
            // given. For example, "OOOOOOOOO:f" with 3 arguments gives "f takes exactly 9
            // arguments (3 given)".
            PyErr_Format(PyExc_TypeError, "%s takes exactly %d arguments (%d given)",
                         std::strchr(format, ':') ? std::strchr(format, ':') + 1 : format, (int)n,
                         PyTuple_Check(args) ? (int)PyTuple_GET_SIZE(args) : 0);
            return false;
    }
}

bool UnpackNamed(PyObject *args, const char *fn, Py_ssize_t n, PyObject **o) {
    if (PyTuple_Check(args) && PyTuple_GET_SIZE(args) == n) {
        for (Py_ssize_t i = 0; i < n; ++i) o[i] = PyTuple_GET_ITEM(args, i);
        return true;
    }
    // Reached only when the count is wrong, so the format string is built only for the error. For
    // example, n = 2 and fn "foo" give "OO:foo".
    std::string format(static_cast<size_t>(n), 'O');
    format += ':';
    format += fn;
    return Unpack(args, format.c_str(), n, o);
}

bool ArgSelf(PyObject *obj, void **out, swig_type_info *ty, const char *fn, const char *type) {
    // ArgRef for argument 1, without the intermediate calls: every method
    // call passes through here.
    int r = SWIG_Python_ConvertPtrAndOwn(obj, out, ty, 0);
    if (!IsOk(r)) return Fail(r, fn, 1, type);
    // A successful conversion can still yield null, for example from None; a method's self must
    // not be null.
    if (*out) return true;
    NullRefError(fn, 1, type);
    return false;
}

bool ArgPtr(PyObject *obj, void **out, swig_type_info *ty, const char *fn, int argn, const char *type, int flags) {
    int r = SWIG_Python_ConvertPtrAndOwn(obj, out, ty, flags);
    // Unlike ArgRef, a null pointer is accepted here and passed on to the library.
    return IsOk(r) || Fail(r, fn, argn, type);
}

bool ArgArray(PyObject *obj, void **out, swig_type_info *ty, Py_ssize_t n, const char *fn, int argn, const char *type) {
    if (!ArgPtr(obj, out, ty, fn, argn, type)) return false;
    // A null pointer skips the extent check.
    if (!*out) return true;
    PySwigObject *s = GetThisObject(obj);
    // Only objects whose type carries this runtime's full layout, and so the extent field, are
    // checked. For example, extent 4 with n = 3 passes, while extent 0 (the default) with n = 3
    // fails.
    if (!s || !detail::IsFamilyObject(s) || s->extent >= n) return true;
    PyErr_Format(PyExc_ValueError, "in method '%s', argument %d of type '%s' points at fewer than %d elements", fn,
                 argn, type, (int)n);
    return false;
}

bool ArgRef(PyObject *obj, void **out, swig_type_info *ty, const char *fn, int argn, const char *type) {
    if (!ArgPtr(obj, out, ty, fn, argn, type)) return false;
    if (*out) return true;
    NullRefError(fn, argn, type);
    return false;
}

// ---- Scalar arguments -------------------------------------------------------

#define QR_SCALAR_ARG(Name, T)                                                      \
    bool Arg##Name(PyObject *o, T *v, const char *fn, int argn, const char *type) { \
        int r = To##Name(o, v);                                                     \
        return IsOk(r) || Fail(r, fn, argn, type);                                  \
    }                                                                               \
    bool Probe##Name(PyObject *o) { return IsOk(To##Name(o, nullptr)); }

// Each expansion defines ArgX, which raises the protocol message, and ProbeX, which passes a null
// out pointer so the converter only checks the object.
QR_SCALAR_ARG(Int32, int32_t)
QR_SCALAR_ARG(Uint32, uint32_t)
QR_SCALAR_ARG(Uint16, uint16_t)
QR_SCALAR_ARG(Uint8, uint8_t)
QR_SCALAR_ARG(Uint64, uint64_t)
QR_SCALAR_ARG(Int64, int64_t)
QR_SCALAR_ARG(Char, char)
#undef QR_SCALAR_ARG

bool ArgBool(PyObject *o, bool *v, const char *fn, int argn, const char *type) {
    int r = ToBool(o, v);
    return IsOk(r) || Fail(r, fn, argn, type);  // replaces the truth test's error
}

bool ProbeBool(PyObject *o) {
    if (IsOk(ToBool(o, nullptr))) return true;
    // A failed probe must not leave an exception pending, because the dispatcher goes on to try
    // the remaining overloads.
    PyErr_Clear();
    return false;
}

bool ArgCharArray(PyObject *o, char *v, size_t n, const char *fn, int argn, const char *type) {
    int r = ToCharArray(o, v, n);
    return IsOk(r) || Fail(r, fn, argn, type);
}

bool ProbeString(PyObject *o) { return IsOk(ToStdString(o, nullptr)); }

bool ProbeStdString(PyObject *o) {
    // As the conversion: no std::string comes from None or a null pointer.
    std::string *p = nullptr;
    // p receives either a new string or a borrowed wrapped one. Only a new one is deleted after
    // the check.
    int r = ToStdString(o, &p);
    if (!IsOk(r)) return false;
    bool found = p != nullptr;
    if (r & RESULT_NEW_OBJECT) delete p;
    return found;
}

bool ProbePtr(PyObject *o, swig_type_info *ty) {
    // A destroyed object of the right class still selects its overload, whose
    // conversion then reports it.
    int r = SWIG_Python_ConvertPtrAndOwn(o, nullptr, ty, 0);
    return IsOk(r) || r == ERR_VALUE;
}

// ---- String arguments -------------------------------------------------------

bool StrArg::Convert(PyObject *o, bool by_value, const char *fn, int argn, const char *type) {
    int r = ToStdString(o, &p_);
    // For a by-value parameter every failure, whatever its code, is reported as a type error.
    if (!IsOk(r)) return Fail(by_value ? ERR_TYPE : r, fn, argn, type);
    // The destructor deletes p_ only when the converter made a new string, never a borrowed one.
    owned_ = (r & RESULT_NEW_OBJECT) != 0;
    if (p_) return true;
    // A null string is a TypeError for a by-value parameter and an invalid null reference for a
    // const reference.
    if (by_value) return Fail(ERR_TYPE, fn, argn, type);
    NullRefError(fn, argn, type);
    return false;
}

bool CharPtrArg::Convert(PyObject *o, const char *fn, int argn, const char *type) {
    // Always a copy: the library may write through a char *, and the text of
    // a Python string must never change.
    int r = ToCharBuffer(o, &p_, nullptr, true);
    if (!IsOk(r)) return Fail(r, fn, argn, type);
    owned_ = (r & RESULT_NEW_OBJECT) != 0;
    // A null result is accepted and passed on as a null char *.
    return true;
}

// ---- Exceptions -------------------------------------------------------------

PyObject *RaiseLibraryException(void *copy, swig_type_info *ty) {
    // The wrapped object owns the heap copy, so the copy is deleted when the exception value dies.
    PyObject *obj = WrapPointer(copy, ty, POINTER_OWN);
    if (!obj) return nullptr;
    swig_class_data *data = detail::ClassData(ty);
    // The exception type is the Python class registered for the descriptor; it falls back to
    // RuntimeError when none is registered.
    PyErr_SetObject(data && data->klass ? data->klass : PyExc_RuntimeError, obj);
    // PyErr_SetObject holds its own reference to the value, so ours is dropped.
    Py_DECREF(obj);
    return nullptr;
}

PyObject *RaiseStdOutOfRange(const char *what) {
    PyErr_SetString(PyExc_IndexError, what);
    return nullptr;
}

PyObject *RaiseStdInvalidArgument(const char *what) {
    PyErr_SetString(PyExc_ValueError, what);
    return nullptr;
}

bool TakeForDelete(PyObject *args, void **out, swig_type_info *ty, const char *fn, const char *type) {
    // The format is made from the wrapper's name, for example "O:delete_Foo".
    std::string format = std::string("O:") + fn;
    PyObject *obj;
    if (!PyArg_ParseTuple(args, format.c_str(), &obj)) return false;
    // POINTER_DESTROY disowns the object and marks it dead, so later calls through it are refused.
    // An object that Python does not own fails with ERR_VALUE.
    return ArgPtr(obj, out, ty, fn, 1, type, POINTER_DISOWN | POINTER_DESTROY);
}

PyObject *RaiseForeign() {
    try {
        // Rethrows the exception being handled. This works only inside a catch block; with no
        // active exception, std::terminate is called.
        throw;
    } catch (const std::exception &e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
    }
    return nullptr;
}

}  // namespace qr
