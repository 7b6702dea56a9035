// The methods of a vector class, once for every std::vector< E >. Each
// generated wrapper is one call:
//
//   return qr::VectorOps< std::vector< uint32 > >::getitem(args, qi_Uint32Vector);
//
// Each function unpacks its arguments with the wrapper's name from ci,
// converts them with the protocol's messages, runs the operation, and
// returns a new reference or null with a Python exception set. Everything
// that does not depend on the element type lives in container.cpp, so an
// instantiation stays small.
#ifndef QORCTL_CONTAINERS_VECTOR_OPS_H
#define QORCTL_CONTAINERS_VECTOR_OPS_H

#include "ops_common.h"

#include <algorithm>
#include <vector>

namespace qr {

// Same shape as the set methods: unpack through Enter, convert, run one std::vector operation in a
// try block, and turn C++ exceptions into Python ones with cont::Translate. Vector iterators are
// random access, so Position checks an iterator by arithmetic rather than by walking.
template <class C>
struct VectorOps : CommonOps<C, VectorSlots> {
    typedef CommonOps<C, VectorSlots> Base;
    using Base::Enter;
    typedef typename C::value_type E;
    typedef typename C::iterator It;
    typedef swig::PySwigIterator_T<It> ItObj;
    typedef cont::ElemArg<E> Elem;

    // ---- methods without overloads ------------------------------------------

    static PyObject *capacity(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[1];
        C *c;
        // The capacity is returned as a uint32; no try block is needed since capacity() does not
        // throw.
        return Enter(args, ci, VM_capacity, 1, o, &c) ? FromUint32(static_cast<uint32_t>(c->capacity())) : nullptr;
    }

    static PyObject *pop(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[1];
        C *c;
        if (!Enter(args, ci, VM_pop, 1, o, &c)) return nullptr;
        try {
            // Thrown inside the try block so cont::Translate turns it into a Python exception;
            // back() on an empty vector would be undefined.
            if (c->empty()) throw std::out_of_range("pop from empty container");
            PyObject *r = cont::ElemValue<E>(c->back(), cont::Desc(ci.element));
            // The element is removed only after its Python object exists, so a failed conversion
            // leaves the vector whole.
            if (r) c->pop_back();
            return r;
        } catch (...) {
            return cont::Translate();
        }
    }

    static PyObject *getslice(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_getslice];
        PyObject *o[3];
        C *c;
        int32_t i, j;
        if (!Enter(args, ci, VM_getslice, 3, o, &c) || !cont::IndexArg(o[1], &i, ci, fn, 2) ||
            !cont::IndexArg(o[2], &j, ci, fn, 3))
            return nullptr;
        try {
            size_t n = c->size();
            // The start goes through CheckIndex and the end through SliceEnd; for size 5, i = 3
            // and j = 1 give last <= first and so an empty vector.
            size_t first = cont::CheckIndex(i, n);
            size_t last = cont::SliceEnd(j, n);
            // The slice is a new, separate vector wrapped with ownership; the range constructor
            // copies elements [first, last).
            return WrapOwned(last > first ? new C(c->begin() + first, c->begin() + last) : new C(), ci, 0);
        } catch (...) {
            return cont::Translate();
        }
    }

