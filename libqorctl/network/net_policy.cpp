// Policies in the object store: each configured policy of a switch or port
// group is kept as text, the lines "<branch>/<key>\t<value>" of the
// configuration branch that NetworkPolicySerializer saves it to ("" when
// nothing is set, so that everything is inherited).
#include "config_branch.h"
#include "lib/exception.h"
#include "net_model.h"

namespace QorCtl {
namespace NetModel {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

namespace {

// Doubles backslashes and writes newlines and tabs as \n and \t, so each escaped field has no raw
// tab or newline; for example the key "a<tab>b" becomes "a\tb", and the first raw tab of a line
// can separate path from value.
std::string Escape(std::string const &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// Reverses Escape into out. It returns false on a lone trailing backslash or on any escape other
// than \\, \n and \t, and Unflatten reports that as damage.
bool Unescape(std::string const &text, std::string &out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (++i == text.size()) return false;
        char c = text[i];
        if (c == '\\')
            out += '\\';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else
            return false;
    }
    return true;
}

// Writes the branch's own keys first, then recurses into each sub-branch with "name/" added to the
// prefix. For example, key "policy" with value "x" under a branch "teaming" gives the line
// "teaming/policy<tab>x<newline>".
void Flatten(ConfigBranchPtr const &branch, std::string const &prefix, std::string &out) {
    for (std::string const &key : branch->GetKeys()) {
        std::string value;
        branch->GetValue(key, value);
        out += prefix + Escape(key) + "\t" + Escape(value) + "\n";
    }
    for (std::string const &name : branch->GetBranchNames())
        Flatten(branch->GetBranch(name, false), prefix + Escape(name) + "/", out);
}

[[noreturn]] void Damaged(std::string const &text) {
    throw HostCtlException("Stored policy " + text.substr(0, 60) + " is damaged",
                           VobMessage("net.policy.damaged", {text}));
}

// Rebuilds the branch tree from Flatten's lines. The path is the text before the line's first tab,
// and its last slash-separated segment is the key. The text must end with a newline. Each of these
// makes the whole text damaged: an empty path, an empty segment, an empty key, or a bad escape.
ConfigBranchPtr Unflatten(std::string const &text) {
    ConfigBranchPtr root(new Config::ConfigBranch);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) Damaged(text);
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) Damaged(text);
        std::string path = line.substr(0, tab), value;
        if (!Unescape(line.substr(tab + 1), value)) Damaged(text);
        ConfigBranchPtr branch = root;
        size_t start = 0, slash;
        while ((slash = path.find('/', start)) != std::string::npos) {
            std::string name;
            // An empty segment, as in "a//k", is refused rather than read as a branch named "".
            if (slash == start || !Unescape(path.substr(start, slash - start), name)) Damaged(text);
            branch = branch->GetBranch(name, true);
            start = slash + 1;
        }
        std::string key;
        if (start == path.size() || !Unescape(path.substr(start), key)) Damaged(text);
        branch->SetValue(key, value);
    }
    return root;
}

}  // namespace

template <class P>
std::string EncodePolicy(P policy) {
    ConfigBranchPtr branch(new Config::ConfigBranch);
    // An unset policy encodes to "", which DecodePolicy turns back into a default-constructed P.
    if (!policy.IsSet()) return std::string();
    Network::NetworkPolicySerializer::SaveConfiguration(branch, policy);
    std::string out;
    Flatten(branch, "", out);
    return out;
}

template <class P>
P DecodePolicy(std::string const &text) {
    P policy;
    // Only non-empty text goes through Unflatten and the serializer; "" yields P as
    // default-constructed.
    if (!text.empty()) Network::NetworkPolicySerializer::LoadConfiguration(Unflatten(text), policy);
    return policy;
}

// Explicitly instantiates both templates for each policy type, so other files can call them for
// these four types.
#define NET_POLICY(P)                                                            \
    template std::string EncodePolicy<HostCtl::Network::P>(HostCtl::Network::P); \
    template HostCtl::Network::P DecodePolicy<HostCtl::Network::P>(std::string const &);
NET_POLICY(NicTeamingPolicy)
NET_POLICY(PortSecurityPolicy)
NET_POLICY(ShapingPolicy)
NET_POLICY(NicCapabilities)
#undef NET_POLICY

}  // namespace NetModel
}  // namespace QorCtl
