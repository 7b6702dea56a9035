// Iterator objects: bounds of bounded and unbounded iterators, comparison
// across iterator types, arithmetic, following a changing vector, and the
// iterator arguments of erase and insert.
#include "test_containers_support.h"

#include <memory>

using namespace ctest;
using rtest::RunPy;

namespace {

typedef ContainersTest ContainersIterator;

// The element an iterator reads, as repr ("<stop>" when it is at a bound).
std::string ValueAt(swig::PySwigIterator *it) {
    // value() throws stop_iteration when the position holds no element.
    try {
        return Take(it->value());
    } catch (const swig::stop_iteration &) {
        return "<stop>";
    }
}

// Values of next() until StopIteration.
std::string Drain(swig::PySwigIterator *it) {
    std::string out;
    try {
        // The cap of 100 calls keeps an iterator that never stops from hanging the test.
        for (int i = 0; i < 100; ++i) out += Take(it->next()) + " ";
    } catch (const swig::stop_iteration &) {
        out += "<stop>";
    }
    return out;
}

TEST_F(ContainersIterator, BoundedStopsAtBothEnds) {
    RunPy("v = new_Uint64Vector([1, 2])\nit = Uint64Vector_iterator(v)");
    swig::PySwigIterator *it = It("it");
    EXPECT_EQ(Drain(it), "1 2 <stop>");
    EXPECT_EQ(ValueAt(it), "<stop>");  // stays at end
    // previous() from the end yields the last element, 2.
    EXPECT_EQ(Take(it->previous()), "2");

    RunPy("it = Uint64Vector_iterator(v)");
    it = It("it");
    // A fresh bounded iterator starts at the first element, so previous() has nowhere to go.
    EXPECT_THROW(it->previous(), swig::stop_iteration);
    RunPy("w = new_Uint64Vector([1, 2, 3])\nit = Uint64Vector_iterator(w)");
    it = It("it");
    // Five steps from the first of three elements pass the end after three steps, and the iterator
    // throws there.
    EXPECT_THROW(it->incr(5), swig::stop_iteration);
    EXPECT_EQ(ValueAt(it), "<stop>");  // the steps taken stay taken
    // Three steps back from the end land on the first element, which proves the iterator stood at
    // the end.
    it->decr(3);
    EXPECT_EQ(ValueAt(it), "1");
    // advance(-1) from the first element would leave the bounds.
    EXPECT_THROW(it->advance(-1), swig::stop_iteration);
}

TEST_F(ContainersIterator, BoundedKeepsItsSequenceAlive) {
    RunPy("import sys\nv = new_Uint64Vector([1])\nbefore = sys.getrefcount(v)\nit = Uint64Vector_iterator(v)");
    // The iterator holds exactly one reference to its vector.
    EXPECT_EQ(Show("sys.getrefcount(v) - before"), "1");
    int destroyed = iterators_destroyed;
    RunPy("del it");
    // Deleting the Python name destroys the iterator and gives that reference back.
    EXPECT_EQ(iterators_destroyed, destroyed + 1);
    EXPECT_EQ(Show("sys.getrefcount(v) - before"), "0");
}

TEST_F(ContainersIterator, UnboundedMovesFreelyButReadsOnlyInside) {
    RunPy(
        "v = new_Uint64Vector([1, 2, 3])\nb = Uint64Vector_begin(v)\ne = Uint64Vector_end(v)\n"
        "r = Uint64Vector_rbegin(v)\nre = Uint64Vector_rend(v)");
    swig::PySwigIterator *b = It("b");
    EXPECT_EQ(ValueAt(b), "1");
    // An unbounded iterator moves past the end without throwing; only reading there stops.
    EXPECT_NO_THROW(b->incr(10));
    EXPECT_EQ(ValueAt(b), "<stop>");
    // From position 10, nine steps back reach index 1, which holds 2.
    b->decr(9);
    EXPECT_EQ(ValueAt(b), "2");
    EXPECT_EQ(ValueAt(It("e")), "<stop>");
    EXPECT_EQ(ValueAt(It("re")), "<stop>");
    swig::PySwigIterator *r = It("r");
    // A reverse iterator reads from the back and ends equal to rend.
    EXPECT_EQ(Drain(r), "3 2 1 <stop>");
    EXPECT_TRUE(r->equal(*It("re")));
    // A value read is an owned copy for wrapped scalars.
    RunPy("u = new_Uint32Vector([u32(4)])\nub = Uint32Vector_begin(u)");
    PyObject *x = It("ub")->value();
    EXPECT_EQ(qr::GetThisObject(x)->own, 1);
    // Changing the vector afterwards leaves the copy already read at 4.
    RunPy("Uint32Vector___setitem__(u, 0, 5)");
    EXPECT_EQ(TakeU32(x), 4u);
}

TEST_F(ContainersIterator, ComparisonAndDistance) {
    RunPy(
        "v = new_Uint64Vector([1, 2, 3])\nw = new_Uint64Vector([1, 2, 3])\ns = new_StringVector(['x'])\n"
        "a = Uint64Vector_begin(v)\nb = Uint64Vector_begin(v)\nc = Uint64Vector_begin(w)\n"
        "k = Uint64Vector_iterator(v)\nt = StringVector_begin(s)");
    swig::PySwigIterator *a = It("a"), *b = It("b");
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(a->equal(*It("k")));  // bounded and unbounded share the iterator type
    // b now stands two elements after a. sub is signed, while distance counts from the receiver to
    // its argument.
    b->incr(2);
    EXPECT_TRUE(*a != *b);
    EXPECT_EQ(b->sub(*a), 2);
    EXPECT_EQ(a->sub(*b), -2);
    EXPECT_EQ(a->distance(*b), 2);
    try {
        // Iterators over different element types cannot be compared.
        a->equal(*It("t"));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "bad iterator type");
    }
    try {
        // Same element type but a different vector, so distance refuses.
        a->distance(*It("c"));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "iterators of different containers");
    }
}