    static PyObject *setslice(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_setslice];
        PyObject *o[4];
        C *c;
        int32_t i, j;
        if (!Enter(args, ci, VM_setslice, 4, o, &c) || !cont::IndexArg(o[1], &i, ci, fn, 2) ||
            !cont::IndexArg(o[2], &j, ci, fn, 3))
            return nullptr;
        try {
            // The replacement is converted into seq, which frees it at scope exit when the
            // conversion made a new vector.
            SeqArg<C> seq;
            if (!seq.Convert(o[3], cont::Desc(ci.container), cont::Desc(ci.element), fn, 4,
                             (cont::FullSpelling(ci.spelled) + " const &").c_str()))
                return nullptr;
            size_t n = c->size();
            size_t first = cont::CheckIndex(i, n, true);
            // last is raised to first so the replaced range is never negative; i = 3, j = 1
            // replaces nothing and inserts at 3.
            size_t last = std::max(cont::SliceEnd(j, n), first);
            // The vector itself may come back as the sequence: insert from a copy.
            C self_copy;
            const C *v = &seq.get();
            // Passing the vector itself gives back the same container; std::vector::insert must
            // not take iterators into the vector it changes, so it reads from a copy.
            if (v == c) {
                self_copy = *c;
                v = &self_copy;
            }
            // k elements are replaced. When the new sequence is shorter, the range is erased and
            // the sequence inserted: [a,b,c,d,e] with first 1, last 3 and [x] gives [a,x,d,e].
            // Otherwise the first k are overwritten in place and the rest inserted after them:
            // with [x,y,z,w] it gives [a,x,y,z,w,d,e].
            size_t k = last - first;
            if (k > v->size()) {
                c->erase(c->begin() + first, c->begin() + last);
                c->insert(c->begin() + first, v->begin(), v->end());
            } else {
                std::copy(v->begin(), v->begin() + k, c->begin() + first);
                c->insert(c->begin() + last, v->begin() + k, v->end());
            }
            return NoneResult();
        } catch (...) {
            return cont::Translate();
        }
    }

    static PyObject *delslice(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_delslice];
        PyObject *o[3];
        C *c;
        int32_t i, j;
        if (!Enter(args, ci, VM_delslice, 3, o, &c) || !cont::IndexArg(o[1], &i, ci, fn, 2) ||
            !cont::IndexArg(o[2], &j, ci, fn, 3))
            return nullptr;
        try {
            size_t n = c->size();
            size_t first = cont::CheckIndex(i, n, true);
            size_t last = cont::SliceEnd(j, n);
            // erase with first after last is undefined, so an empty or reversed slice does
            // nothing.
            if (first < last) c->erase(c->begin() + first, c->begin() + last);
            return NoneResult();
        } catch (...) {
            return cont::Translate();
        }
    }

    static PyObject *delitem(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[2];
        C *c;
        int32_t i;
        if (!Enter(args, ci, VM_delitem, 2, o, &c) || !cont::IndexArg(o[1], &i, ci, ci.names[VM_delitem], 2))
            return nullptr;
        try {
            // CheckIndex runs before the offset is added to begin(), so an out-of-range iterator
            // is never formed.
            c->erase(c->begin() + cont::CheckIndex(i, c->size()));
            return NoneResult();
        } catch (...) {
            return cont::Translate();
        }
    }

    static PyObject *getitem(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[2];
        C *c;
        int32_t i;
        if (!Enter(args, ci, VM_getitem, 2, o, &c) || !cont::IndexArg(o[1], &i, ci, ci.names[VM_getitem], 2))
            return nullptr;
        try {
            // ElemRef is given the element in place, as in front and back; pop instead hands
            // ElemValue an element that is about to be removed.
            return cont::ElemRef<E>((*c)[cont::CheckIndex(i, c->size())], cont::Desc(ci.element));
        } catch (...) {
            return cont::Translate();
        }
    }

    // The element is converted before the index is tested.
    static PyObject *setitem(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_setitem];
        PyObject *o[3];
        C *c;
        int32_t i;
        if (!Enter(args, ci, VM_setitem, 3, o, &c) || !cont::IndexArg(o[1], &i, ci, fn, 2)) return nullptr;
        try {
            Elem e;
            // The size is read after the element is converted, so the index is checked against the
            // vector as it is at the assignment.
            if (!cont::ElemConvert(e, o[2], ci, fn, 3, kValueRef)) return nullptr;
            (*c)[cont::CheckIndex(i, c->size())] = e.get();
            return NoneResult();
        } catch (...) {
            return cont::Translate();
        }
    }

    // append and push_back differ only in slot, which Enter and the error messages use for the
    // method's name.
    static PyObject *append(PyObject *args, const ContainerInfo &ci) { return PushBack(args, ci, VM_append); }
    static PyObject *push_back(PyObject *args, const ContainerInfo &ci) { return PushBack(args, ci, VM_push_back); }

    static PyObject *get_allocator(PyObject *args, const ContainerInfo &ci) {
        typedef typename C::allocator_type A;
        PyObject *o[1];
        C *c;
        if (!Enter(args, ci, VM_get_allocator, 1, o, &c)) return nullptr;
        try {
            A *a = new A(c->get_allocator());
            PyObject *r = WrapPointer(a, cont::Desc(ci.allocator), POINTER_OWN);
            // The allocator copy belongs to nothing if wrapping fails, so it is freed here.
            if (!r) delete a;
            return r;
        } catch (...) {
            return cont::Translate();
        }
    }

    static PyObject *pop_back(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[1];
        C *c;
        if (!Enter(args, ci, VM_pop_back, 1, o, &c)) return nullptr;
        // pop_back, front and back on an empty vector are undefined, so each is refused first;
        // none of them needs a try block.
        if (c->empty()) return RaiseStdOutOfRange("pop_back from empty container");
        c->pop_back();
        return NoneResult();
    }

    static PyObject *front(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[1];
        C *c;
        if (!Enter(args, ci, VM_front, 1, o, &c)) return nullptr;
        if (c->empty()) return RaiseStdOutOfRange("front of empty container");
        return cont::ElemRef<E>(c->front(), cont::Desc(ci.element));
    }

    static PyObject *back(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[1];
        C *c;
        if (!Enter(args, ci, VM_back, 1, o, &c)) return nullptr;
        if (c->empty()) return RaiseStdOutOfRange("back of empty container");
        return cont::ElemRef<E>(c->back(), cont::Desc(ci.element));
    }

    static PyObject *assign(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_assign];
        PyObject *o[3];
        C *c;
        uint32_t n;
        if (!Enter(args, ci, VM_assign, 3, o, &c) || !cont::CountArg(o[1], &n, ci, fn, 2)) return nullptr;
        try {
            Elem e;
            if (!cont::ElemConvert(e, o[2], ci, fn, 3, kValueRef)) return nullptr;
            // assign replaces the whole contents with n copies of the element; assign(3, x) on [a,
            // b] gives [x, x, x].
            c->assign(n, e.get());
            return NoneResult();
        } catch (...) {
            return cont::Translate();
        }
    }

    static PyObject *reserve(PyObject *args, const ContainerInfo &ci) {
        PyObject *o[2];
        C *c;
        uint32_t n;
        if (!Enter(args, ci, VM_reserve, 2, o, &c) || !cont::CountArg(o[1], &n, ci, ci.names[VM_reserve], 2))
            return nullptr;
        try {
            // reserve never shrinks; a request beyond max_size throws std::length_error, which
            // Translate turns into a Python error.
            c->reserve(n);
            return NoneResult();
        } catch (...) {
            return cont::Translate();
        }
    }

    // ---- overloaded methods -------------------------------------------------

    // erase(iterator) | erase(iterator, iterator): the iterator after the
    // removed elements. The argument count picks the form, so an argument
    // that is no iterator of this vector is a TypeError of that argument.
    static PyObject *erase(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_erase];
        Py_ssize_t argc = cont::ArgCount(args);
        // Unlike the set's erase, the argument count alone picks the form, and IteratorArg then
        // reports a non-iterator as an error of argument 2.
        if (argc == 2 && cont::ProbeSelf(args, ci)) {
            PyObject *o[2];
            C *c;
            ItObj *it;
            if (!Enter(args, ci, VM_erase, 2, o, &c) || !cont::IteratorArg(o[1], &it, ci, fn, 2)) return nullptr;
            try {
                // end() is refused since erasing it is undefined; the result is an iterator at the
                // element that followed the removed one.
                return cont::OpenIterator(*c, c->erase(Position(*c, it, false)), ci);
            } catch (...) {
                return cont::Translate();
            }
        }
        if (argc == 3 && cont::ProbeSelf(args, ci)) {
            PyObject *o[3];
            C *c;
            ItObj *first, *last;
            if (!Enter(args, ci, VM_erase, 3, o, &c) || !cont::IteratorArg(o[1], &first, ci, fn, 2) ||
                !cont::IteratorArg(o[2], &last, ci, fn, 3))
                return nullptr;
            try {
                // Both ends may be end(); random-access iterators let l < f be tested directly,
                // and f == l erases nothing and returns f.
                It f = Position(*c, first, true), l = Position(*c, last, true);
                if (l < f) throw std::invalid_argument("invalid iterator range");
                return cont::OpenIterator(*c, c->erase(f, l), ci);
            } catch (...) {
                return cont::Translate();
            }
        }
        return cont::VectorOverloadError(ci, VM_erase);
    }

    // resize(count) | resize(count, element).
    static PyObject *resize(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_resize];
        Py_ssize_t argc = cont::ArgCount(args);
        // The count form needs ProbeUint32 to accept argument 1; resize(n) value-initializes new
        // elements, so resize(4) on [a] gives [a, E(), E(), E()].
        if (argc == 2 && cont::ProbeSelf(args, ci) && ProbeUint32(cont::ArgAt(args, 1))) {
            PyObject *o[2];
            C *c;
            uint32_t n;
            if (!Enter(args, ci, VM_resize, 2, o, &c) || !cont::CountArg(o[1], &n, ci, fn, 2)) return nullptr;
            try {
                c->resize(n);
                return NoneResult();
            } catch (...) {
                return cont::Translate();
            }
        }
        // The element form needs both probes to pass before anything is unpacked.
        if (argc == 3 && cont::ProbeSelf(args, ci) && ProbeUint32(cont::ArgAt(args, 1)) && ProbeElem(args, 2, ci)) {
            PyObject *o[3];
            C *c;
            uint32_t n;
            if (!Enter(args, ci, VM_resize, 3, o, &c) || !cont::CountArg(o[1], &n, ci, fn, 2)) return nullptr;
            try {
                Elem e;
                if (!cont::ElemConvert(e, o[2], ci, fn, 3, kValueRef)) return nullptr;
                c->resize(n, e.get());
                return NoneResult();
            } catch (...) {
                return cont::Translate();
            }
        }
        return cont::VectorOverloadError(ci, VM_resize);
    }

    // insert(iterator, element) -> iterator at the new element |
    // insert(iterator, count, element) -> None. As in erase, an argument 2
    // that is no iterator of this vector is a TypeError of argument 2.
    static PyObject *insert(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_insert];
        Py_ssize_t argc = cont::ArgCount(args);
        // A non-iterator argument 2 goes to NotAnIterator, which reports it as an error of that
        // argument rather than as an unmatched overload.
        if (argc == 3 && cont::ProbeSelf(args, ci) && !cont::ProbeIterator(args, 1, ci))
            return NotAnIterator(args, ci, VM_insert, 3);
        if (argc == 4 && cont::ProbeSelf(args, ci) && !cont::ProbeIterator(args, 1, ci))
            return NotAnIterator(args, ci, VM_insert, 4);
        // Inserting at end() appends, so Position allows end; the result points at the new
        // element.
        if (argc == 3 && cont::ProbeSelf(args, ci) && ProbeElem(args, 2, ci)) {
            PyObject *o[3];
            C *c;
            ItObj *it;
            if (!Enter(args, ci, VM_insert, 3, o, &c) || !cont::IteratorArg(o[1], &it, ci, fn, 2)) return nullptr;
            try {
                Elem e;
                if (!cont::ElemConvert(e, o[2], ci, fn, 3, kValueRef)) return nullptr;
                return cont::OpenIterator(*c, c->insert(Position(*c, it, true), e.get()), ci);
            } catch (...) {
                return cont::Translate();
            }
        }
        // Count form: n copies are inserted before the position, so insert(begin, 2, x) on [a]
        // gives [x, x, a].
        if (argc == 4 && cont::ProbeSelf(args, ci) && ProbeUint32(cont::ArgAt(args, 2)) && ProbeElem(args, 3, ci)) {
            PyObject *o[4];
            C *c;
            ItObj *it;
            uint32_t n;
            if (!Enter(args, ci, VM_insert, 4, o, &c) || !cont::IteratorArg(o[1], &it, ci, fn, 2) ||
                !cont::CountArg(o[2], &n, ci, fn, 3))
                return nullptr;
            try {
                Elem e;
                if (!cont::ElemConvert(e, o[3], ci, fn, 4, kValueRef)) return nullptr;
                c->insert(Position(*c, it, true), n, e.get());
                return NoneResult();
            } catch (...) {
                return cont::Translate();
            }
        }
        return cont::VectorOverloadError(ci, VM_insert);
    }

    // new_<Vector>() | (sequence) | (count) | (count, element). With one
    // argument a count is tried before a sequence.
    static PyObject *new_(PyObject *args, const ContainerInfo &ci) {
        const char *fn = ci.names[VM_new];
        Py_ssize_t argc = cont::ArgCount(args);
        try {
            if (argc == 0) {
                if (!cont::Parse(args, fn, 0, nullptr)) return nullptr;
                return WrapOwned(new C(), ci, POINTER_NO_SHADOW);
            }
            // A count builds that many value-initialized elements, so new_(3) gives a vector of
            // three.
            if (argc == 1 && ProbeUint32(cont::ArgAt(args, 0))) {
                PyObject *o[1];
                uint32_t n;
                if (!cont::Parse(args, fn, 1, o) || !cont::CountArg(o[0], &n, ci, fn, 1)) return nullptr;
                return WrapOwned(new C(n), ci, POINTER_NO_SHADOW);
            }
            // The probe tests only string elements, so any other bad element surfaces in the full
            // conversion below as an error of argument 1; a wrapped vector gives r of 0 and is
            // copied.
            if (argc == 1 && SeqProbe<C>(cont::ArgAt(args, 0), cont::Desc(ci.container), cont::Desc(ci.element))) {
                PyObject *o[1];
                if (!cont::Parse(args, fn, 1, o)) return nullptr;
                C *src = nullptr;
                int r = SeqToContainer<C>(o[0], &src, cont::Desc(ci.container), cont::Desc(ci.element));
                if (!IsOk(r)) return ArgError(r, fn, 1, cont::TypeText(ci, " const &").c_str());
                if (!src) return NullRefError(fn, 1, cont::TypeText(ci, " const &").c_str());
                // A freshly converted sequence becomes the new vector as it is.
                return WrapOwned((r & RESULT_NEW_OBJECT) ? src : new C(*src), ci, POINTER_NO_SHADOW);
            }
            PyErr_Clear();  // a failed sequence probe describes its element
            // Count and element: (2, x) gives [x, x].
            if (argc == 2 && ProbeUint32(cont::ArgAt(args, 0)) && ProbeElem(args, 1, ci)) {
                PyObject *o[2];
                uint32_t n;
                Elem e;
                if (!cont::Parse(args, fn, 2, o) || !cont::CountArg(o[0], &n, ci, fn, 1) ||
                    !cont::ElemConvert(e, o[1], ci, fn, 2, kValueRef))
                    return nullptr;
                return WrapOwned(new C(n, e.get()), ci, POINTER_NO_SHADOW);
            }
        } catch (...) {
            return cont::Translate();
        }
        return cont::VectorOverloadError(ci, VM_new);
    }

