// The host root and the advanced-option tree of the simulated host.
#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "test_lib_support.h"
#include "util/object_printer.h"

using namespace libtest;
using HostCtl::Adv::AdvancedOption;
using HostCtl::Adv::AdvancedOptionBranch;
using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::HostCtlObject;
using QorCtl::Adv::AdvancedIntegerOptionImpl;
using QorCtl::Adv::AdvancedOptionBranchImpl;
using QorCtl::Adv::AdvancedStringOptionImpl;

namespace {

// Collects branch names in the order the library lists them; tests compare against exact vectors.
std::vector<std::string> Names(std::vector<AdvancedOptionBranch *> const &branches) {
    std::vector<std::string> names;
    for (AdvancedOptionBranch *b : branches) names.push_back(b->GetBranchName());
    return names;
}

// Collects option names in library order, matching the branch overload.
std::vector<std::string> Names(std::vector<AdvancedOption *> const &options) {
    std::vector<std::string> names;
    for (AdvancedOption *o : options) names.push_back(o->GetOptionName());
    return names;
}

bool Contains(std::vector<std::string> const &v, std::string const &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

using LibHost = LibFixture;
using LibOptions = LibFixture;

TEST_F(LibHost, FactoryHostIsOneLibraryObjectWithAllAreas) {
    HostCtl::Host *host = HostCtl::HostFactory::GetHost();
    ASSERT_NE(host, nullptr);
    // Repeated GetHost calls return the same host pointer.
    EXPECT_EQ(host, HostCtl::HostFactory::GetHost());
    EXPECT_EQ(host->GetName(), "simhost");
    // The advanced-option root's object name is "/", though its branch name is empty.
    EXPECT_EQ(static_cast<HostCtlObject *>(host->GetAdvancedOptions())->GetName(), "/");

    std::vector<HostCtlObject *> areas = host->GetChildren();
    // Twelve areas in a fixed order; the index-based checks below rely on it.
    ASSERT_EQ(areas.size(), 12u);
    std::vector<std::string> names;
    for (HostCtlObject *a : areas) names.push_back(a->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"hardware", "resources", "storage", "network", "/", "access", "security",
                                               "system", "devices", "melvar", "orlume", "graphics"}));
    EXPECT_EQ(areas[0], static_cast<HostCtlObject *>(host->GetHardwareInfo()));
    EXPECT_EQ(areas[3], static_cast<HostCtlObject *>(host->GetNetworkInfo()));
    EXPECT_EQ(areas[7], static_cast<HostCtlObject *>(host->GetSystemInfo()));
    // The storage root has no HostCtlObject interface, but its object does.
    EXPECT_EQ(areas[2], dynamic_cast<HostCtlObject *>(host->GetStorageInfo()));
    EXPECT_NE(host->GetGraphicsInfo(), nullptr);
    // Refreshing the whole host succeeds without throwing.
    EXPECT_NO_THROW(host->Refresh());
}