TEST_F(ContainersIterator, Arithmetic) {
    RunPy("v = new_Uint64Vector([1, 2, 3])\na = Uint64Vector_iterator(v)");
    swig::PySwigIterator *a = It("a");
    // add returns a new iterator owned by the caller and leaves a where it was.
    std::unique_ptr<swig::PySwigIterator> c(a->add(2));
    EXPECT_EQ(ValueAt(c.get()), "3");
    EXPECT_EQ(ValueAt(a), "1");
    // Position 4 lies past the end position, 3, of a three-element vector.
    EXPECT_THROW(std::unique_ptr<swig::PySwigIterator>(a->add(4)), swig::stop_iteration);
    std::unique_ptr<swig::PySwigIterator> d(c->sub(1));
    EXPECT_EQ(ValueAt(d.get()), "2");
    // iadd, isub and advance move a in place and return a itself. isub(-1) moves forward by one.
    EXPECT_EQ(a->iadd(1), a);
    EXPECT_EQ(ValueAt(a), "2");
    EXPECT_EQ(a->isub(-1), a);
    EXPECT_EQ(ValueAt(a), "3");
    EXPECT_EQ(a->advance(-2), a);
    EXPECT_EQ(ValueAt(a), "1");
}

TEST_F(ContainersIterator, BoundedFollowsAChangingVector) {
    RunPy("v = new_Uint64Vector([1, 2, 3])\nit = Uint64Vector_iterator(v)");
    swig::PySwigIterator *it = It("it");
    EXPECT_EQ(Take(it->next()), "1");
    // New storage and a new element: the position is kept as an index.
    RunPy("Uint64Vector_reserve(v, 1000)\nUint64Vector_append(v, 4)");
    EXPECT_EQ(Drain(it), "2 3 4 <stop>");

    RunPy("it = Uint64Vector_iterator(v)");
    it = It("it");
    // Position 3 holds the appended 4. Deleting indices 1 to 3 leaves [1], so that position no
    // longer holds an element.
    it->incr(3);
    RunPy("Uint64Vector___delslice__(v, 1, 4)");
    EXPECT_EQ(ValueAt(it), "<stop>");
    // Stepping back from beyond the end yields the last remaining element.
    EXPECT_EQ(Take(it->previous()), "1");

    // A destroyed vector ends the iteration.
    RunPy("u = new_Uint32Vector([u32(1), u32(2)])\nui = Uint32Vector_iterator(u)\ndelete_Uint32Vector(u)");
    EXPECT_THROW(It("ui")->next(), swig::stop_iteration);
}