private:
    static constexpr const char *kValueRef = "::value_type const &";

    // The element is converted before the vector is touched, so a failed conversion changes
    // nothing.
    static PyObject *PushBack(PyObject *args, const ContainerInfo &ci, int slot) {
        PyObject *o[2];
        C *c;
        if (!Enter(args, ci, slot, 2, o, &c)) return nullptr;
        try {
            Elem e;
            if (!cont::ElemConvert(e, o[1], ci, ci.names[slot], 2, kValueRef)) return nullptr;
            c->push_back(e.get());
            return NoneResult();
        } catch (...) {
            return cont::Translate();
        }
    }

    // The position of an iterator argument in c: it must belong to c and lie
    // in [begin, end] ([begin, end) without allow_end). Positions are
    // compared as numbers, so a stale iterator is refused without reading
    // through it.
    static It Position(C &c, ItObj *it, bool allow_end) {
        cont::CheckOwner(it->owner(), &c);
        // Subtracting iterators only computes an offset, so nothing is read through it; for a
        // vector of 4 an iterator at begin() + 4 gives d = 4, accepted only with allow_end.
        ptrdiff_t d = it->get_current() - c.begin();
        ptrdiff_t n = static_cast<ptrdiff_t>(c.size());
        if (d < 0 || d > n || (d == n && !allow_end)) throw std::invalid_argument("iterator out of range");
        // The position is rebuilt from c.begin() so the returned iterator is one of c's own.
        return c.begin() + d;
    }

    // Argument 2 of an n-argument call of slot is no iterator of this vector:
    // the checks of argument 1, then the TypeError of argument 2.
    static PyObject *NotAnIterator(PyObject *args, const ContainerInfo &ci, int slot, int n) {
        PyObject *o[4];
        C *c;
        ItObj *it;
        // IteratorArg is expected to fail here and set the TypeError of argument 2; if it succeeds
        // after all, the overload error is reported instead.
        if (Enter(args, ci, slot, n, o, &c) && cont::IteratorArg(o[1], &it, ci, ci.names[slot], 2))
            return cont::VectorOverloadError(ci, slot);
        return nullptr;
    }

    static PyObject *WrapOwned(C *p, const ContainerInfo &ci, int flags) {
        PyObject *r = WrapPointer(p, cont::Desc(ci.container), POINTER_OWN | flags);
        // If wrapping fails nothing owns p, so it is deleted here.
        if (!r) delete p;
        return r;
    }

    static bool ProbeElem(PyObject *args, Py_ssize_t i, const ContainerInfo &ci) {
        // Only tests argument i against the element descriptor, for choosing an overload before
        // Enter unpacks anything.
        return Elem::Probe(cont::ArgAt(args, i), cont::Desc(ci.element));
    }
};

}  // namespace qr

#endif
