/*
 * Builds the element names used in sequence conversion errors, adds the failing element's index to
 * the message, and compiles here the two integer-vector fills that the header declares extern.
 */
#include "seq.h"

#include <cstring>

namespace qr {

std::string ElementName(swig_type_info *ety) {
    if (!ety) return "element";
    const char *s = ety->str ? ety->str : ety->name;
    // Only the text before the first '|' is kept and a trailing " *" is cut, so "Foo *|Bar" gives
    // "Foo".
    const char *bar = std::strchr(s, '|');
    std::string name(s, bar ? (size_t)(bar - s) : std::strlen(s));
    if (name.size() > 2 && name.compare(name.size() - 2, 2, " *") == 0) name.resize(name.size() - 2);
    return name;
}

void ElementError(swig_type_info *ety, Py_ssize_t index) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, ElementName(ety).c_str());
    char text[64];
    snprintf(text, sizeof text, "in sequence element %d ", (int)index);
    AppendErrorMessage(text);
}

template bool FillPlain<true>(PyObject *, std::vector<uint64_t> *, Py_ssize_t, swig_type_info *);
template bool FillPlain<false>(PyObject *, std::vector<uint64_t> *, Py_ssize_t, swig_type_info *);

}  // namespace qr
