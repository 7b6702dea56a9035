// Saving and loading the host configuration.
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "lib/config_file.h"
#include "test_lib_support.h"

using namespace libtest;
using QorCtl::Config::ConfigFile;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(std::string const &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(std::string const &path, std::string const &data) {
    // The temporary stream truncates the file and is closed at the end of the statement, so the
    // data is on disk when WriteFile returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Lists entries other than . and .. in readdir order, which is unspecified, so callers that
// compare more than one name sort first. A directory that cannot be opened gives an empty list.
std::vector<std::string> ListDir(std::string const &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A few changes away from the defaults, and a way to see them.
void ChangeSome() {
    // ScrubPattern gets 4294967295, the largest unsigned 32-bit value. The description holds
    // quotes, a comma, parentheses and #, which the file must escape and read back.
    IntOpt("/Net/TcpipHeapSize")->SetValue(64);
    IntOpt("/Mem/ScrubPattern")->SetValue(4294967295u);
    StrOpt("/Misc/HostDescription")->SetValue("Rack \"4\", (lab) #2");
    StrOpt("/UserVars/ContactEmail")->SetValue("ops@example.org");
}

std::string State() {
    std::string s;
    // One path=value line per option in AllOptions order, so equal strings mean no option changed.
    for (QorCtl::Model::OptionState const &o : QorCtl::Model::AllOptions()) s += o.path + "=" + o.ValueText() + "\n";
    return s;
}

}  // namespace

class LibConfig : public LibFixture {
protected:
    void SetUp() override {
        LibFixture::SetUp();
        // Each test points the host at host.conf in its own dir_.
        path_ = dir_ + "/host.conf";
        Host()->SetConfigFile(path_);
    }
    // Saves the changed state, then returns the file's text with the host
    // back at its defaults.
    std::string SaveChanged() {
        ChangeSome();
        Host()->SaveConfig();
        // Resetting after the save means a later load must change the state to show any effect.
        QorCtl::Model::ResetToDefault();
        return ReadFile(path_);
    }
    // Writes text to the file and expects LoadConfig to refuse it with a
    // message containing part, leaving the host as it was.
    void ExpectRefused(std::string const &text, std::string const &part) {
        WriteFile(path_, text);
        // QueueDepth is moved off its default before the snapshot, so a refused load that still
        // reset options would change State and be caught.
        IntOpt("/Disk/QueueDepth")->SetValue(100);
        std::string before = State();
        std::string error = ErrorOf([&] { Host()->LoadConfig(); });
        EXPECT_NE(error.find(part), std::string::npos) << "message: " << error;
        EXPECT_NE(error.find("nothing was loaded"), std::string::npos) << error;
        EXPECT_EQ(State(), before);
    }
    // body followed by its checksum line (CRC-32, IEEE).
    static std::string Sealed(std::string const &body) {
        // Bitwise reflected CRC-32. Each byte is XORed into the low bits and shifted out one bit
        // at a time, XORing in the polynomial whenever the bit shifted out is 1. The register
        // starts inverted and is inverted again at the end.
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char ch : body) {
            crc ^= ch;
            for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        char hex[16];
        // Eight lowercase hex digits plus the terminator fit in hex.
        snprintf(hex, sizeof hex, "%08x", crc ^ 0xFFFFFFFFu);
        return body + "checksum crc32 " + hex + "\n";
    }
    std::string path_;
};

TEST_F(LibConfig, SaveThenLoadRestoresExactlyTheSavedState) {
    ChangeSome();
    std::string saved = State();
    Host()->SaveConfig();
    std::string text = ReadFile(path_);
    // rfind from position 0 can only match at the start, so this checks that the file begins with
    // the version 2 header.
    EXPECT_EQ(text.rfind("QORCTL-HOST-CONFIG 2\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nhost simhost\n[adv]\nadv.option \"/Net/TcpipHeapSize\" value=64\n"), std::string::npos)
        << text;
    // Quotes inside the text are escaped with backslashes; the comma, parentheses and # stay as
    // they are.
    EXPECT_NE(text.find("\nadv.option \"/Misc/HostDescription\" text=\"Rack \\\"4\\\", (lab) #2\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("/Disk/QueueDepth"), std::string::npos);  // unchanged: not written

    // Loading replaces everything: later changes are undone, including
    // options the file does not list.
    IntOpt("/Net/TcpipHeapSize")->SetValue(1);
    IntOpt("/Disk/QueueDepth")->SetValue(200);
    StrOpt("/UserVars/ContactEmail")->SetToDefault();
    Host()->LoadConfig();
    EXPECT_EQ(State(), saved);

    // Any object loads and saves the host's configuration.
    QorCtl::Model::ResetToDefault();
    // The option object is cast to its base type to call LoadConfig, which reads the same host
    // file.
    static_cast<HostCtl::Lib::HostCtlObject *>(IntOpt("/Mem/MinFreePct"))->LoadConfig();
    EXPECT_EQ(State(), saved);
}

TEST_F(LibConfig, SavingWritesAtomicallyAndLeavesNoTemporaryFile) {
    // A file already exists, so its inode can be compared after the save.
    WriteFile(path_, "old contents\n");
    struct stat before;
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    ChangeSome();
    Host()->SaveConfig();
    EXPECT_EQ(ListDir(dir_), std::vector<std::string>{"host.conf"});
    struct stat after;
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced by rename, not rewritten
    // The new file gets mode 0644.
    EXPECT_EQ(after.st_mode & 0777, 0644u);

    // A failed save (the target is a directory) removes its temporary file
    // and keeps what was there.
    std::string blocked = dir_ + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    Host()->SetConfigFile(blocked);
    std::string error = ErrorOf([] { Host()->SaveConfig(); });
    EXPECT_NE(error.find("Configuration file " + blocked + " cannot be written"), std::string::npos) << error;
    std::vector<std::string> names = ListDir(dir_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked", "host.conf"}));

    // A missing last directory level is created; deeper ones are not.
    Host()->SetConfigFile(dir_ + "/state/host.conf");
    EXPECT_NO_THROW(Host()->SaveConfig());
    EXPECT_FALSE(ReadFile(dir_ + "/state/host.conf").empty());
    Host()->SetConfigFile(dir_ + "/a/b/host.conf");
    EXPECT_NE(ErrorOf([] { Host()->SaveConfig(); }).find("cannot create directory"), std::string::npos);
}

TEST_F(LibConfig, DamagedFilesAreRefusedAndNothingChanges) {
    // good is a valid sealed file holding the ChangeSome state, from which the damaged copies are
    // derived.
    std::string good = SaveChanged();
    ExpectRefused("", "is empty");
    ExpectRefused("[settings]\nfoo=1\n", "is not a qorctl host configuration file");
    ExpectRefused(good.substr(0, good.size() / 2), "truncated");
    ExpectRefused(good.substr(0, good.size() - 1), "truncated");  // no final newline
    std::string flipped = good;
    // find gives the v of value=64, and + 6 lands on the digit 6, so the body now reads value=94
    // while the checksum is still the one for value=64.
    flipped[flipped.find("value=64") + 6] = '9';
    ExpectRefused(flipped, "is damaged (checksum");
    // Even with a checksum line, a file with version 3 is refused.
    ExpectRefused("QORCTL-HOST-CONFIG 3\nchecksum crc32 00000000\n", "format version 3");
    ExpectRefused("QORCTL-HOST-CONFIG 1x\n", "damaged header");

    // Correctly sealed files whose entries are wrong are refused whole: the
    // good first entry is not applied either. Version 2, then version 1.
    std::string head2 = "QORCTL-HOST-CONFIG 2\n[adv]\nadv.option \"/Net/TcpipHeapSize\" value=100\n";
    struct {
        char const *line, *error;
    } const v2[] = {
        {"[nosuch]\n", "line 4: unknown section [nosuch]"},
        {"[adv]\n", "line 4: section [adv] appears twice"},
        {"adv.option \"/Net/TcpipHeapMax\" min=1\n", "has no settable field min"},
        {"adv.option \"/Net/TcpipHeapMax\" value=\"1\"\n", "field value of /Net/TcpipHeapMax is a number"},
        {"adv.option \"/Net/TcpipHeapMax\" value=1x\n", "neither a number nor a quoted string"},
        {"adv.option \"/Net/TcpipHeapMax\" value=2000\n",
         "line 4: Value 2000 for option /Net/TcpipHeapMax is out of range"},
        {"adv.option \"/Net/TcpipHeapSize\" value=1\n", "line 4: option /Net/TcpipHeapSize appears twice"},
        {"adv.option /Net/TcpipHeapMax value=1\n", "the id of an entry is a quoted string"},
        {"adv.option \"/Net/Nope\" value=1\n", "line 4: no advanced option /Net/Nope on this host"},
        {"adv.nothing \"x\"\n", "unknown entry \"adv.nothing\""},
        {"adv.option \"/Misc/LogFacility\" text=\"open\n", "an entry is <kind>"},
    };
    for (auto const &c : v2) ExpectRefused(Sealed(head2 + c.line), c.error);
    ExpectRefused(Sealed("QORCTL-HOST-CONFIG 2\nadv.option \"/Net/TcpipHeapMax\" value=1\n"),
                  "line 2: entry \"adv.option\" outside the section of its area");

    std::string head = "QORCTL-HOST-CONFIG 1\noption /Net/TcpipHeapSize int 100\n";
    ExpectRefused(Sealed(head + "option /Net/NoSuch int 1\n"), "line 3: no advanced option /Net/NoSuch");
    ExpectRefused(Sealed(head + "option /Net/TcpipHeapMax int 99999\n"),
                  "line 3: Value 99999 for option /Net/TcpipHeapMax is out of range [32, 1536]");
    // 4294967296 is 2^32, one past the largest unsigned 32-bit number.
    ExpectRefused(Sealed(head + "option /Net/TcpipHeapMax int 4294967296\n"), "not an unsigned 32-bit number");
    ExpectRefused(Sealed(head + "option /Net/TcpipHeapMax string \"x\"\n"), "is an integer option");
    ExpectRefused(Sealed(head + "option /Misc/LogFacility string \"Bad Value\"\n"), "not a valid character");
    ExpectRefused(Sealed(head + "option /Misc/LogFacility string \"unterminated\n"), "not a well-formed quoted string");
    ExpectRefused(Sealed(head + "option /Net/TcpipHeapSize int 200\n"), "appears twice");
    ExpectRefused(Sealed(head + "frobnicate yes\n"), "unknown entry \"frobnicate\"");
    ExpectRefused(Sealed(head + "option /Net/TcpipHeapSize\n"), "needs a path, a type and a value");

    // The same construction with valid entries loads.
    WriteFile(path_, Sealed(head + "# note\n\noption /Misc/LogFacility string \"local\\x30\"\n"));
    Host()->LoadConfig();
    EXPECT_EQ(IntOpt("/Net/TcpipHeapSize")->GetValue(), 100u);
    EXPECT_EQ(StrOpt("/Misc/LogFacility")->GetValue(), "local0");
    // QueueDepth is back at 64 although ExpectRefused last set it to 100, because a successful
    // load resets options the file does not list.
    EXPECT_EQ(IntOpt("/Disk/QueueDepth")->GetValue(), 64u);

    // Once the file is removed, loading it is an error.
    std::remove(path_.c_str());
    EXPECT_NE(ErrorOf([] { Host()->LoadConfig(); }).find("cannot be read"), std::string::npos);
}

TEST_F(LibConfig, FileIsChosenBySetConfigFileThenEnvironmentThenDefault) {
    EXPECT_EQ(Host()->GetConfigFile()->GetPath(), path_);
    // The static accessor returns the same shared_ptr the host holds, so both see one configured
    // path.
    boost::shared_ptr<ConfigFile> same = QorCtl::Lib::QorCtlObject::GetConfigFile();
    EXPECT_EQ(same, Host()->GetConfigFile());

    // An empty path leaves the choice to QORCTL_CONFIG.
    Host()->SetConfigFile("");
    std::string envPath = dir_ + "/from-env.conf";
    char const *old = getenv("QORCTL_CONFIG");
    // The pointer from getenv may not survive setenv, so the old value is copied first.
    std::string saved = old ? old : "";
    setenv("QORCTL_CONFIG", envPath.c_str(), 1);
    EXPECT_EQ(QorCtl::Lib::QorCtlObject::GetConfigFile()->GetPath(), envPath);
    ChangeSome();
    Host()->SaveConfig();
    EXPECT_FALSE(ReadFile(envPath).empty());
    unsetenv("QORCTL_CONFIG");
    EXPECT_EQ(ConfigFile::DefaultPath(), "/var/lib/qorctl/host.conf");
    // The old value is restored only if one was set; otherwise the variable stays unset.
    if (old) setenv("QORCTL_CONFIG", saved.c_str(), 1);
}

TEST_F(LibConfig, TheFileIsHandledSafely) {
    // Written through a symbolic link (even a chain of them) to the file it
    // names, keeping that file's mode.
    std::string real = dir_ + "/real.conf";
    WriteFile(real, "old\n");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    // link1 holds a relative target, resolved against dir_, and path_ links to link1, giving a
    // chain of two links.
    ASSERT_EQ(symlink("real.conf", (dir_ + "/link1").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/link1").c_str(), path_.c_str()), 0);
    ChangeSome();
    Host()->SaveConfig();
    struct stat st;
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    // The link itself survives the save; the data went to real.conf, which keeps mode 0600.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(real).rfind("QORCTL-HOST-CONFIG 2\n", 0), 0u);
    if (geteuid() == 0) {  // only root can give the file away and keep it so
        // Owner uid 1 and group gid 1 must also survive a save.
        ASSERT_EQ(chown(real.c_str(), 1, 1), 0);
        Host()->SaveConfig();
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1u);
        EXPECT_EQ(st.st_gid, 1u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    QorCtl::Model::ResetToDefault();
    // Loading follows the same links and reads back 64.
    Host()->LoadConfig();
    EXPECT_EQ(IntOpt("/Net/TcpipHeapSize")->GetValue(), 64u);

    // What is not a regular file is refused at once, never waited on; an
    // unreadable file is an error, not an absent one.
    std::string fifo = dir_ + "/fifo", sub = dir_ + "/sub", loop = dir_ + "/loop";
    // A fifo, a directory, /dev/null and a link to itself cover paths that open might block on or
    // refuse. The path with an embedded NUL is built with an explicit length of 3, so the NUL is
    // kept.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    struct {
        std::string path;
        char const *load, *save;
    } const cases[] = {
        {fifo, "is not a regular file", "is not a regular file"},
        {sub, "is not a regular file", "is not a regular file"},
        {"/dev/null", "is not a regular file", "is not a regular file"},
        {loop, "cannot be read: open: Too many levels of symbolic links",
         "cannot follow its symbolic links: Too many levels of symbolic links"},
        {std::string("a\0b", 3), "the path contains a NUL character", "the path contains a NUL character"},
    };
    for (auto const &c : cases) {
        Host()->SetConfigFile(c.path);
        // The repeated call after << runs only when the expectation fails, to print the actual
        // message.
        EXPECT_NE(ErrorOf([] { Host()->LoadConfig(); }).find(c.load), std::string::npos)
            << c.path << ": " << ErrorOf([] { Host()->LoadConfig(); });
        EXPECT_NE(ErrorOf([] { Host()->SaveConfig(); }).find(c.save), std::string::npos)
            << c.path << ": " << ErrorOf([] { Host()->SaveConfig(); });
    }
    std::vector<std::string> names = ListDir(dir_);
    std::sort(names.begin(), names.end());
    // None of the failed saves left a temporary or new file behind.
    EXPECT_EQ(names, (std::vector<std::string>{"fifo", "host.conf", "link1", "loop", "real.conf", "sub"}));
    if (geteuid() != 0) {  // permissions do not hold root back
        // Mode 0 makes the file unreadable to a user other than root, and this must be reported as
        // an error.
        ASSERT_EQ(chmod(real.c_str(), 0), 0);
        Host()->SetConfigFile(real);
        EXPECT_NE(ErrorOf([] { Host()->LoadConfig(); }).find("cannot be read: open: Permission denied"),
                  std::string::npos);
    }
}
