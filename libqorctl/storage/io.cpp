// Claiming paths by rule, and the I/O the simulated host does: every active,
// claimed path of a device carries a steady load whose rate follows from
// the device (its identifier and kind), so the counters grow with time
// since the host booted, pause while a path is off, dead, standby or
// unclaimed, and agree across processes (they live in the path records).
#include <algorithm>
#include <chrono>

#include "registry.h"

namespace QorCtl {
namespace Storage {

namespace HS = HostCtl::Storage;

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool Matches(std::string const &pattern, std::string const &value) {
    return pattern == HS::PsaClaimRule::MATCH_ALL_STR || pattern == value;
}

bool MatchesNumber(int64_t pattern, int64_t value) {
    return pattern == int64_t(HS::PsaClaimRule::MATCH_ALL_NUM) || pattern == value;
}

// Operations a second of one active path of the device.
int64_t RateOf(std::string const &device, Store::Record const &rec) {
    uint32_t h = 2166136261u;
    for (unsigned char c : device) h = (h ^ c) * 16777619u;
    int64_t base = rec.Int("ssd") ? 400 : 40;
    if (rec.Int("type") != HS::Lun::LUN_TYPE_DISK) base = 2;
    return base + int64_t(h % 97);
}

// Service time of one command in microseconds.
uint64_t LatencyOf(Store::Record const &rec) {
    if (rec.Int("type") != HS::Lun::LUN_TYPE_DISK) return 20000;
    if (rec.Int("ssd")) return rec.Int("local") ? 90 : 400;
    return rec.Int("local") ? 6000 : 900;
}

}  // namespace

std::vector<std::string> RuleClassNames() { return {"MP", "Filter", "VAAI", "VAAI_Filter"}; }

int RuleClassNumber(std::string const &name) {
    std::vector<std::string> names = RuleClassNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

std::string MatchClaimRule(Store::Txn &txn, Store::Object const &path, std::string const &ruleClass) {
    Store::Object device = txn.Get(kDeviceKind, path.rec.Text("device"));
    Store::Object adapter = txn.Get(kAdapterKind, path.rec.Text("adapter"));
    std::vector<Store::Object> rules;
    for (Store::Object const &r : txn.List(kRuleKind))
        if (r.rec.Text("class") == ruleClass && r.rec.Int("loaded")) rules.push_back(r);
    std::sort(rules.begin(), rules.end(),
              [](Store::Object const &a, Store::Object const &b) { return a.rec.Int("number") < b.rec.Int("number"); });
    for (Store::Object const &r : rules) {
        if (!Matches(r.rec.Text("transport"), adapter.rec.Text("transport"))) continue;
        if (!Matches(r.rec.Text("vendor"), device.rec.Text("vendor"))) continue;
        if (!Matches(r.rec.Text("model"), device.rec.Text("model"))) continue;
        if (!Matches(r.rec.Text("adapter"), adapter.id)) continue;
        if (!Matches(r.rec.Text("device"), device.id)) continue;
        if (!MatchesNumber(r.rec.Int("channel"), path.rec.Int("channel"))) continue;
        if (!MatchesNumber(r.rec.Int("target"), path.rec.Int("target"))) continue;
        if (!MatchesNumber(r.rec.Int("lun"), path.rec.Int("lun"))) continue;
        return r.rec.Text("plugin");
    }
    return std::string();
}

std::vector<Store::Object> AdvanceIo(Store::Txn &txn, std::string const &device) {
    Store::Object d = txn.Get(kDeviceKind, device);
    int64_t rate = RateOf(device, d.rec);
    int64_t now = NowMs();
    std::vector<Store::Object> out;
    for (Store::Object p : txn.Children(kPathKind, device)) {
        int64_t stamp = p.rec.Int("ioStamp");
        bool carries =
            PathUsable(p.rec) && PathStateOf(p.rec) == HS::ScsiPath::PATH_STATE_ACTIVE && !d.rec.Int("detached");
        if (!carries || stamp == 0 || now <= stamp) {
            // Counting starts (again) now; a path that carries nothing
            // keeps its counters.
            p.rec.Set("ioStamp", now);
        } else {
            int64_t ops = (now - stamp) * rate / 1000;
            if (ops > 0) {
                int64_t reads = ops * 7 / 10;
                p.rec.Set("ioCmds", p.rec.Int("ioCmds") + ops);
                p.rec.Set("ioReadOps", p.rec.Int("ioReadOps") + reads);
                p.rec.Set("ioWriteOps", p.rec.Int("ioWriteOps") + (ops - reads));
                p.rec.Set("ioBlocksRead", p.rec.Int("ioBlocksRead") + reads * 16);
                p.rec.Set("ioBlocksWritten", p.rec.Int("ioBlocksWritten") + (ops - reads) * 16);
                // The time the counted operations took; the rest waits.
                p.rec.Set("ioStamp", stamp + ops * 1000 / rate);
            }
        }
        txn.Update(p);
        out.push_back(p);
    }
    return out;
}

HS::ScsiStats SumIo(std::vector<Store::Object> const &paths) {
    HS::ScsiStats s;
    for (Store::Object const &p : paths) {
        s.commands += uint64_t(p.rec.Int("ioCmds"));
        s.blocksRead += uint64_t(p.rec.Int("ioBlocksRead"));
        s.blocksWritten += uint64_t(p.rec.Int("ioBlocksWritten"));
        s.readOps += uint64_t(p.rec.Int("ioReadOps"));
        s.writeOps += uint64_t(p.rec.Int("ioWriteOps"));
        s.aborts += uint64_t(p.rec.Int("ioAborts"));
        s.resets += uint64_t(p.rec.Int("ioResets"));
        s.reservationConflicts += uint64_t(p.rec.Int("ioConflicts"));
    }
    return s;
}

HS::ScsiStats ShareOf(HS::ScsiStats const &io, uint64_t part, uint64_t whole) {
    HS::ScsiStats s;
    if (whole == 0) return s;
    auto share = [&](uint64_t v) { return uint64_t((unsigned __int128)v * part / whole); };
    s.commands = share(io.commands);
    s.blocksRead = share(io.blocksRead);
    s.blocksWritten = share(io.blocksWritten);
    s.readOps = share(io.readOps);
    s.writeOps = share(io.writeOps);
    s.aborts = share(io.aborts);
    s.resets = share(io.resets);
    s.reservationConflicts = share(io.reservationConflicts);
    return s;
}

HS::StorageStatistics StatisticsOf(HS::ScsiStats const &io, Store::Record const &device) {
    HS::StorageStatistics s;
    uint64_t latency = LatencyOf(device);
    s.commands = io.commands;
    s.blocksRead = io.blocksRead;
    s.blocksWritten = io.blocksWritten;
    s.aborts = io.aborts;
    s.resets = io.resets;
    s.readOps = io.readOps;
    s.writeOps = io.writeOps;
    s.reservationConflicts = io.reservationConflicts;
    // Writes take a third longer than reads; of each command's time a tenth
    // is spent issuing it, a fifth queued and a twentieth in the host's
    // own layers.
    s.totalTimeReads = io.readOps * latency;
    s.totalTimeWrites = io.writeOps * latency * 4 / 3;
    s.totalTime = s.totalTimeReads + s.totalTimeWrites;
    s.issueTimeReads = s.totalTimeReads / 10;
    s.issueTimeWrites = s.totalTimeWrites / 10;
    s.issueTime = s.issueTimeReads + s.issueTimeWrites;
    s.queueTimeReads = s.totalTimeReads / 5;
    s.queueTimeWrites = s.totalTimeWrites / 5;
    s.queueTime = s.queueTimeReads + s.queueTimeWrites;
    s.layerTimeReads = s.totalTimeReads / 20;
    s.layerTimeWrites = s.totalTimeWrites / 20;
    s.layerTime = s.layerTimeReads + s.layerTimeWrites;
    return s;
}

}  // namespace Storage
}  // namespace QorCtl
