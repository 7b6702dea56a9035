// Shared pieces of the library tests: a fixture that gives each test a host
// of its own (a live state in a scratch directory, booted from the built-in
// defaults) and that directory for configuration files.
#ifndef QORCTL_TESTS_LIB_SUPPORT_H
#define QORCTL_TESTS_LIB_SUPPORT_H

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../../libqorctl/host/model.h"
#include "../../libqorctl/host/store.h"
#include "adv/option_impl.h"
#include "downcast.h"
#include "host.h"
#include "lib/exception.h"

namespace libtest {

// The library's option object for a path.
inline HostCtl::Adv::AdvancedOption *Opt(std::string const &path) {
    return QorCtl::Adv::AdvancedOptionImpl::FindOption(path);
}
inline QorCtl::Adv::AdvancedIntegerOptionImpl *IntOpt(std::string const &path) { return CastAdvInt(Opt(path)); }
inline QorCtl::Adv::AdvancedStringOptionImpl *StrOpt(std::string const &path) { return CastAdvString(Opt(path)); }

// The message of the HostCtlException that f throws ("" if none).
template <class F>
std::string ErrorOf(F f) {
    try {
        f();
    } catch (HostCtl::Lib::HostCtlException const &e) {
        return e.GetMessage();
    }
    return std::string();
}

// Runs body in a child process; returns its exit status (0: body returned).
template <class F>
int InChild(F body) {
    pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            body();
            status = 0;
        } catch (...) {
        }
        _exit(status);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class LibFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qorctl-libtest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Nothing a test does may reach the system's configuration file.
        setenv("QORCTL_CONFIG", (dir_ + "/default.conf").c_str(), 1);
        UseState(dir_ + ".db");
    }
    void TearDown() override {
        Host()->SetConfigFile("");
        QorCtl::Store::Reconnect();
        std::string cmd = "rm -rf '" + dir_ + "' '" + dir_ + ".db' '" + dir_ + ".db-wal' '" + dir_ + ".db-shm'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // dir_ + ".db": the test's live state.
    // Switches this process to the live state at path (booting it when new)
    // and re-reads every snapshot from it.
    static void UseState(std::string const &path) {
        setenv("QORCTL_STATE", path.c_str(), 1);
        QorCtl::Store::Reconnect();
        QorCtl::Store::RefreshSnapshots();
    }
    static QorCtl::HostImpl *Host() { return dynamic_cast<QorCtl::HostImpl *>(HostCtl::HostFactory::GetHost()); }
    std::string dir_;
};

}  // namespace libtest

#endif