TEST_F(ContainersIterator, SetIteratorsStayInsideTheTree) {
    RunPy(
        "s = new_StringSet(['b', 'c', 'a'])\ne = StringSet_end(s)\nz = new_StringSet()\nze = StringSet_begin(z)\n"
        "r = StringSet_rbegin(s)\nfa = StringSet_find(s, 'a')\nfc = StringSet_find(s, 'c')\n"
        "t = new_StringSet(['a'])\nta = StringSet_begin(t)\nit = StringSet_iterator(s)");
    // The end of a non-empty set cannot step forward.
    EXPECT_THROW(It("e")->incr(), swig::stop_iteration);
    // In an empty set, begin is also end, so neither direction is possible.
    EXPECT_THROW(It("ze")->incr(), swig::stop_iteration);
    EXPECT_THROW(It("ze")->decr(), swig::stop_iteration);
    EXPECT_EQ(ValueAt(It("ze")), "<stop>");
    EXPECT_EQ(Drain(It("r")), "'c' 'b' 'a' <stop>");
    EXPECT_EQ(Drain(It("it")), "'a' 'b' 'c' <stop>");
    // From 'a' to 'c' is two elements; the reverse order gives a negative count.
    EXPECT_EQ(It("fa")->distance(*It("fc")), 2);
    EXPECT_EQ(It("fc")->distance(*It("fa")), -2);
    // 'c' is the last element, one step before end.
    EXPECT_EQ(It("fc")->sub(*It("e")), -1);
    // Iterators of two different sets are rejected.
    EXPECT_THROW(It("fa")->distance(*It("ta")), std::invalid_argument);
}

TEST_F(ContainersIterator, StopIterationCarriesNone) {
    // The helper returns null so a caller can return it directly, with StopIteration set and its
    // value None.
    EXPECT_EQ(qr::RaiseStopIteration(), nullptr);
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    EXPECT_EQ(t, PyExc_StopIteration);
    EXPECT_EQ(v, Py_None);
    PyErr_Restore(t, v, tb);
    // Once restored, the error renders with an empty message.
    EXPECT_EQ(rtest::TakeError(), "StopIteration: ");
}

class ContainersIteratorArgs : public ContainersTest {
protected:
    void SetUp() override {
        ContainersTest::SetUp();
        // v holds 0 to 4, w holds two default elements, and s holds one string.
        RunPy(
            "def items(v):\n    return [int(Uint32Vector___getitem__(v, i)) for i in range(Uint32Vector___len__(v))]\n"
            "v = new_Uint32Vector(5)\nfor i in range(5): Uint32Vector___setitem__(v, i, i)\n"
            "w = new_Uint32Vector(2)\ns = new_StringVector(['x'])");
    }
};

TEST_F(ContainersIteratorArgs, EraseAndInsertAtPositions) {
    // Erasing the first element removes 0, and the returned iterator stands at 1.
    RunPy("r = Uint32Vector_erase(v, Uint32Vector_begin(v))");
    EXPECT_EQ(Show("items(v)"), "[1, 2, 3, 4]");
    EXPECT_EQ(TakeU32(It("r")->value()), 1u);  // the element after the removed one
    RunPy("b = Uint32Vector_begin(v)");
    It("b")->incr(1);
    // b was moved to index 1, so this range erase removes everything after the first element.
    RunPy("x = Uint32Vector_erase(v, b, Uint32Vector_end(v))");
    EXPECT_EQ(Show("items(v)"), "[1]");
    RunPy("i = Uint32Vector_insert(v, Uint32Vector_begin(v), 9)");
    EXPECT_EQ(TakeU32(It("i")->value()), 9u);  // the inserted element
    // The count form inserts two 5s and returns None. A bounded iterator is accepted as a
    // position, so the erase removes 9 from [9, 1, 5, 5].
    RunPy("n = Uint32Vector_insert(v, Uint32Vector_end(v), 2, 5)\nk = Uint32Vector_erase(v, Uint32Vector_iterator(v))");
    EXPECT_EQ(Show("(n, items(v))"), "(None, [1, 5, 5])");
}

