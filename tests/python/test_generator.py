"""The generator's wrapper shapes, seen from Python through the fixture
module built from tests/gen/fixture.h."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import _genfixture as G
import genfixture as gf


class ShadowClasses(unittest.TestCase):
    def test_constructor_overloads_and_defaults(self):
        self.assertEqual(gf.Square().Describe(), "unit 1")
        self.assertEqual(gf.Square(3).Describe(), "square 3")
        self.assertEqual(gf.Square(3, "named").Describe(), "named 3")
        copy = gf.Square(gf.Square(5, "orig"))
        self.assertEqual(copy.Describe(), "orig copy 5")

    def test_constructor_overload_message_lists_prototypes_in_declared_order(self):
        with self.assertRaises(NotImplementedError) as cm:
            gf.Square(1, "a", 2)
        self.assertEqual(str(cm.exception),
                         "Wrong number of arguments for overloaded function 'new_Square'.\n"
                         "  Possible C/C++ prototypes are:\n"
                         "    Fx::Square()\n"
                         "    Fx::Square(uint32,std::string const &)\n"
                         "    Fx::Square(uint32)\n"
                         "    Fx::Square(Fx::Square const &)\n")

    def test_constructor_result_is_owned_bare_object(self):
        this = G.new_Square()
        self.assertEqual(type(this).__name__, "PySwigObject")
        self.assertTrue(this.own())
        G.delete_Square(this)
        self.assertFalse(this.own())

    def test_owned_object_of_unregistered_class_reports_the_leak(self):
        import subprocess
        import sys
        code = "import _genfixture as G\nx = G.Square_Make(2)\ndel x\nprint 'done'\n"
        out = subprocess.check_output([sys.executable, "-c", code])
        self.assertEqual(out, "swig/python detected a memory leak of type 'Fx::Square *', "
                              "no destructor found.\ndone\n")

    def test_import_leaves_the_collector_as_it_found_it(self):
        import sys
        for before in ("enable", "disable"):
            code = "import gc\ngc.%s()\nimport genfixture\nprint gc.isenabled()\n" % before
            out = subprocess.check_output([sys.executable, "-c", code])
            self.assertEqual(out, "%s\n" % (before == "enable"))

    def test_classes_are_made_when_first_needed(self):
        import sys
        # Each line runs in a fresh interpreter; the classes it names or gets
        # results of are made then, as the classes a script would see.
        code = r"""
import _genfixture as G
early = G.Square_Make(2)          # owned, made before the shadow module
import genfixture as gf
import types
made = lambda: sorted(k for k in types.ModuleType.__dict__["__dict__"].__get__(gf)
                      if k in ("Square", "Polygon", "Shape", "Named", "Error", "Record"))
print made()
piece = gf.Square_Largest()       # a result of a class nobody named yet
print type(piece).__name__, type(piece).__module__, made()
try:
    G.Square_SetSide(piece, 0)    # a library exception of an unnamed class
except gf.Error as e:
    print "Error", e.GetText()
print "Record" in dir(gf), made()
print hasattr(gf, "NoSuchClass"), sorted(vars(gf)) == sorted(dir(gf)), made()
ns = {}
exec "from genfixture import *" in ns
print ns["Record"] is gf.Record, "_Object" in ns
del early                         # deleted by its class's destroy function
gf = reload(gf)
print type(gf.Square_Largest()) is gf.Square, gf.Square is not type(piece)
import gc                         # the collector sees what the module holds
print any(r is types.ModuleType.__dict__["__dict__"].__get__(gf) for r in gc.get_referents(gf))
"""
        out = subprocess.check_output([sys.executable, "-c", code], stderr=subprocess.STDOUT)
        self.assertEqual(out.splitlines(), [
            "[]",
            "Square genfixture ['Named', 'Polygon', 'Shape', 'Square']",
            "Error side must be positive",
            "True ['Error', 'Named', 'Polygon', 'Shape', 'Square']",
            "False True ['Error', 'Named', 'Polygon', 'Record', 'Shape', 'Square']",
            "True False",
            "True True",
            "True",
        ])
        with self.assertRaises(AttributeError) as cm:
            gf.NoSuchClass
        self.assertEqual(str(cm.exception), "'module' object has no attribute 'NoSuchClass'")

    def test_extension_functions_are_made_when_first_named(self):
        import sys
        code = r"""
import sys, types
import _genfixture as G
raw = types.ModuleType.__dict__["__dict__"].__get__(G)
fx = lambda: sorted(k for k in ("Square_Make", "Square_Largest", "new_Square", "delete_Square") if k in raw)
print fx()
f = G.Square_Make
print f is G.Square_Make, f.__module__, f.__name__, fx()
try:
    G.Square_Nothing
