// Facts about the library's declarations that C++ cannot state itself, read
// by the binding generator. They expand to nothing in ordinary builds.
//
// Binding facts: which library exceptions a call declares (its wrapper
// catches them and raises them into Python; any other exception becomes
// RuntimeError) and who owns a returned pointer. Most declarations need no
// annotation, because the generator applies a policy:
//
//   1. An override has the facts of the method it overrides (same name and
//      signature, found through all bases, virtual bases included).
//   2. A class may set defaults for itself and every class derived from it:
//          class QC_VIRTUALS_THROW(HC_EXCEPTION) HostCtlObject { ... };
//      QC_VIRTUALS_THROW covers virtual methods, QC_ALL_THROW every method
//      and static member. Constructors always state their own facts.
//   3. A namespace may set defaults for what is declared in it (and in its
//      inner namespaces; free functions too), once, anywhere inside it:
//          namespace Foo { QC_NAMESPACE_DEFAULTS(QC_ALL_THROW(HC_EXCEPTION)) }
//   4. Otherwise a call declares no exception and a pointer result is
//      borrowed (the library keeps the object).
//
// Annotate a declaration only where it differs: HC_THROWS, QC_THROWS or
// QC_THROWS_TYPE(type) to declare exceptions, QC_NOTHROW to declare none,
// QC_OWNED / QC_BORROWED for a pointer result. Put it first:
//     QC_NOTHROW virtual std::string GetName() const = 0;
//     QC_OWNED static Foo *Make();
//
// The generator stops, naming file and line, when
//   - an override declares an exception that the method it overrides does
//     not (an override may declare fewer or narrower exceptions);
//   - an override's result ownership differs from its base's;
//   - a pointer result that the library may have allocated has no ownership
//     fact: results of static members and free functions, and of methods
//     whose names start with Create, Clone, Copy, Make, New or Duplicate.
// Where the bindings must differ from the base on purpose, say so with
// QC_BASE_DIFFERS next to the facts. `qorgen.py --redundant` lists
// annotations that state only what the policy supplies anyway.
#ifndef HOSTCTL_ANNOTATE_H
#define HOSTCTL_ANNOTATE_H

#ifdef QORCTL_CODEGEN
#define QC_ANNOTATE(text) __attribute__((annotate(text)))
#define QC_CONCAT_(a, b) a##b
#define QC_CONCAT(a, b) QC_CONCAT_(a, b)
// An empty declaration that carries the namespace's defaults.
#define QC_NAMESPACE_DEFAULTS(facts) struct facts QC_CONCAT(qc_namespace_defaults_, __COUNTER__);
#else
#define QC_ANNOTATE(text)
#define QC_NAMESPACE_DEFAULTS(facts)
#endif

// The library's exception types, as the facts name them.
#define HC_EXCEPTION "HostCtl::Lib::HostCtlException"
#define QC_EXCEPTION "QorCtl::Lib::QorCtlException"

// The call declares the given exception type (a string).
#define QC_THROWS_TYPE(type) QC_ANNOTATE("throws:" type)
// The call declares HostCtl::Lib::HostCtlException.
#define HC_THROWS QC_THROWS_TYPE(HC_EXCEPTION)
// The call declares QorCtl::Lib::QorCtlException (and HostCtlException).
#define QC_THROWS QC_THROWS_TYPE(QC_EXCEPTION) QC_THROWS_TYPE(HC_EXCEPTION)
// The call declares no exception, whatever the defaults say.
#define QC_NOTHROW QC_ANNOTATE("nothrow")
// A returned pointer belongs to the caller (Python owns it) / to the library.
#define QC_OWNED QC_ANNOTATE("owned")
#define QC_BORROWED QC_ANNOTATE("borrowed")
// This override's facts differ from its base's on purpose.
#define QC_BASE_DIFFERS QC_ANNOTATE("base-differs")

// Defaults of a class (and its derived classes) or, inside
// QC_NAMESPACE_DEFAULTS, of a namespace.
#define QC_VIRTUALS_THROW(type) QC_ANNOTATE("default-throws:virtual:" type)
#define QC_ALL_THROW(type) QC_ANNOTATE("default-throws:all:" type)

// A vector result reaches Python whole, as one owned object without a
// wrapper class, instead of as a tuple of its elements.
#define QC_WHOLE_RESULT QC_ANNOTATE("whole-result")
// Not bound into Python.
#define QC_HIDDEN QC_ANNOTATE("hidden")
// Bind under another Python name (methods: the part after "<Class>_").
#define QC_PYNAME(name) QC_ANNOTATE("pyname:" name)
// The library names a type differently from its declaration (for example
// without its namespace): the bindings give that name a descriptor of its
// own, with no wrapper class and no cast to the declared class. QC_RESULT_NAME
// goes first in a function's declaration, QC_NAME first in a parameter's.
// A std::vector result so named is handed over as the library's vector (an
// owned copy under that descriptor), not as a tuple; to keep a vector
// whole under its own name, give QC_RESULT_NAME its declared spelling.
#define QC_RESULT_NAME(name) QC_ANNOTATE("result-name:" name)
#define QC_NAME(name) QC_ANNOTATE("name:" name)
// The bindings record no relation to this public base of the class: its
// objects are not accepted where the base is expected. Goes between
// "class" and the class's name.
#define QC_NO_RELATION(base) QC_ANNOTATE("no-relation:" base)
// The bindings record a relation to this ancestor although they record none
// to the base it is reached through (with QC_NO_RELATION on that base).
// Facts (exceptions, ownership) still follow the declared bases.
#define QC_RELATION(ancestor) QC_ANNOTATE("relation:" ancestor)

#endif