TEST_F(ContainersIteratorArgs, RefusesForeignAndStaleIterators) {
    EXPECT_EQ(Err("Uint32Vector_erase(v, Uint32Vector_begin(w))"),
              "ValueError: iterator does not belong to this container");
    EXPECT_EQ(Err("Uint32Vector_insert(v, Uint32Vector_begin(w), 1)"),
              "ValueError: iterator does not belong to this container");
    // end names no element, so it cannot be erased.
    EXPECT_EQ(Err("Uint32Vector_erase(v, Uint32Vector_end(v))"), "ValueError: iterator out of range");
    // A range whose start comes after its end is refused.
    EXPECT_EQ(Err("Uint32Vector_erase(v, Uint32Vector_end(v), Uint32Vector_begin(v))"),
              "ValueError: invalid iterator range");
    // reserve reallocates, so b, taken before it, no longer points into the storage.
    RunPy("b = Uint32Vector_begin(v)\nUint32Vector_reserve(v, 1000)");
    EXPECT_EQ(Err("Uint32Vector_erase(v, b)"), "ValueError: iterator out of range");
    RunPy("b = Uint32Vector_begin(v)");
    It("b")->incr(7);  // an unbounded iterator may stand outside
    EXPECT_EQ(Err("Uint32Vector_insert(v, b, 1)"), "ValueError: iterator out of range");
    // None of the refused calls changed v.
    EXPECT_EQ(Show("items(v)"), "[0, 1, 2, 3, 4]");
}

TEST_F(ContainersIteratorArgs, IteratorTypeIsChecked) {
    const char *wrong =
        "TypeError: in method 'Uint32Vector_erase', argument 2 of type 'std::vector< uint32 >::iterator'";
    EXPECT_EQ(Err("Uint32Vector_erase(v, StringVector_begin(s))"), wrong);
    // Reverse iterators and None fail the same type check as another container's iterator.
    EXPECT_EQ(Err("Uint32Vector_erase(v, Uint32Vector_rbegin(v))"), wrong);
    EXPECT_EQ(Err("Uint32Vector_erase(v, None)"), wrong);
    // Not an iterator at all: the count picks the form, the argument is wrong.
    EXPECT_EQ(Err("Uint32Vector_erase(v, 5)"), wrong);
    // Three arguments choose the range form, and the error names the bad third argument.
    EXPECT_EQ(Err("Uint32Vector_erase(v, Uint32Vector_begin(v), 'x')"),
              "TypeError: in method 'Uint32Vector_erase', argument 3 of type 'std::vector< uint32 >::iterator'");
    // The three-argument insert is the value form, so 5 is rejected as the position.
    EXPECT_EQ(Err("Uint32Vector_insert(v, 5, 1)"),
              "TypeError: in method 'Uint32Vector_insert', argument 2 of type 'std::vector< uint32 >::iterator'");
    // With no position at all, no overload matches, and the message lists both prototypes.
    EXPECT_EQ(Err("Uint32Vector_erase(v)"),
              "NotImplementedError: Wrong number of arguments for overloaded function 'Uint32Vector_erase'.\n"
              "  Possible C/C++ prototypes are:\n"
              "    erase(std::vector< uint32 > *,std::vector< uint32 >::iterator)\n"
              "    erase(std::vector< uint32 > *,std::vector< uint32 >::iterator,std::vector< uint32 >::iterator)\n");
    EXPECT_EQ(Err("Uint32Vector_insert(v)"),
              "NotImplementedError: Wrong number of arguments for overloaded function 'Uint32Vector_insert'.\n"
              "  Possible C/C++ prototypes are:\n"
              "    insert(std::vector< uint32 > *,std::vector< uint32 >::iterator,"
              "std::vector< uint32 >::value_type const &)\n"
              "    insert(std::vector< uint32 > *,std::vector< uint32 >::iterator,std::vector< uint32 >::size_type,"
              "std::vector< uint32 >::value_type const &)\n");
}

}  // namespace