TEST_F(LibHost, HostImplHandlesShareTheHost) {
    QorCtl::HostImpl own;
    // HostImpl values, copies included, are handles on the one library host: their areas compare
    // equal as pointers to the factory host's.
    QorCtl::HostImpl copy(own);
    HostCtl::Host *host = HostCtl::HostFactory::GetHost();
    EXPECT_EQ(copy.GetName(), host->GetName());
    EXPECT_EQ(own.GetAdvancedOptions(), host->GetAdvancedOptions());
    EXPECT_EQ(copy.GetResourceInfo(), host->GetResourceInfo());

    std::ostringstream out;
    QorCtl::Util::ObjectPrinter printer(out);
    own.Print(&printer);
    EXPECT_NE(out.str().find("Host simhost:\n"), std::string::npos) << out.str();
    // 56 options, none changed at first; setting TcpipHeapSize to 64 against its default of 32
    // makes the count 1.
    EXPECT_NE(out.str().find("   Advanced options: 56 (0 changed)"), std::string::npos) << out.str();
    IntOpt("/Net/TcpipHeapSize")->SetValue(64);
    out.str("");
    // The cast selects the QorCtlObject Print overload with a title and a line prefix: "> " starts
    // each line, and the host's report sits one three-space level under "Report".
    static_cast<QorCtl::Lib::QorCtlObject &>(own).Print(out, "Report", "> ");
    EXPECT_NE(out.str().find("> Report:\n>    Host simhost:\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("(1 changed)"), std::string::npos) << out.str();
}

TEST_F(LibOptions, TreeWalkReachesEveryOptionOnce) {
    AdvancedOptionBranch *root = HostCtl::HostFactory::GetHost()->GetAdvancedOptions();
    EXPECT_EQ(root->GetBranchName(), "");
    EXPECT_EQ(Names(root->GetBranches()), (std::vector<std::string>{"Net", "Disk", "Mem", "Misc", "UserVars"}));
    EXPECT_TRUE(root->GetOptions().empty());

    std::set<std::string> seen;
    unsigned ints = 0, strings = 0, hidden = 0;
    // std::function lets the lambda call itself; each option must be a leaf with a description,
    // appear once by path, and have an object name equal to its path.
    std::function<void(HostCtlObject *)> walk = [&](HostCtlObject *o) {
        if (auto *opt = dynamic_cast<AdvancedOption *>(o)) {
            EXPECT_TRUE(seen.insert(opt->GetOptionPath()).second) << opt->GetOptionPath();
            EXPECT_EQ(o->GetName(), opt->GetOptionPath());
            EXPECT_FALSE(opt->GetDescription().empty()) << opt->GetOptionPath();
            (opt->GetType() == AdvancedOption::ADV_OPTION_INT_TYPE ? ints : strings)++;
            // The bool adds 0 or 1, counting hidden options.
            hidden += dynamic_cast<QorCtl::Adv::AdvancedOptionImpl *>(o)->IsHidden();
            EXPECT_TRUE(o->GetChildren().empty());
        }
        for (HostCtlObject *child : o->GetChildren()) walk(child);
    };
    walk(root);
    // 56 options are 46 integers plus 10 strings, 6 of them hidden.
    EXPECT_EQ(seen.size(), 56u);
    EXPECT_EQ(ints, 46u);
    EXPECT_EQ(strings, 10u);
    EXPECT_EQ(hidden, 6u);
    // Matching the model's own option list shows the tree neither drops nor adds options.
    EXPECT_EQ(seen.size(), QorCtl::Model::AllOptions().size());

    AdvancedOptionBranch *net = root->GetBranchByName("Net");
    AdvancedOptionBranch *tcpip = net->GetBranchByName("Tcpip");
    EXPECT_EQ(static_cast<HostCtlObject *>(tcpip)->GetName(), "/Net/Tcpip");
    AdvancedOption *cc = tcpip->GetOptionByName("CongestionControl");
    EXPECT_EQ(cc->GetOptionPath(), "/Net/Tcpip/CongestionControl");
    EXPECT_EQ(cc->GetOptionName(), "CongestionControl");
    // Opt accepts a path without the leading slash and returns the same pointer the branch lookup
    // gave.
    EXPECT_EQ(cc, Opt("Net/Tcpip/CongestionControl"));  // library objects are unique
    // Branches without options, and without anything at all.
    EXPECT_TRUE(net->GetBranchByName("Experimental")->GetOptions().empty());
    // Experimental has neither options nor sub-branches.
    EXPECT_TRUE(static_cast<HostCtlObject *>(net->GetBranchByName("Experimental"))->GetChildren().empty());
}

TEST_F(LibOptions, UnknownNamesAreRefusedByName) {
    AdvancedOptionBranch *net = HostCtl::HostFactory::GetHost()->GetAdvancedOptions()->GetBranchByName("Net");
    // Per-branch lookups quote the missing name and give the branch path.
    EXPECT_EQ(ErrorOf([&] { net->GetOptionByName("NoSuch"); }), "No advanced option \"NoSuch\" in branch /Net");
    EXPECT_EQ(ErrorOf([&] { net->GetBranchByName("NoSuch"); }), "No advanced option branch \"NoSuch\" in branch /Net");
    // A name is one level: no paths and no empty names.
    EXPECT_NE(ErrorOf([&] { net->GetOptionByName("Tcpip/DelayedAck"); }), "");
    EXPECT_NE(ErrorOf([&] { net->GetOptionByName(""); }), "");
    EXPECT_NE(ErrorOf([&] { net->GetBranchByName("Tcpip/"); }), "");
    // Options are not branches and branches are not options.
    EXPECT_NE(ErrorOf([&] { net->GetOptionByName("Tcpip"); }), "");
    EXPECT_NE(ErrorOf([&] { net->GetBranchByName("TcpipHeapSize"); }), "");
    // Full-path lookups word the error differently: an unquoted path and "on this host".
    EXPECT_EQ(ErrorOf([] { Opt("/Net/Nope"); }), "No advanced option /Net/Nope on this host");
    // Making a branch handle for a missing path throws in the constructor.
    EXPECT_EQ(ErrorOf([] { AdvancedOptionBranchImpl({"Net"}, "Nope"); }),
              "No advanced option branch /Net/Nope on this host");
}

TEST_F(LibOptions, IntegerRangeIsEnforcedAndRefusalsChangeNothing) {
    AdvancedIntegerOptionImpl *heap = IntOpt("/Net/TcpipHeapSize");
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->GetValue(), 32u);
    EXPECT_EQ(heap->GetDefaultValue(), 32u);
    // The range is inclusive at both ends: 1024 and 0 are both accepted.
    EXPECT_EQ(heap->GetMinimum(), 0u);
    EXPECT_EQ(heap->GetMaximum(), 1024u);
    heap->SetValue(1024);
    EXPECT_EQ(heap->GetValue(), 1024u);
    heap->SetValue(0);
    EXPECT_EQ(heap->GetValue(), 0u);
    EXPECT_EQ(ErrorOf([&] { heap->SetValue(70000); }),
              "Value 70000 for option /Net/TcpipHeapSize is out of range [0, 1024]");
    // The refused 70000 leaves the earlier 0 in place.
    EXPECT_EQ(heap->GetValue(), 0u);

    AdvancedIntegerOptionImpl *rate = IntOpt("/Misc/SerialBaudRate");
    // The minimum need not be 0: 9599 is one below 9600 and is refused, leaving 115200.
    EXPECT_EQ(ErrorOf([&] { rate->SetValue(9599); }),
              "Value 9599 for option /Misc/SerialBaudRate is out of range [9600, 921600]");
    EXPECT_EQ(rate->GetValue(), 115200u);

    // The full uint32 range, above what a signed 32-bit number holds.
    AdvancedIntegerOptionImpl *scrub = IntOpt("/Mem/ScrubPattern");
    EXPECT_EQ(scrub->GetValue(), 0xA5A5A5A5u);
    scrub->SetValue(4294967295u);
    EXPECT_EQ(scrub->GetValue(), 4294967295u);
    scrub->SetToDefault();
    EXPECT_EQ(scrub->GetValue(), 0xA5A5A5A5u);

    // The exception carries a message id, a short message equal to what(), and a verbose form that
    // starts with the short message and adds the id with its argument and a stack trace.
    try {
        heap->SetValue(2000);
        // FAIL is reached only if SetValue returns instead of throwing.
        FAIL() << "no exception";
    } catch (HostCtlException const &e) {
        EXPECT_EQ(e.GetVobMessage().GetId(), "adv.option.refused");
        EXPECT_STREQ(e.what(), e.GetMessage().c_str());
        std::string verbose = e.GetMessage(true);
        EXPECT_EQ(verbose.find(e.GetMessage()), 0u);
        EXPECT_NE(verbose.find("Message: adv.option.refused(/Net/TcpipHeapSize)"), std::string::npos);
        // The trace names the library frame that refused the value.
        EXPECT_NE(e.GetStackTrace().find("QorCtl::Model::SetIntValue"), std::string::npos) << e.GetStackTrace();
        EXPECT_NE(verbose.find("Stack trace:\n#0 "), std::string::npos) << verbose;
    }
}

TEST_F(LibOptions, StringValidCharactersAreEnforced) {
    AdvancedStringOptionImpl *cc = StrOpt("/Net/Tcpip/CongestionControl");
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->GetValue(), "newreno");
    // Only lowercase letters, digits, '-' and '_' are accepted.
    EXPECT_EQ(cc->GetValidCharacters(), "abcdefghijklmnopqrstuvwxyz0123456789-_");
    cc->SetValue("cubic");
    EXPECT_EQ(cc->GetValue(), "cubic");
    // The message names the first bad character and its zero-based position: "B" at 0.
    EXPECT_EQ(ErrorOf([&] { cc->SetValue("Bad Value"); }),
              "Value \"Bad Value\" for option /Net/Tcpip/CongestionControl contains \"B\" at "
              "position 0, which is not a valid character; valid characters are "
              "\"abcdefghijklmnopqrstuvwxyz0123456789-_\"");
    // The explicit length keeps the embedded NUL, which the message shows as \x00 at position 2.
    EXPECT_NE(ErrorOf([&] { cc->SetValue(std::string("cu\0bic", 6)); }).find("\"\\x00\" at position 2"),
              std::string::npos);
    // Both refused values left "cubic" in place.
    EXPECT_EQ(cc->GetValue(), "cubic");
    cc->SetValue("");  // empty has no invalid character
    EXPECT_EQ(cc->GetValue(), "");
    // 1025 characters is too long while 1024 is accepted, so the length limit is inclusive.
    EXPECT_NE(ErrorOf([&] { cc->SetValue(std::string(1025, 'a')); }).find("too long"), std::string::npos);
    cc->SetValue(std::string(1024, 'a'));
    cc->SetToDefault();
    EXPECT_EQ(cc->GetValue(), "newreno");
    // HostDescription accepts capitals, spaces, commas and parentheses, so its valid set differs
    // from CongestionControl's.
    StrOpt("/Misc/HostDescription")->SetValue("Rack 4, slot 2 (lab)");
    EXPECT_EQ(StrOpt("/Misc/HostDescription")->GetValue(), "Rack 4, slot 2 (lab)");
}