except AttributeError as e:
    print e
del G.Square_Largest              # never made: deleted as if it had been
print hasattr(G, "Square_Largest")
G.new_Square = len                # the script's value stands
names = dir(G)
print "delete_Square" in names, "Square_Largest" in names, G.new_Square is len, fx()
ns = {}
exec "from _genfixture import *" in ns
print ns["delete_Square"] is G.delete_Square
del sys.modules["_genfixture"]    # imported again: the same module
import _genfixture as again
print again is G, again.Square_SetSide is G.Square_SetSide
print reload(G) is G, G.new_Square is len
import gc                         # the collector sees what the module holds
print any(r is raw for r in gc.get_referents(G))
"""
        out = subprocess.check_output([sys.executable, "-c", code], stderr=subprocess.STDOUT)
        self.assertEqual(out.splitlines(), [
            "[]",
            "True _genfixture Square_Make ['Square_Make']",
            "'module' object has no attribute 'Square_Nothing'",
            "False",
            "True False True ['Square_Make', 'delete_Square', 'new_Square']",
            "True",
            "True True",
            "True True",
            "True",
        ])

    def test_threads_meeting_an_unmade_class_get_the_same_one(self):
        import sys
        code = r"""
import sys, threading
sys.setcheckinterval(1)
import genfixture as gf
names = ["Square", "Polygon", "Shape", "Named", "Record", "Error"]
got, go = [], threading.Event()
def work(i):
    go.wait()
    got.append((gf.Square_Largest(), [(n, getattr(gf, n)) for n in names[i % 3:]]))
threads = [threading.Thread(target=work, args=(i,)) for i in range(16)]
for t in threads:
    t.start()
go.set()
for t in threads:
    t.join()
