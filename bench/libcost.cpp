// The library's own cost of a call, without any binding: each library call
// against the same call on a trivial object (a member returned through the
// same interface), measured in this one run, interleaved, median of rounds.
//
//     libcost [--rounds R] [--calls N]
//
// The live state is $QORCTL_STATE (`make bench-lib` points it into the build
// tree); the setter row changes /Net/TcpipHeapSize there and sets it back.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adv/option_impl.h"
#include "host.h"

namespace {

// The floor: the same interfaces, answering from members.
class TrivialInt : public HostCtl::Adv::AdvancedIntegerOption {
public:
    // Every override either does nothing or answers from a member or a constant. The difference
    // from the live option is then the library's own work behind the same virtual call.
    void Refresh() override {}
    void SaveConfig() override {}
    void LoadConfig() override {}
    void Print(std::ostream &) override {}
    std::string GetName() const override { return name_; }
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override { return {}; }
    std::string GetOptionName() override { return name_; }
    std::string GetOptionPath() override { return name_; }
    std::string GetDescription() override { return name_; }
    void SetToDefault() override {}
    uint32 GetDefaultValue() override { return 32; }
    uint32 GetMinimum() override { return 0; }
    uint32 GetMaximum() override { return 1024; }
    uint32 GetValue() override { return value_; }
    void SetValue(uint32 v) override { value_ = v; }

private:
    // This one string answers all the name, path and description getters.
    std::string name_ = "/Net/TcpipHeapSize";
    uint32 value_ = 32;
};

class TrivialString : public HostCtl::Adv::AdvancedStringOption {
public:
    void Refresh() override {}
    void SaveConfig() override {}
    void LoadConfig() override {}
    void Print(std::ostream &) override {}
    std::string GetName() const override { return value_; }
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override { return {}; }
    std::string GetOptionName() override { return value_; }
    std::string GetOptionPath() override { return value_; }
    std::string GetDescription() override { return value_; }
    void SetToDefault() override {}
    std::string GetDefaultValue() override { return value_; }
    std::string GetValidCharacters() override { return value_; }
    std::string GetValue() override { return value_; }
    void SetValue(std::string const &v) override { value_ = v; }

private:
    // This one string serves every string getter, and SetValue replaces it.
    std::string value_ = "Simulated qorctl host";
};

class TrivialBranch : public HostCtl::Adv::AdvancedOptionBranch {
public:
    // Built from the live /Net list, so GetOptions copies a vector of the same length as the
    // library's. The listing row then compares equal-sized copies.
    explicit TrivialBranch(std::vector<HostCtl::Adv::AdvancedOption *> options) : options_(std::move(options)) {}
    void Refresh() override {}
    void SaveConfig() override {}
    void LoadConfig() override {}
    void Print(std::ostream &) override {}
    std::string GetName() const override { return "/Net"; }
    std::vector<HostCtl::Lib::HostCtlObject *> GetChildren() override { return {}; }
    std::string GetBranchName() override { return "Net"; }
    std::vector<HostCtl::Adv::AdvancedOption *> GetOptions() override { return options_; }
    // The lookups are never timed; only GetOptions is.
    HostCtl::Adv::AdvancedOption *GetOptionByName(std::string const &) override { return nullptr; }
    std::vector<HostCtl::Adv::AdvancedOptionBranch *> GetBranches() override { return {}; }
    HostCtl::Adv::AdvancedOptionBranch *GetBranchByName(std::string const &) override { return nullptr; }

private:
    std::vector<HostCtl::Adv::AdvancedOption *> options_;
};

// Keeps the compiler from seeing through a pointer or dropping a result.
template <class T>
T *Opaque(T *p) {
    // The "+r" constraint tells the compiler that p may have changed. It can then neither
    // devirtualize the call nor hoist it out of the loop.
    asm volatile("" : "+r"(p));
    return p;
}
template <class T>
void Keep(T const &v) {
    // Passing v's address with a memory clobber makes the value count as used. The call producing
    // it is then not discarded.
    asm volatile("" : : "r"(&v) : "memory");
}

using Clock = std::chrono::steady_clock;

// Nanoseconds per call of body over n calls.
double Time(std::function<void(unsigned)> const &body, unsigned n) {
    // The std::function is entered once per batch, so its cost is spread over n calls. That is
    // 200000 calls by default.
    Clock::time_point t0 = Clock::now();
    body(n);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n;
}

struct Row {
    char const *name;
    std::function<void(unsigned)> ours, floor;
    unsigned perCall;  // items per call (options of a listing), for the per-item column
    std::vector<double> a, b;
};

// Sorts a copy. Index size/2 is the middle for odd counts and the upper middle for even ones; 15
// rounds gives element 7.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Best(std::vector<double> const &v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char **argv) {
    unsigned rounds = 15, calls = 200000;
    // Flags are read in pairs. An unknown flag is skipped together with the word after it, and a
    // trailing flag with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = unsigned(std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--calls"))
            calls = unsigned(std::atoi(argv[i + 1]));
    }
    HostCtl::Host *host = HostCtl::HostFactory::GetHost();
    HostCtl::Adv::AdvancedOptionBranch *net = host->GetAdvancedOptions()->GetBranchByName("Net");
    // Both sides are reached through interface pointers, the live ones via dynamic_cast and the
    // trivial ones via the locals below. Every row therefore dispatches virtually on both sides.
    auto *heap = dynamic_cast<HostCtl::Adv::AdvancedIntegerOption *>(net->GetOptionByName("TcpipHeapSize"));
    auto *desc = dynamic_cast<HostCtl::Adv::AdvancedStringOption *>(
        host->GetAdvancedOptions()->GetBranchByName("Misc")->GetOptionByName("HostDescription"));
    TrivialInt trivialInt;
    TrivialString trivialString;
    TrivialBranch trivialBranch(net->GetOptions());
    HostCtl::Adv::AdvancedIntegerOption *tInt = &trivialInt;
    HostCtl::Adv::AdvancedStringOption *tStr = &trivialString;
    HostCtl::Adv::AdvancedOptionBranch *tBranch = &trivialBranch;
    // The count of /Net options feeds the per-item column. For example, a 600ns listing of 12
    // options shows 50.0ns x 12.
    unsigned listed = unsigned(net->GetOptions().size());
    // Saved so that the setter rows can put /Net/TcpipHeapSize back afterwards.
    uint32 const original = heap->GetValue();

    std::vector<Row> rows = {
        {"integer getter (GetValue)",
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(heap)->GetValue());
         },
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(tInt)->GetValue());
         },
         1,
         {},
         {}},
        {"integer getter (GetMaximum)",
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(heap)->GetMaximum());
         },
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(tInt)->GetMaximum());
         },
         1,
         {},
         {}},
        {"string getter (GetValue)",
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(desc)->GetValue());
         },
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(tStr)->GetValue());
         },
         1,
         {},
         {}},
        {"list /Net (GetOptions)",
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(net)->GetOptions());
         },
         [&](unsigned n) {
             for (unsigned i = 0; i < n; ++i) Keep(Opaque(tBranch)->GetOptions());
         },
         listed,
         {},
         {}},
    };
    // The library and trivial calls alternate inside each round, so drift in machine load hits
    // both columns alike.
    for (unsigned r = 0; r < rounds; ++r) {
        for (Row &row : rows) {
            row.a.push_back(Time(row.ours, calls));
            row.b.push_back(Time(row.floor, calls));
        }
    }

    // One setter transaction: validated against the committed state and
    // committed, snapshot updated. Few calls: each one is a commit.
    unsigned const setCalls = 200;
    std::vector<double> setter, floorSetter;
    // Never fewer than 3 rounds. The default 15 gives 5, and --rounds 4 gives 3.
    for (unsigned r = 0; r < std::max(3u, rounds / 3); ++r) {
        setter.push_back(Time(
            [&](unsigned n) {
                // Alternating 40 and 41 makes every call a real change of the value.
                for (unsigned i = 0; i < n; ++i) heap->SetValue(40 + i % 2);
            },
            setCalls));
        floorSetter.push_back(Time(
            [&](unsigned n) {
                for (unsigned i = 0; i < n; ++i) Opaque(tInt)->SetValue(40 + i % 2);
            },
            setCalls));
    }
    // Restores the live state read before any setter ran.
    heap->SetValue(original);

    std::printf("Library cost per call, median of %u rounds of %u calls (live state %s)\n\n", rounds, calls,
                std::getenv("QORCTL_STATE") ? std::getenv("QORCTL_STATE") : "default");
    // Calls that allocate (a string, a list) vary with the machine's load;
    // the best round of each shows the cost with the least noise.
    std::printf("%-30s %10s %10s %10s %8s %12s %14s\n", "call", "library", "trivial", "above", "ratio", "above(best)",
                "per item");
    for (Row &row : rows) {
        double a = Median(row.a), b = Median(row.b);
        // "above" is the difference of the medians and "ratio" their quotient. "above(best)"
        // subtracts the fastest round of each side.
        std::printf("%-30s %8.1fns %8.1fns %8.1fns %7.2fx %10.1fns", row.name, a, b, a - b, a / b,
                    Best(row.a) - Best(row.b));
        // Only rows returning more than one item get the per-item column.
        if (row.perCall > 1) std::printf(" %6.1fns x %u", a / row.perCall, row.perCall);
        std::printf("\n");
    }
    double s = Median(setter), f = Median(floorSetter);
    // The library setter and the differences are printed in microseconds (divided by 1000), while
    // the trivial setter stays in nanoseconds.
    std::printf("%-30s %8.1fus %8.1fns %8.1fus %7.0fx %10.1fus\n", "setter transaction (SetValue)", s / 1000, f,
                (s - f) / 1000, s / f, (Best(setter) - Best(floorSetter)) / 1000);
    return 0;
}