TEST_F(LibOptions, HiddenOptionsAreListedOnlyOnRequest) {
    auto *mem = dynamic_cast<AdvancedOptionBranchImpl *>(
        HostCtl::HostFactory::GetHost()->GetAdvancedOptions()->GetBranchByName("Mem"));
    ASSERT_NE(mem, nullptr);
    std::vector<std::string> visible = Names(mem->GetOptions());
    std::vector<std::string> all = Names(mem->GetOptions(true));
    EXPECT_FALSE(Contains(visible, "ScrubPattern"));
    EXPECT_TRUE(Contains(all, "ScrubPattern"));
    // Mem has exactly one hidden option, ScrubPattern.
    EXPECT_EQ(all.size(), visible.size() + 1);
    // Passing false lists the same options as the default call.
    EXPECT_EQ(Names(mem->GetOptions(false)), visible);
    // Still reachable by name, and marked.
    auto *scrub = dynamic_cast<QorCtl::Adv::AdvancedOptionImpl *>(mem->GetOptionByName("ScrubPattern"));
    EXPECT_TRUE(scrub->IsHidden());
    EXPECT_FALSE(IntOpt("/Mem/MinFreePct")->IsHidden());
    EXPECT_TRUE(StrOpt("/Misc/Debug/CoreDumpDir")->IsHidden());
}