print len(got), all(type(r) is gf.Square and all(c is getattr(gf, n) for n, c in cs) for r, cs in got)
"""
        # Each run is a fresh interpreter; thread switches land differently.
        for _ in range(6):
            self.assertEqual(subprocess.check_output([sys.executable, "-c", code]), "16 True\n")

    def test_abstract_class_has_no_constructor(self):
        self.assertFalse(hasattr(G, "new_Shape"))
        self.assertRaises(AttributeError, gf.Shape)

    def test_methods_are_unbound_builtins(self):
        self.assertIs(gf.Square.GetSide.im_func, G.Square_GetSide)

    def test_methods_bind_like_unbound_methods(self):
        class Sub(gf.Square):
            pass

        class Unrelated(object):
            GetSide = gf.Square.__dict__["GetSide"]

        sq, sub = gf.Square(3), Sub(4)
        bound = sq.GetSide
        self.assertIs(bound.im_self, sq)
        self.assertIs(bound.im_class, gf.Square)
        self.assertEqual((bound(), sub.GetSide(), gf.Square.GetSide(sub)), (3, 4, 4))
        self.assertIs(sub.GetSide.im_class, Sub)
        self.assertIs(Sub.GetSide.im_class, Sub)
        self.assertIsNone(Sub.GetSide.im_self)
        self.assertEqual(gf.Square.__dict__["GetSide"](sq), 3)
        # Read through a class that does not derive from the defining one:
        # the unbound method of the defining class, as before.
        self.assertIsNone(Unrelated().GetSide.im_self)
        self.assertIs(Unrelated().GetSide.im_class, gf.Square)
        for call in (lambda: gf.Square.GetSide(5), lambda: Sub.GetSide(sq),
                     lambda: gf.Square.__dict__["GetSide"](None)):
            with self.assertRaises(TypeError) as cm:
                call()
            self.assertIn("must be called with", str(cm.exception))
        sq.GetSide = lambda: "instance attribute"
        self.assertEqual(sq.GetSide(), "instance attribute")


class ThisAttribute(unittest.TestCase):
    """"this" as scripts use it: replaced, removed, copied, set by a
    subclass's own constructor, next to the instance's own attributes."""

    def test_replacing_this_redirects_every_call(self):
        a, b = gf.Square(2, "a"), gf.Square(5, "b")
        a.this = b.this
        self.assertEqual((a.GetSide(), G.Square_GetSide(a), a.Describe()), (5, 5, "b 5"))
        a.this = G.new_Square(7)
        self.assertEqual((a.GetSide(), a.thisown), (7, True))

    def test_removed_this_refuses_calls(self):
        sq = gf.Square(3)
        del sq.this
        with self.assertRaises(TypeError) as cm:
            sq.GetSide()
        self.assertEqual(str(cm.exception), "in method 'Square_GetSide', argument 1 of type 'Fx::Square const *'")
        with self.assertRaises(AttributeError):
            sq.this
        with self.assertRaises(AttributeError):
            del sq.this
        # "this" put into the instance dictionary by hand is still found.
        sq.__dict__["this"] = G.new_Square(4)
        self.assertEqual(sq.GetSide(), 4)

    def test_copy_shares_the_library_object_and_copies_own_attributes(self):
        import copy
        sq = gf.Square(6, "six")
        sq.note = ["mine"]
        for dup in (copy.copy(sq), copy.copy(gf.Square.Largest())):
            self.assertIsInstance(dup, gf.Square)
        dup = copy.copy(sq)
        self.assertIs(dup.this, sq.this)
        self.assertIs(dup.note, sq.note)
        self.assertEqual(dup.Describe(), "six 6")
        bare = copy.copy(gf.Square.__new__(gf.Square))
        self.assertRaises(AttributeError, getattr, bare, "this")
        # The library object itself cannot be pickled, in any protocol.
        import cPickle
        import pickle
        for dumps in (pickle.dumps, cPickle.dumps):
            for protocol in (0, 2):
                with self.assertRaises(TypeError) as cm:
                    dumps(sq, protocol)
                self.assertEqual(str(cm.exception), "can't pickle PySwigObject objects")

    def test_subclass_constructor_and_slots(self):
        class Sized(gf.Square):
            __slots__ = ("extra",)

            def __init__(self, side):
                self.this = G.new_Square(side)
                self.extra = side * 2

        s = Sized(4)
        self.assertEqual((s.GetSide(), s.extra, s.thisown), (4, 8, True))

    def test_borrowed_results_before_and_after_this_is_read(self):
        for read_first in (False, True):
            sq = gf.Square(3, "three")
            big, piece = gf.Square.Largest(), sq.Pieces()[0]
            if read_first:
                self.assertIs(big.this, big.this)
            self.assertEqual((big.GetSide(), G.Named_GetName(big), G.Shape_Describe(big)),
                             (1000, "largest", "largest 1000"))
            self.assertEqual(big.Pick(piece), "shape:three 3")
            with self.assertRaises(TypeError) as cm:
                G.Polygon_GetSides(piece)
            self.assertEqual(str(cm.exception), "in method 'Polygon_GetSides', argument 1 of type 'Fx::Polygon *'")
            # Not Python's to destroy, whether or not "this" was made.
            self.assertRaises(ValueError, G.delete_Square, big)
            self.assertEqual(big.GetSide(), 1000)
            self.assertFalse(big.thisown)
            self.assertIn("proxy of <Swig Object of type 'Fx::Square *'", repr(big))
            del big.this
            self.assertRaises(TypeError, big.GetSide)
        # A "this" put into a borrowed result's dictionary before its own was
        # made comes first; other attributes of its own change nothing.
        big, other = gf.Square.Largest(), gf.Square(6)
        big.note = "kept"
        self.assertEqual(big.GetSide(), 1000)
        big.__dict__["this"] = other.this
        self.assertEqual((big.GetSide(), G.Square_GetSide(big)), (6, 6))

    def test_instances_are_collected_through_cycles(self):
        import gc
        import weakref
        through_dict, through_this = gf.Square(8), gf.Square.__new__(gf.Square)
        through_dict.me = through_dict
        through_this.this = [through_this]
        refs = [weakref.ref(through_dict), weakref.ref(through_this)]
        del through_dict, through_this
        gc.collect()
        self.assertEqual([r() for r in refs], [None, None])


class Release(unittest.TestCase):
    """Freeing instances of the registered classes, whose deallocator is the
    runtime's own: what an instance holds goes with it, finalizers and weak
    references behave as for any class, and classes derived in Python mix
    with them."""

    def test_an_instance_releases_what_it_holds(self):
        import weakref

        class Held(object):
            pass

        for make in (lambda: gf.Square(2), gf.Square.Largest, lambda: gf.Square(3).Pieces()[0],
                     lambda: gf.Square.__new__(gf.Square)):
            obj, held, called = make(), Held(), []
            obj.note = held
            refs = weakref.ref(obj, called.append), weakref.ref(held)
            del obj, held
            self.assertEqual([r() for r in refs] + [len(called)], [None, None, 1])

    def test_finalizer_given_to_a_registered_class(self):
        seen, kept = [], []
        try:
            gf.Square.__del__ = lambda self: seen.append(self.GetSide())
            sq = gf.Square(5)
            del sq
            gf.Square.__del__ = lambda self: kept.append(self)
            sq = gf.Square(6)
            del sq
        finally:
            del gf.Square.__del__
        self.assertEqual(seen, [5])
        # Brought back by its finalizer: still whole.
        self.assertEqual((kept[0].GetSide(), kept[0].thisown), (6, True))

    def test_classes_derived_in_python(self):
        import weakref
        seen = []

        class Noted(gf.Square):
            __slots__ = ("extra",)

            def __del__(self):
                seen.append(self.extra is not None)

        class Plain(gf.Square):
            def Twice(self):
                return 2 * self.GetSide()

        class Held(object):
            pass

        n, extra, own = Noted(2), Held(), Held()
        n.extra, n.own = extra, own
        refs = list(map(weakref.ref, (n, extra, own)))
        del n, extra, own
        self.assertEqual([r() for r in refs] + [len(seen)], [None, None, None, 1])
        self.assertEqual(seen, [True])
        # An object changes between a registered class and one derived from
        # it without slots, both ways; a class with slots differs in layout.
        sq = gf.Square(4)
        sq.__class__ = Plain
        self.assertEqual((sq.Twice(), type(sq)), (8, Plain))
        sq.__class__ = gf.Square
        self.assertRaises(AttributeError, getattr, sq, "Twice")
        with self.assertRaises(TypeError):
            sq.__class__ = Noted
        p = Plain(3)
        p.__class__ = gf.Square
        self.assertEqual(p.GetSide(), 3)
        self.assertIs(p.__class__, gf.Square)

    def test_a_long_chain_is_freed_without_deep_recursion(self):
        head = None
        for _ in range(200000):
            sq = gf.Square.__new__(gf.Square)
            sq.next, head = head, sq
        del sq
        head = None
        self.assertIsNone(head)


class VirtualBases(unittest.TestCase):
    def test_derived_object_accepted_by_every_base_method(self):
        sq = gf.Square(7, "seven")
        # Shape is two virtual levels up, Named a second root.
        self.assertEqual(G.Shape_Describe(sq), "seven 7")
        self.assertEqual(G.Shape_GetKind(sq), G.Shape_KIND_ANGULAR)
        self.assertEqual(G.Polygon_GetSides(sq), 4)
        self.assertEqual(G.Named_GetName(sq), "seven")

    def test_base_object_refused_by_derived_method(self):
        piece = gf.Square(2).Pieces()[0]
        self.assertIsInstance(piece, gf.Shape)
        with self.assertRaises(TypeError) as cm:
            G.Square_GetSide(piece)
        self.assertEqual(str(cm.exception),
                         "in method 'Square_GetSide', argument 1 of type 'Fx::Square const *'")

    def test_pointer_adjusted_through_virtual_base(self):
        sq = gf.Square(9, "nine")
        # The same object reached as a Shape describes itself correctly, so
        # the converted pointer pointed at the Shape sub-object.
        self.assertEqual(sq.Pick(sq), "shape:nine 9")


class Arguments(unittest.TestCase):
    def setUp(self):
        self.sq = gf.Square(2, "two")

    def test_default_arguments(self):
        self.sq.Scale(3)
        self.assertEqual(self.sq.GetSide(), 6)
        self.sq.Scale(1, False)
        self.assertEqual(self.sq.GetSide(), 7)
        self.sq.Scale(1, True, -2)
        self.assertEqual(self.sq.GetSide(), 5)

    def test_overload_probe_order(self):
        self.assertEqual(self.sq.Pick(self.sq), "shape:two 2")
        self.assertEqual(self.sq.Pick(None), "shape:null")
        self.assertEqual(self.sq.Pick("hi"), "text:hi")
        self.assertEqual(self.sq.Pick(12), "number:12")
        with self.assertRaises(NotImplementedError):
            self.sq.Pick(1.5)

    def test_uint32_boundaries(self):
        self.sq.SetSide(4294967295L)
        self.assertEqual(self.sq.GetSide(), 4294967295L)
        self.assertIsInstance(self.sq.GetSide(), long)
        self.sq.SetSide(2147483647)
        self.assertIsInstance(self.sq.GetSide(), int)
        self.assertRaises(OverflowError, self.sq.SetSide, -1)
        self.assertRaises(TypeError, self.sq.SetSide, -1L)
        self.assertRaises(TypeError, self.sq.SetSide, 4294967296L)
        self.assertRaises(TypeError, self.sq.SetSide, 3.0)
        with self.assertRaises(OverflowError) as cm:
            self.sq.SetSide(-5)
        self.assertEqual(str(cm.exception), "in method 'Square_SetSide', argument 2 of type 'uint32'")

    def test_small_integer_and_char_arguments(self):
        self.assertEqual(self.sq.Shift(1, 4, 0xff, "\x01", 1), 16 + 1 + 1)
        self.assertRaises(OverflowError, self.sq.Shift, 1, 256, 0, "a", 0)
        self.assertRaises(OverflowError, self.sq.Shift, 1, 0, 65536, "a", 0)
        self.assertRaises(OverflowError, self.sq.Shift, 1, 0, 0, 128, 0)
        self.assertEqual(self.sq.Shift(-1, 0, 0xffff, 0, "\x00"), 0xffff)

    def test_enum_argument_and_result(self):
        self.assertEqual(self.sq.Paint(G.RED), G.BLUE)
        self.assertEqual(self.sq.Paint(G.GREEN), G.RED)

    def test_string_arguments(self):
        self.assertEqual(self.sq.Join(["a", "b", "c"], "-"), "a-b-c")
        self.assertEqual(self.sq.Join(("x\0y",), ""), "x\0y")
        with self.assertRaises(ValueError) as cm:
            G.Tally(None)
        self.assertEqual(str(cm.exception),
                         "invalid null reference in method 'Tally', argument 1 of type 'std::string const &'")
        # The only form taking one argument is called directly, so its own
        # conversion reports the argument.
        with self.assertRaises(TypeError) as cm:
            G.Tally(u"unicode")
        self.assertEqual(str(cm.exception), "in method 'Tally', argument 1 of type 'std::string const &'")
        self.assertRaises(TypeError, self.sq.Join, ["a"], u"unicode")
        self.assertRaises(TypeError, self.sq.Join, ["a"], None)
        self.assertEqual(G.Tally("abc", True), 6)

    def test_sequence_arguments(self):
        self.assertEqual(self.sq.Sum([1, 2, 3]), 6)
        self.assertEqual(self.sq.Sum((2 ** 64 - 1,)), 2 ** 64 - 1)
        with self.assertRaises(TypeError) as cm:
            self.sq.Sum([1, -1])
        self.assertEqual(str(cm.exception),
                         "in method 'Square_Sum', argument 2 of type "
                         "'std::vector< uint64,std::allocator< uint64 > > const &'")
        self.assertRaises(TypeError, self.sq.Sum, 5)
        self.assertEqual(self.sq.Join("abc", "+"), "a+b+c")

    def test_integer_lists_and_tuples(self):
        class Int(int):
            pass
        big = 2 ** 64 - 1
        for seq, total in (([], 0), ((), 0), ([7], 7), ([0, big], big), ([1, 2 ** 40, Int(3)], 2 ** 40 + 4),
                           ((5L, 6), 11), (range(1000), 499500), (tuple(range(1000)), 499500)):
            self.assertEqual(self.sq.Sum(seq), total, seq)
        for seq in ([1, -1], (0, 2 ** 64), [1, 2, "3"], (1.5,), [None], [1] * 10 + [-5]):
            with self.assertRaises(TypeError) as cm:
                self.sq.Sum(seq)
            self.assertEqual(str(cm.exception),
                             "in method 'Square_Sum', argument 2 of type "
                             "'std::vector< uint64,std::allocator< uint64 > > const &'", seq)

    def test_none_self_is_refused(self):
        with self.assertRaises(ValueError) as cm:
            G.Square_GetSide(None)
        self.assertIn("invalid null reference in method 'Square_GetSide', argument 1", str(cm.exception))


class Results(unittest.TestCase):
    def test_vector_results_are_tuples(self):
        sq = gf.Square(3, "three")
        self.assertEqual(sq.Words(), ("three", "has", "3"))
        pieces = sq.Pieces()
        self.assertEqual(len(pieces), 3)
        self.assertIsNone(pieces[1])
        self.assertFalse(pieces[0].thisown)
        self.assertEqual(pieces[2].Describe(), "largest 1000")

    def test_whole_vector_result_is_one_owned_object(self):
        sq = gf.Square(3, "three")
        words = sq.WordList()
        self.assertNotIsInstance(words, tuple)
        self.assertTrue(words.own())
        self.assertIn("std::vector< std::string", repr(words))
        self.assertEqual(sq.Join(words, "-"), "three-has-3")

    def test_borrowed_and_owned_pointer_results(self):
        self.assertFalse(gf.Square.Largest().thisown)
        made = gf.Square.Make(6)
        self.assertTrue(made.thisown)
        self.assertEqual(made.Describe(), "made 6")

    def test_type_named_otherwise_has_its_own_descriptor(self):
        opaque = gf.Square.Unnamed()
        self.assertTrue(repr(opaque).startswith("<Swig Object of type 'Square *' at 0x"))
        self.assertEqual(gf.Square(1).Measure(opaque), "1000")
        with self.assertRaises(TypeError) as cm:
            G.Square_GetSide(opaque)
        self.assertEqual(str(cm.exception), "in method 'Square_GetSide', argument 1 of type 'Fx::Square const *'")
        with self.assertRaises(TypeError) as cm:
            gf.Square(1).Measure(gf.Square(2))
        self.assertEqual(str(cm.exception), "in method 'Square_Measure', argument 2 of type 'Square const &'")
        words = gf.Square(3).NamedWords()
        self.assertTrue(repr(words).startswith("<Swig Object of type 'std::vector<Word> *' at 0x"))
        self.assertTrue(words.own())
        with self.assertRaises(TypeError):
            gf.Square(1).Join(words, " ")

    def test_operator(self):
        self.assertTrue(gf.Square(2) == gf.Square(2, "other"))
        self.assertFalse(gf.Square(2) == gf.Square(3))

    def test_free_functions_and_static_members(self):
        self.assertEqual(gf.Version(), "1.0")
        before = gf.Shape.Count()
        keep = gf.Square()
        self.assertEqual(gf.Shape.Count(), before + 1)
        del keep
        self.assertEqual(gf.Shape.Count(), before)


class Exceptions(unittest.TestCase):
    def test_declared_exception_raised_as_registered_class(self):
        sq = gf.Square(1)
        with self.assertRaises(gf.Error) as cm:
            sq.SetSide(0)
        self.assertEqual(str(cm.exception), "side must be positive")
        self.assertEqual(cm.exception.GetText(), "side must be positive")
        self.assertTrue(cm.exception.thisown)

    def test_undeclared_exception_becomes_runtime_error(self):
        with self.assertRaises(RuntimeError) as cm:
            gf.Square(1).SetSide(13)
        self.assertEqual(str(cm.exception), "unlucky side")


class BindingPolicy(unittest.TestCase):
    """Facts the headers leave to the policy: inherited by overrides,
    supplied by a namespace's defaults."""

    def test_override_inherits_exceptions_through_virtual_bases(self):
        # Square is two virtual levels below Shape, Tile three; neither
        # annotates Area.
        for obj, area in ((gf.Square(3), 9), (gf.Tile(3), 8)):
            self.assertEqual(obj.Area(100), area)
            with self.assertRaises(gf.Error) as cm:
                obj.Area(2)
            self.assertTrue(str(cm.exception).startswith("area over "))

    def test_override_inherits_ownership(self):
        copy = gf.Square(4, "four").Clone()
        self.assertTrue(copy.thisown)
        self.assertEqual(copy.Describe(), "four copy 4")

    def test_namespace_default_and_its_exception(self):
        self.assertEqual(gf.Checked(5), 5)
        with self.assertRaises(gf.Error):
            gf.Checked(0)
        # Marked otherwise: the same library exception is not translated.
        with self.assertRaises(RuntimeError) as cm:
            gf.Unchecked(0)
        self.assertEqual(str(cm.exception), "zero")


SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def run_generator(root, headers, out=None):
    """Runs the generator over the headers, (name, text) pairs written into
    root and listed in that order; returns (exit status, standard error)."""
    os.mkdir(os.path.join(root, "b"))
    for name, text in headers:
        with open(os.path.join(root, name), "w") as f:
            f.write(text)
    with open(os.path.join(root, "b", "headers.txt"), "w") as f:
        f.write("".join(name + "\n" for name, _ in headers))
    cmd = [os.environ.get("QORCTL_PYTHON3", "/usr/bin/python3"), os.path.join(SOURCE, "codegen", "qorgen.py"),
           "--module", "_bad", "--include", root, "--bindings", os.path.join(root, "b"),
           "-I", os.path.join(SOURCE, "hostctl")]
    if out:
        cmd += ["--out", out, "--shadow", os.path.join(out, "bad.py")]
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, err = p.communicate()
    return p.returncode, err


class GeneratorRefuses(unittest.TestCase):
    """The generator stops on facts that cannot be right, naming the place."""
    HEAD = ('#include "annotate.h"\n'
            'namespace Bad {\n'
            'class Error {};\n')
    CASES = [
        # (declarations, line of the fault, expected words)
        ('class Base { public: virtual ~Base(); virtual void Run(); };\n'
         'class Derived : public virtual Base { public:\n'
         '    QC_THROWS_TYPE("Bad::Error") void Run() override; };\n',
         6, "Bad::Derived::Run: declares Bad::Error, which the method it overrides (Bad::Base::Run at "),
        ('class Base { public: virtual ~Base(); QC_OWNED virtual Base *Copy(); };\n'
         'class Mid : public virtual Base {};\n'
         'class Derived : public virtual Mid { public:\n'
         '    QC_BORROWED Base *Copy() override; };\n',
         7, "Bad::Derived::Copy: its result is borrowed, but the method it overrides (Bad::Base::Copy at "),
        ('class Base { public: static Base *Make(); };\n',
         4, "Bad::Base::Make: returns a pointer the library may allocate; state its ownership"),
        ('Error *NewError();\n',
         4, "Bad::NewError: returns a pointer the library may allocate"),
    ]

    def generate(self, text):
        tmp = tempfile.mkdtemp()
        try:
            rc, err = run_generator(tmp, [("bad.h", self.HEAD + text + "}\n")])
            return rc, err, os.path.join(tmp, "bad.h")
        finally:
            shutil.rmtree(tmp)

    def test_refused_with_file_and_line(self):
        for text, line, words in self.CASES:
            rc, err, path = self.generate(text)
            self.assertEqual(rc, 1, err)
            self.assertIn("%s:%d: %s" % (path, line, words), err)

    def test_stated_facts_are_accepted(self):
        rc, err, _ = self.generate(
            'class Base { public: virtual ~Base(); QC_THROWS_TYPE("Bad::Error") virtual void Run(); };\n'
            'class Derived : public virtual Base { public: QC_NOTHROW void Run() override;\n'
            '    QC_OWNED static Base *Make(); };\n')
        self.assertEqual(rc, 0, err)


