// Sequence conversion facing sequences that change while they are read, and
// the dispatcher probe's promise to leave no exception behind.
#include "seq.h"
#include "test_runtime_support.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace rtest;

namespace {

typedef std::vector<std::string> Strings;
typedef std::vector<uint64_t> Numbers;

class SeqConvert : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_TRUE(
            RunPy("class Moving(object):\n"
                  "    def __init__(self, item, start, step):\n"
                  "        self.item, self.n, self.step, self.reads = item, start, step, 0\n"
                  "    def __len__(self):\n"
                  "        self.reads += 1\n"
                  "        self.n = max(self.n + self.step, 0)\n"
                  "        return self.n\n"
                  "    def __getitem__(self, i):\n"
                  "        if i >= self.n: raise IndexError(i)\n"
                  "        return self.item\n"));
    }
};

TEST_F(SeqConvert, GrowingSequenceIsRefusedAfterOneLook) {
    SetGlobal("grow", Eval("Moving('x', 1, 1)"));
    Strings *out = nullptr;
    EXPECT_EQ(qr::SeqToContainer<Strings>(Global("grow"), &out, nullptr, nullptr), qr::ERR_GENERIC);
    EXPECT_EQ(TakeError(), "TypeError: the sequence grew while it was read");
    PyObject *reads = Eval("grow.reads");
    EXPECT_EQ(PyInt_AsLong(reads), 2);
    Py_XDECREF(reads);

    SetGlobal("grow2", Eval("Moving(1, 1, 1)"));
    EXPECT_FALSE(qr::SeqProbe<Numbers>(Global("grow2"), nullptr, nullptr));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(SeqConvert, ShrinkingSequenceEndsEarly) {
    // Lengths read: 6, then 4, 2, 0 before elements 0, 1 and 2.
    SetGlobal("shrink", Eval("Moving(7, 8, -2)"));
    Numbers *out = nullptr;
    int r = qr::SeqToContainer<Numbers>(Global("shrink"), &out, nullptr, nullptr);
    ASSERT_EQ(r, qr::RESULT_NEW_OBJECT);
    EXPECT_EQ(*out, Numbers({7, 7}));
    EXPECT_EQ(TakeError(), "");
    delete out;
}

TEST_F(SeqConvert, FailedProbeLeavesNoException) {
    // A dispatcher that probes a sequence signature and then calls another
    // one must not return with the probe's error still pending.
    SetGlobal("bad", Eval("['a', None, 'c']"));
    EXPECT_FALSE(qr::SeqProbe<Strings>(Global("bad"), nullptr, nullptr));
    EXPECT_EQ(TakeError(), "");
    SetGlobal("nolen", Eval("Moving('x', 1, 1)"));
    ASSERT_TRUE(RunPy("Moving.__len__ = lambda self: 1 // 0\n"));
    EXPECT_FALSE(qr::SeqProbe<Strings>(Global("nolen"), nullptr, nullptr));
    EXPECT_EQ(TakeError(), "");
    SetGlobal("good", Eval("('a', 'b')"));
    EXPECT_TRUE(qr::SeqProbe<Strings>(Global("good"), nullptr, nullptr));
    EXPECT_EQ(TakeError(), "");
}

// Exact lists and tuples are read directly: the same results, messages and
// length rules as the general path, and a probe that reads nothing it does
// not have to.
TEST_F(SeqConvert, ExactListsAndTuplesFollowTheSequenceRules) {
    ASSERT_TRUE(
        RunPy("class Appends(object):\n"
              "    # A string-like element whose wrapped-pointer lookup grows or\n"
              "    # shrinks the list being read.\n"
              "    def __init__(self, l, grow): self.l, self.grow = l, grow\n"
              "    @property\n"
              "    def this(self):\n"
              "        if self.grow: self.l.append('z')\n"
              "        else: del self.l[1:]\n"
              "        raise AttributeError('this')\n"
              "class Sub(list): pass\n"
              "def moving(grow, kind):\n"
              "    l = kind(['a', 'b', 'c'])\n"
              "    l.insert(1, Appends(l, grow))\n"
              "    return l\n"));
    // Each row against the same elements in a list subclass, which takes the
    // general path.
    struct Row {
        const char *expr;
        Numbers values;  // when converted
    } rows[] = {
        {"[0, 1, 2**31, 2**64 - 1, 5L]", {0, 1, 1ull << 31, ~0ull, 5}},
        {"(7, 8)", {7, 8}},
        {"[]", {}},
        {"[1, -1]", {}},
        {"(1, 2, 'x')", {}},
        {"[1, 2**64]", {}},
        {"[True, 3.0]", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expr);
        SetGlobal("seq", Eval(row.expr));
        SetGlobal("sub", Eval((std::string("Sub(") + row.expr + ")").c_str()));
        Numbers *out = nullptr, *general = nullptr;
        int r = qr::SeqToContainer<Numbers>(Global("seq"), &out, nullptr, nullptr);
        std::string error = TakeError();
        EXPECT_EQ(r, qr::SeqToContainer<Numbers>(Global("sub"), &general, nullptr, nullptr));
        EXPECT_EQ(error, TakeError());
        if (out) {
            EXPECT_EQ(*out, row.values);
        }
        if (out && general) {
            EXPECT_EQ(*out, *general);
        }
        EXPECT_EQ(out == nullptr, general == nullptr);
        delete out;
        delete general;
        // Elements that are not strings are left to the conversion.
        EXPECT_TRUE(qr::SeqProbe<Numbers>(Global("seq"), nullptr, nullptr));
    }

    // An element whose lookup grows or shrinks the list being read: the same
    // outcome, and the same number of looks at the element, as on the
    // general path.
    for (const char *grow : {"True", "False"}) {
        SCOPED_TRACE(grow);
        SetGlobal("plain", Eval((std::string("moving(") + grow + ", list)").c_str()));
        SetGlobal("sub", Eval((std::string("moving(") + grow + ", Sub)").c_str()));
        Strings *words = nullptr;
        EXPECT_EQ(qr::SeqToContainer<Strings>(Global("plain"), &words, nullptr, nullptr), qr::ERR_GENERIC);
        std::string error = TakeError();
        EXPECT_NE(error.find("in sequence element 1 "), std::string::npos);
        EXPECT_EQ(qr::SeqToContainer<Strings>(Global("sub"), &words, nullptr, nullptr), qr::ERR_GENERIC);
        EXPECT_EQ(error, TakeError());
        PyObject *same = Eval("len(plain) == len(sub)");
        EXPECT_EQ(same, Py_True);
        Py_XDECREF(same);
    }
    Strings *words = nullptr;
    SetGlobal("words", Eval("['a', 'b']"));
    ASSERT_EQ(qr::SeqToContainer<Strings>(Global("words"), &words, nullptr, nullptr), qr::RESULT_NEW_OBJECT);
    EXPECT_EQ(*words, Strings({"a", "b"}));
    delete words;
    SetGlobal("notwords", Eval("('a', 1)"));
    EXPECT_FALSE(qr::SeqProbe<Strings>(Global("notwords"), nullptr, nullptr));
    EXPECT_EQ(TakeError(), "");
}

}  // namespace