TEST_F(LibOptions, DowncastsFollowTheVirtualBases) {
    AdvancedOption *asInt = Opt("/Disk/QueueDepth");
    AdvancedOption *asStr = Opt("/UserVars/Locale");
    // The cast helpers return null for null and for an option of the other kind, rather than
    // throwing.
    EXPECT_EQ(CastAdvInt(nullptr), nullptr);
    EXPECT_EQ(CastAdvString(nullptr), nullptr);
    EXPECT_EQ(CastAdvString(asInt), nullptr);
    EXPECT_EQ(CastAdvInt(asStr), nullptr);
    EXPECT_EQ(asInt->GetType(), AdvancedOption::ADV_OPTION_INT_TYPE);
    EXPECT_EQ(asStr->GetType(), AdvancedOption::ADV_OPTION_STRING_TYPE);

    AdvancedIntegerOptionImpl *impl = CastAdvInt(asInt);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(static_cast<AdvancedOption *>(impl), asInt);
    // The bases live at different addresses within the object, and every
    // view reaches the same option.
    HostCtlObject *root = impl;
    QorCtl::Lib::QorCtlObject *qor = impl;
    HostCtl::Adv::AdvancedIntegerOption *iface = impl;
    QorCtl::Adv::AdvancedOptionImpl *base = impl;
    // The set merges equal pointer values, so more than one entry means at least two bases sit at
    // different offsets in the object.
    std::set<void const *> addresses = {impl, root, qor, asInt, iface, base};
    EXPECT_GT(addresses.size(), 1u);
    EXPECT_EQ(root->GetName(), "/Disk/QueueDepth");
    EXPECT_EQ(qor->GetName(), "/Disk/QueueDepth");
    EXPECT_EQ(base->GetOptionName(), "QueueDepth");
    iface->SetValue(128);
    EXPECT_EQ(impl->GetValue(), 128u);
    EXPECT_EQ(CastAdvInt(static_cast<AdvancedOption *>(iface)), impl);
    // dynamic_cast to void* yields the most-derived object's address, so both views are one
    // object.
    EXPECT_EQ(dynamic_cast<void *>(root), dynamic_cast<void *>(asInt));
    EXPECT_EQ(CastAdvString(asStr)->GetValue(), "en_US.UTF-8");
}