class GeneratedFiles(unittest.TestCase):
    """Output that scales: one wrapper file per header, the same bytes from
    any checkout, and a new class touching only its header's file and the
    module's tables."""
    LEAF = ('#pragma once\n#include "annotate.h"\n#include "root.h"\n'
            'namespace Fx2 {\nstruct Leaf : public virtual Root { int Get(); };\n%s}\n')
    ROOT = ('#pragma once\n#include "annotate.h"\n#include <string>\n'
            'namespace Fx2 {\nclass Root { public: virtual ~Root(); virtual std::string Name(); };\n}\n')
    EXTRA = 'struct Added { unsigned Count(Leaf *leaf); };\n'

    def generate(self, root, leaf_extra=""):
        out = os.path.join(root, "out")
        rc, err = run_generator(root, [("root.h", self.ROOT), ("leaf.h", self.LEAF % leaf_extra)], out)
        self.assertEqual(rc, 0, err)
        files = {}
        for name in os.listdir(out):
            with open(os.path.join(out, name)) as f:
                files[name] = f.read()
        return files

    def in_tmp(self, *args):
        tmp = tempfile.mkdtemp()
        try:
            return self.generate(tmp, *args)
        finally:
            shutil.rmtree(tmp)

    def test_same_bytes_from_different_places(self):
        first, second = self.in_tmp(), self.in_tmp()
        self.assertEqual(sorted(first), ["bad.py", "module.cpp", "wrap_leaf.cpp", "wrap_root.cpp"])
        self.assertEqual(first, second)

    def test_added_class_changes_its_header_file_and_the_tables(self):
        before, after = self.in_tmp(), self.in_tmp(self.EXTRA)
        changed = sorted(n for n in before if before[n] != after[n])
        self.assertEqual(changed, ["bad.py", "module.cpp", "wrap_leaf.cpp"])

    def test_unchanged_files_are_not_rewritten(self):
        tmp = tempfile.mkdtemp()
        try:
            self.generate(tmp)
            out = os.path.join(tmp, "out")
            stamps = dict((n, os.stat(os.path.join(out, n)).st_mtime) for n in os.listdir(out))
            time.sleep(0.05)
            shutil.rmtree(os.path.join(tmp, "b"))
            self.generate(tmp, self.EXTRA)
            touched = sorted(n for n in stamps if os.stat(os.path.join(out, n)).st_mtime != stamps[n])
            self.assertEqual(touched, ["bad.py", "module.cpp", "wrap_leaf.cpp"])
        finally:
            shutil.rmtree(tmp)