TEST_F(LibOptions, HandlesOnOneOptionShareItsValue) {
    // A handle is made from the branch path and option name; it is a separate object from the
    // library's, yet all three share one value.
    AdvancedIntegerOptionImpl own({"Disk", "Scsi"}, "TimeoutSeconds");
    AdvancedIntegerOptionImpl copy(own);
    AdvancedIntegerOptionImpl *library = IntOpt("/Disk/Scsi/TimeoutSeconds");
    EXPECT_NE(&own, library);
    EXPECT_EQ(own.GetName(), "/Disk/Scsi/TimeoutSeconds");
    own.SetValue(45);
    EXPECT_EQ(copy.GetValue(), 45u);
    EXPECT_EQ(library->GetValue(), 45u);
    library->SetToDefault();
    // Resetting through the library pointer gives 30 on the separate handle.
    EXPECT_EQ(own.GetValue(), 30u);
    // Refresh on a copied handle does not throw.
    EXPECT_NO_THROW(copy.Refresh());

    AdvancedStringOptionImpl str({"Disk", "Multipath"}, "DefaultPolicy");
    AdvancedStringOptionImpl strCopy(str);
    strCopy.SetValue("round_robin");
    EXPECT_EQ(StrOpt("/Disk/Multipath/DefaultPolicy")->GetValue(), "round_robin");

    // A default-constructed branch handle is the root, named "/".
    AdvancedOptionBranchImpl rootHandle;
    AdvancedOptionBranchImpl disk({}, "Disk");
    AdvancedOptionBranchImpl diskCopy(disk);
    EXPECT_EQ(rootHandle.GetName(), "/");
    EXPECT_EQ(diskCopy.GetName(), "/Disk");
    EXPECT_EQ(diskCopy.GetBranchName(), "Disk");
    // Sub-branch lookups through different handles return the same library pointer.
    EXPECT_EQ(diskCopy.GetBranchByName("Scsi"), disk.GetBranchByName("Scsi"));

    // A handle is made only for an existing option of the right kind.
    EXPECT_EQ(ErrorOf([] { AdvancedIntegerOptionImpl({"Disk"}, "Nope"); }),
              "No advanced option /Disk/Nope on this host");
    EXPECT_EQ(ErrorOf([] { AdvancedIntegerOptionImpl({"Disk"}, "DeviceFilter"); }),
              "Option /Disk/DeviceFilter is a string option, not an integer option");
    EXPECT_EQ(ErrorOf([] { AdvancedStringOptionImpl({"Disk"}, "MaxLun"); }),
              "Option /Disk/MaxLun is an integer option, not a string option");
    // An empty option name is refused as well.
    EXPECT_NE(ErrorOf([] { AdvancedIntegerOptionImpl({"Disk"}, ""); }), "");
}

TEST_F(LibOptions, PrintShowsLabelsAndValues) {
    std::ostringstream out;
    QorCtl::Util::ObjectPrinter printer(out);
    IntOpt("/Net/Tcpip/RetransmitLimit")->Print(&printer);
    // Each field is indented three spaces under its label, and Hidden prints as yes or no.
    EXPECT_EQ(out.str(),
              "Option /Net/Tcpip/RetransmitLimit:\n"
              "   Type: integer\n"
              "   Value: 15\n"
              "   Default: 15\n"
              "   Minimum: 3\n"
              "   Maximum: 50\n"
              "   Hidden: no\n"
              "   Description: Retransmissions before a TCP connection fails.\n");
    out.str("");
    auto *tcpip = dynamic_cast<AdvancedOptionBranchImpl *>(
        HostCtl::HostFactory::GetHost()->GetAdvancedOptions()->GetBranchByName("Net")->GetBranchByName("Tcpip"));
    ASSERT_NE(tcpip, nullptr);
    tcpip->Print(&printer);
    // A branch prints its options in order as "name: value", with string values quoted.
    EXPECT_EQ(out.str(),
              "Branch /Net/Tcpip:\n"
              "   DelayedAck: 1\n"
              "   KeepAliveSeconds: 7200\n"
              "   RetransmitLimit: 15\n"
              "   InitialWindowKiB: 64\n"
              "   CongestionControl: \"newreno\"\n");
    out.str("");
    // Printing through HostCtlObject to a stream also works, and string options add a Valid
    // characters line.
    static_cast<HostCtlObject *>(StrOpt("/Misc/Debug/CoreDumpDir"))->Print(out);
    EXPECT_NE(out.str().find("   Valid characters: \""), std::string::npos);
    EXPECT_NE(out.str().find("   Hidden: yes\n"), std::string::npos);

    // Multi-line values continue one level deeper.
    out.str("");
    // A value with a newline puts the label alone on its line and each value line one level
    // deeper.
    printer.Field("Lines", std::string("one\ntwo"));
    EXPECT_EQ(out.str(), "Lines:\n   one\n   two\n");
}