class ModuleExports(unittest.TestCase):
    def test_downcasts_are_exported_and_callable_from_native_code(self):
        import ctypes
        import _qorctl
        lib = ctypes.CDLL(_qorctl.__file__)
        for name in ("_Z10CastAdvIntPN7HostCtl3Adv14AdvancedOptionE",
                     "_Z13CastAdvStringPN7HostCtl3Adv14AdvancedOptionE"):
            fn = getattr(lib, name)
            fn.restype = ctypes.c_void_p
            self.assertIsNone(fn(None))
        self.assertTrue(hasattr(lib, "init_qorctl"))


class Fields(unittest.TestCase):
    def setUp(self):
        self.r = gf.Record()

    def test_numbers(self):
        r = self.r
        r.count = -5
        r.size = 4294967295L
        r.big = 2 ** 64 - 1
        r.delta = -2 ** 63
        r.enabled = []
        self.assertEqual((r.count, r.size, r.big, r.delta, r.enabled), (-5, 4294967295L, 2 ** 64 - 1, -2 ** 63, False))
        self.assertRaises(OverflowError, setattr, r, "size", -1)

    def test_chars(self):
        r = self.r
        r.flag = "x"
        self.assertEqual(r.flag, "x")
        r.flag = 1
        self.assertEqual(r.flag, "\x01")
        self.assertEqual(r.letter, "a")

    def test_string_and_char_array(self):
        r = self.r
        r.label = "label\0with zero"
        self.assertEqual(r.label, "label\0with zero")
        self.assertRaises(ValueError, setattr, r, "label", None)
        r.code = "12345678"
        self.assertEqual(r.code, "12345678")
        r.code = "ab"
        self.assertEqual(r.code, "ab")
        self.assertRaises(TypeError, setattr, r, "code", "123456789")

    def test_record_pointer_and_array_fields(self):
        r = self.r
        p = gf.Point()
        p.x, p.y = 3, 4
        r.origin = p
        p.x = 99
        self.assertEqual((r.origin.x, r.origin.y), (3, 4))
        self.assertFalse(r.origin.thisown)
        r.link = p
        self.assertEqual(r.link.x, 99)
        r.link = None
        self.assertIsNone(r.link)
        self.assertRaises(ValueError, setattr, r, "origin", None)
        slots = r.slots
        self.assertEqual(type(slots).__name__, "PySwigObject")
        with self.assertRaises(ValueError) as cm:
            r.slots = None
        self.assertEqual(str(cm.exception), "invalid null reference in variable 'slots' of type 'uint32 [4]'")

    def test_field_pointer_keeps_parent_record_alive(self):
        r = gf.Record()
        r.origin.x = 41
        origin = r.origin
        del r
        import gc
        gc.collect()
        # The record is still alive through the field's wrapped pointer.
        self.assertEqual(origin.x, 41)
        origin.x = 42
        self.assertEqual(origin.x, 42)

    def test_readonly_field_and_none_self_setter(self):
        self.assertEqual(self.r.fixed, 7)
        self.assertFalse(hasattr(G, "Record_fixed_set"))
        self.assertIsNone(G.Record_count_set(None, 5))

    def test_enum_field(self):
        self.assertEqual(self.r.colour, G.GREEN)
        self.r.colour = G.BLUE
        self.assertEqual(self.r.colour, G.BLUE)


class ConstantsAndVariables(unittest.TestCase):
    def test_constants(self):
        self.assertEqual(G.FX_LIMIT, 42)
        self.assertEqual(G.FX_LABEL, "fixture")
        self.assertEqual((G.RED, G.GREEN, G.BLUE), (1, 2, 4))
        self.assertEqual(G.Record_MAX_SLOTS, 4)
        self.assertFalse(hasattr(G, "QORCTL_TESTS_GEN_FIXTURE_H"))

    def test_variables_read_live_values(self):
        before = G.cvar.Record_instances
        gf.Record()
        self.assertEqual(G.cvar.Record_instances, before + 1)
        self.assertEqual(G.cvar.Counter, 5)
        self.assertEqual(G.cvar.Motto, "measure twice")

    def test_writable_variables(self):
        G.cvar.Note = None
        self.assertIsNone(G.cvar.Note)
        G.cvar.Note = "second"
        self.assertEqual(G.cvar.Note, "second")
        p = gf.Point()
        p.x, p.y = 8, 9
        G.cvar.Origin = p
        self.assertEqual((G.cvar.Origin.x, G.cvar.Origin.y), (8, 9))
        with self.assertRaises(AttributeError) as cm:
            G.cvar.Counter = 1
        self.assertEqual(str(cm.exception), "Variable Counter is read-only.")

    def test_variable_order(self):
        self.assertEqual(str(G.cvar),
                         "(Origin, Note, Motto, Counter, Record_Names, Record_Corner, Record_LIMIT, Record_instances)")

    def test_const_member_without_value_is_a_variable(self):
        self.assertFalse(hasattr(G, "Record_LIMIT"))
        self.assertEqual(G.cvar.Record_LIMIT, 4294967295L)
        self.assertRaises(AttributeError, setattr, G.cvar, "Record_LIMIT", 1)

    def test_static_member_accessors(self):
        corner = G.Record_Corner_get()
        self.assertEqual((corner.x, corner.y), (1, 2))
        p = gf.Point()
        p.x, p.y = 5, 6
        self.assertIsNone(G.Record_Corner_set(p))
        self.assertEqual((G.cvar.Record_Corner.x, G.cvar.Record_Corner.y), (5, 6))
        self.assertRaises(ValueError, G.Record_Corner_set, None)
        names = G.Record_Names_get()
        self.assertEqual(type(names).__name__, "PySwigObject")
        with self.assertRaises(AttributeError) as cm:
            G.Record_Names_set(names)
        self.assertEqual(str(cm.exception), "in variable 'read-only Fx::Record::Names' of type 'char const *[]'")
        self.assertRaises(TypeError, G.Record_Corner_set)


if __name__ == "__main__":
    unittest.main()
