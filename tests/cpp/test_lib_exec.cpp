// Commands, daemons, back traces, sizes and record printing.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "network/print.h"
#include "resource/print.h"
#include "test_lib_support.h"
#include "util/exec.h"
#include "util/object_printer.h"

using namespace libtest;
using QorCtl::Util::QorCtl_Daemon;
using QorCtl::Util::QorCtl_Exec;

namespace {

// Runs f with this process's standard output sent to a file and returns
// what was written there.
template <class F>
std::string CaptureStdout(F f) {
    // mkstemp replaces the trailing XXXXXX in place, so name holds the real path afterwards; that
    // path is used to read the capture back and then to unlink it.
    char name[] = "/tmp/qorctl-stdout-XXXXXX";
    int fd = mkstemp(name);
    // Flushing before the redirect keeps output buffered earlier out of the capture. The flush
    // after f pushes f's own buffered output into the file while descriptor 1 still points there.
    fflush(stdout);
    // saved keeps the original standard output open so that dup2 can put it back on descriptor 1
    // afterwards.
    int saved = dup(1);
    dup2(fd, 1);
    f();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    unlink(name);
    return s.str();
}

// The state letter of a process in /proc (0 if it is gone).
char ProcessState(int pid) {
    // The stat line reads like "123 (sleep) S 1 ...". The command name may itself contain ')', so
    // the last ')' is searched for, and the state sits two characters later, past the space. Here
    // ')' is at index 10 and all[12] is 'S'. If the process is gone the file does not open, all is
    // empty, and 0 is returned.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? 0 : all[close + 2];
}

// Background commands create their marker file at some later moment. This polls 300 times at 10
// ms, about three seconds, before giving up.
bool WaitForFile(std::string const &path) {
    for (int i = 0; i < 300; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        usleep(10000);
    }
    return false;
}

// A file that does not exist yields an empty string.
std::string Slurp(std::string const &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

using LibExec = LibFixture;

// Shell syntax such as exit and $$ works, and failures come back in the shell's convention. A
// shell killed by signal 9 gives 128 + 9 = 137, and a program that is not found gives 127.
TEST_F(LibExec, ExecReturnsTheExitStatus) {
    EXPECT_EQ(QorCtl_Exec("/bin/true"), 0);
    EXPECT_EQ(QorCtl_Exec("/bin/false"), 1);
    EXPECT_EQ(QorCtl_Exec("exit 7"), 7);
    EXPECT_EQ(QorCtl_Exec("kill -9 $$"), 128 + 9);
    EXPECT_EQ(QorCtl_Exec("/no/such/program 2>/dev/null"), 127);
}

// Judging by the test name and the cases below, the optional arguments come in the order wait,
// quiet, check.
TEST_F(LibExec, ExecFlagsWaitQuietCheck) {
    // Output passes through unless quiet.
    EXPECT_EQ(CaptureStdout([] { QorCtl_Exec("echo hello"); }), "hello\n");
    // With quiet set, nothing reaches this process's standard output.
    EXPECT_EQ(CaptureStdout([] { QorCtl_Exec("echo hello; echo err >&2", true, true); }), "");

    // check turns a failure into an exception that quotes the output's end.
    EXPECT_EQ(QorCtl_Exec("/bin/false", true, false, false), 1);
    EXPECT_EQ(ErrorOf([] { QorCtl_Exec("/bin/false", true, false, true); }),
              "Command '/bin/false' exited with status 1");
    // The quoted tail holds both streams in the order they were written: "one" from stdout, then
    // "boom" from stderr. With nothing captured, as in the case above, the "its output ends with"
    // part is left out.
    EXPECT_EQ(ErrorOf([] { QorCtl_Exec("echo one; echo boom >&2; exit 3", true, true, true); }),
              "Command 'echo one; echo boom >&2; exit 3' exited with status 3; its output ends "
              "with:\none\nboom");
    EXPECT_EQ(ErrorOf([] { QorCtl_Exec("kill -TERM $$", true, false, true); }),
              "Command 'kill -TERM $$' was ended by signal 15");
    EXPECT_EQ(QorCtl_Exec("/bin/true", true, true, true), 0);
    // Only the end of a long output is kept.
    std::string error = ErrorOf([] { QorCtl_Exec("seq 1 100000; exit 1", true, true, true); });
    EXPECT_NE(error.find("\n100000"), std::string::npos);
    EXPECT_LT(error.size(), 2200u);

    // Without wait the caller gets the process and reaps it.
    int pid = QorCtl_Exec("exit 5", false);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    // quiet applies without wait too.
    EXPECT_EQ(CaptureStdout([] {
                  int p = QorCtl_Exec("echo hidden", false, true);
                  waitpid(p, nullptr, 0);
              }),
              "");
}

// Empty and whitespace-only commands are refused before any process is started.
TEST_F(LibExec, CommandsThatCannotRunAreRefused) {
    EXPECT_EQ(ErrorOf([] { QorCtl_Exec(""); }), "Command '' cannot be run: it is empty");
    EXPECT_NE(ErrorOf([] { QorCtl_Exec("  \t"); }).find("it is empty"), std::string::npos);
    // Passing the length keeps the NUL and the characters after it in the string, so the command
    // cannot be cut short silently at the NUL.
    EXPECT_NE(ErrorOf([] { QorCtl_Exec(std::string("true\0rm -rf /tmp/x", 17)); }).find("contains a NUL character"),
              std::string::npos);
    EXPECT_NE(ErrorOf([] { QorCtl_Daemon(""); }).find("it is empty"), std::string::npos);
}

// The default daemon gets its own session and is not a child of this process. waitpid fails with
// ECHILD, so only kill can end it here.
TEST_F(LibExec, DaemonDetachesByDefault) {
    int pid = QorCtl_Daemon("exec sleep 30");
    ASSERT_GT(pid, 0);
    EXPECT_NE(ProcessState(pid), 0);
    EXPECT_NE(getsid(pid), getsid(0));              // its own session
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // not our child
    EXPECT_EQ(errno, ECHILD);
    kill(pid, SIGKILL);
}

// A third argument of false keeps the daemon in this session and as a direct child. WNOHANG
// returning 0 means it is still running, and the caller must reap it after the kill.
TEST_F(LibExec, DaemonAttachedStaysOurChild) {
    int pid = QorCtl_Daemon("exec sleep 30", false, false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(getsid(pid), getsid(0));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // running child
    kill(pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
}

// With verification, a command that ends at once is reported with its exit status as an error,
// whether detached or attached.
TEST_F(LibExec, DaemonVerifyStartReportsEarlyFailure) {
    EXPECT_EQ(ErrorOf([] { QorCtl_Daemon("exit 3", true); }),
              "Command 'exit 3' ended while starting: it exited with status 3");
    EXPECT_EQ(ErrorOf([] { QorCtl_Daemon("exit 4", true, false); }),
              "Command 'exit 4' ended while starting: it exited with status 4");
    // Without verification the same command "starts".
    EXPECT_GT(QorCtl_Daemon("exit 3"), 0);
    // A daemon that keeps running passes the check.
    int pid = QorCtl_Daemon("exec sleep 30", true);
    EXPECT_NE(ProcessState(pid), 0);
    kill(pid, SIGKILL);
}

// With quiet false, a detached daemon still writes to this standard output. The marker is touched
// after the echo, so once it exists the output is complete and the capture may end.
TEST_F(LibExec, DaemonQuietAndLowPriority) {
    std::string mark = dir_ + "/mark";
    std::string out = CaptureStdout([&] {
        QorCtl_Daemon("echo loud; touch " + mark, false, true, false);
        EXPECT_TRUE(WaitForFile(mark));
    });
    EXPECT_EQ(out, "loud\n");
    unlink(mark.c_str());
    out = CaptureStdout([&] {
        QorCtl_Daemon("echo loud; touch " + mark, false, true, true);
        EXPECT_TRUE(WaitForFile(mark));
    });
    EXPECT_EQ(out, "");

    std::string nice = dir_ + "/nice";
    // The fifth argument asks for low priority. Writing to .tmp and then renaming makes the file
    // appear only when it is complete, so WaitForFile never sees it half written.
    QorCtl_Daemon("nice > " + nice + ".tmp && mv " + nice + ".tmp " + nice, false, true, false, true);
    ASSERT_TRUE(WaitForFile(nice));
    // The daemon runs 10 above this process's niceness, capped at 19. From 0 that gives 10; from
    // 15 it gives min(25, 19) = 19.
    int expected = std::min(getpriority(PRIO_PROCESS, 0) + 10, 19);
    EXPECT_EQ(std::stoi(Slurp(nice)), expected);
}

// Sets a signal's disposition for the life of the object.
class SignalAs {
public:
    // Zero-initialising sa leaves the mask empty and the flags 0. The previous disposition is kept
    // in old_ for the destructor to restore.
    SignalAs(int sig, void (*handler)(int)) : sig_(sig) {
        struct sigaction sa = {};
        sa.sa_handler = handler;
        sigaction(sig, &sa, &old_);
    }
    ~SignalAs() { sigaction(sig_, &old_, nullptr); }

private:
    int sig_;
    struct sigaction old_;
};

// Commands that start with '-' or '+' are not taken as shell options. "-e" is run as a program
// that does not exist (127), and the commands after the others still run and set the status.
TEST_F(LibExec, CommandsThatLookLikeShellOptionsAreRunAsCommands) {
    EXPECT_EQ(QorCtl_Exec("-e true 2>/dev/null"), 127);  // a command named "-e"
    EXPECT_EQ(QorCtl_Exec("+x 2>/dev/null; exit 7"), 7);
    EXPECT_EQ(QorCtl_Exec("-- 2>/dev/null; exit 6"), 6);
}

// Whether reading the pipe whose write end was handed out sees its end
// within two seconds once this process closed its own write end: no child
// may hold a copy.
bool NoChildHolds(int fds[2]) {
    // read returns 0 only once every write end is closed. If a child kept an inherited copy, poll
    // times out after 2000 ms with no data, and the result is false.
    close(fds[1]);
    struct pollfd p = {fds[0], POLLIN, 0};
    char c;
    bool ended = poll(&p, 1, 2000) == 1 && read(fds[0], &c, 1) == 0;
    close(fds[0]);
    return ended;
}

TEST_F(LibExec, ChildrenGetOnlyTheStandardDescriptors) {
    int fds[2];
    // test -e exits 1 when that descriptor number is not open in the child. This shows that an
    // inheritable descriptor is closed before the command runs.
    ASSERT_EQ(pipe(fds), 0);  // no close-on-exec, like a file opened by a script
    std::string held = "test -e /proc/self/fd/" + std::to_string(fds[1]);
    EXPECT_EQ(QorCtl_Exec(held), 1);
    EXPECT_EQ(QorCtl_Exec(held, true, true), 1);
    int pid = QorCtl_Exec("exec sleep 30", false);
    int attached = QorCtl_Daemon("exec sleep 30", false, false);
    int detached = QorCtl_Daemon("exec sleep 30");
    // All four ways of starting a process are alive while the pipe is checked, so a descriptor
    // leaked by any of them would keep the pipe open.
    int verified = QorCtl_Daemon("exec sleep 30", true, true, true);
    EXPECT_TRUE(NoChildHolds(fds));
    for (int p : {pid, attached, detached, verified}) kill(p, SIGKILL);
    // Only the plain Exec process and the attached daemon are children of this process. The
    // detached and verified daemons are not, so only these two are reaped.
    waitpid(pid, nullptr, 0);
    waitpid(attached, nullptr, 0);
    // The standard descriptors themselves are passed on.
    EXPECT_EQ(CaptureStdout([] { QorCtl_Exec("echo through"); }), "through\n");
}

TEST_F(LibExec, ChildrenStartWithDefaultSignalsAndAnEmptyMask) {
    // Ignored dispositions and blocked signals are inherited across exec. grep checks that the
    // SigIgn and SigBlk masks in /proc/self/status are all zeros, so the library must reset both
    // for each kind of launch.
    SignalAs pipe(SIGPIPE, SIG_IGN);  // as the interpreter leaves it
    SignalAs usr(SIGUSR2, SIG_IGN);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &old);
    std::string clean =
        "grep -q '^SigIgn:[[:space:]]*0*$' /proc/self/status && "
        "grep -q '^SigBlk:[[:space:]]*0*$' /proc/self/status";
    EXPECT_EQ(QorCtl_Exec(clean), 0);
    int pid = QorCtl_Exec(clean, false);
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    std::string mark = dir_ + "/signals";
    QorCtl_Daemon(clean + " && touch " + mark);
    EXPECT_TRUE(WaitForFile(mark));
    // A pipeline's writer ends quietly by SIGPIPE instead of complaining.
    EXPECT_EQ(ErrorOf([] { QorCtl_Exec("yes | head -n 1 >/dev/null; exit 1", true, true, true); }),
              "Command 'yes | head -n 1 >/dev/null; exit 1' exited with status 1");
    // The signal mask is restored by hand; the two SignalAs objects restore the dispositions when
    // the test ends.
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// With verification and attachment, a daemon that already ended well is left unreaped, so the
// caller's waitpid still gets status 0.
TEST_F(LibExec, AttachedDaemonThatEndsWellIsLeftForTheCallerToReap) {
    int pid = QorCtl_Daemon("exit 0", true, false);
    ASSERT_GT(pid, 0);
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    // One that fails is reaped by the library: the caller never gets its id.
    EXPECT_NE(ErrorOf([] { QorCtl_Daemon("exit 4", true, false); }), "");
    // ECHILD from waitpid(-1) shows that no child is left behind by the failed start.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// With SIGCHLD ignored, Linux reaps children automatically and their statuses are normally lost.
// These expectations require the library to still report exit codes, signals, output tails and
// start failures.
TEST_F(LibExec, StatusesAreReadWhenTheCallerIgnoresSigchld) {
    SignalAs ignored(SIGCHLD, SIG_IGN);
    EXPECT_EQ(QorCtl_Exec("exit 7"), 7);
    EXPECT_EQ(QorCtl_Exec("kill -9 $$"), 128 + 9);
    EXPECT_EQ(ErrorOf([] { QorCtl_Exec("echo boom; exit 3", true, true, true); }),
              "Command 'echo boom; exit 3' exited with status 3; its output ends with:\nboom");
    EXPECT_EQ(QorCtl_Exec("/no/such/program 2>/dev/null"), 127);
    int pid = QorCtl_Daemon("exec sleep 30");
    EXPECT_GT(pid, 0);
    kill(pid, SIGKILL);
    EXPECT_GT(QorCtl_Daemon("exit 0", true), 0);
    EXPECT_EQ(ErrorOf([] { QorCtl_Daemon("exit 3", true); }),
              "Command 'exit 3' ended while starting: it exited with status 3");
    EXPECT_GT(QorCtl_Exec("exit 0", false), 0);
}

TEST_F(LibExec, BackTraceNamesTheCallers) {
    std::ostringstream out;
    QorCtl::Util::QorCtl_PrintBackTrace(out);
    std::string text = out.str();
    // The trace must begin with frame "#0 " at offset 0 and continue to at least "#1 ".
    EXPECT_EQ(text.rfind("#0 ", 0), 0u) << text;
    EXPECT_NE(text.find("#1 "), std::string::npos);
    EXPECT_NE(text.find("testing::"), std::string::npos) << text;  // demangled gtest frames
}

// Values below 1024 print as whole bytes. Larger ones print with two decimals in the largest
// fitting binary unit.
TEST(LibSizeString, BinaryUnitsWithTwoDecimals) {
    using QorCtl::Resource::Resgrp_SizeString;
    EXPECT_EQ(Resgrp_SizeString(0), "0 B");
    EXPECT_EQ(Resgrp_SizeString(1), "1 B");
    EXPECT_EQ(Resgrp_SizeString(1023), "1023 B");
    EXPECT_EQ(Resgrp_SizeString(1024), "1.00 KiB");
    EXPECT_EQ(Resgrp_SizeString(1536), "1.50 KiB");
    // 1048575 is 1023.999 KiB, which rounds to 1024.00, so the unit must be chosen with the
    // rounding taken into account.
    EXPECT_EQ(Resgrp_SizeString(1048575), "1.00 MiB");  // not "1024.00 KiB"
    EXPECT_EQ(Resgrp_SizeString(1048576 * 5 / 2), "2.50 MiB");
    EXPECT_EQ(Resgrp_SizeString(1073741824), "1.00 GiB");
    EXPECT_EQ(Resgrp_SizeString(1099511627776ull * 3), "3.00 TiB");
    EXPECT_EQ(Resgrp_SizeString(1ull << 50), "1.00 PiB");
    // 2^64 - 1 is just under 16 EiB and prints as 16.00.
    EXPECT_EQ(Resgrp_SizeString(18446744073709551615ull), "16.00 EiB");
}

// Each attribute of a policy section is indented three spaces, and nested sections indent three
// more. Attributes that were never set print as "not set", and sizes go through the binary size
// string (1536 bytes is 1.50 KiB).
TEST(LibNetworkPrint, PoliciesPrintSetAndUnsetAttributes) {
    std::ostringstream out;
    QorCtl::Util::ObjectPrinter printer(out);
    HostCtl::Network::ShapingPolicy shaping;
    shaping.SetEnabled(true);
    shaping.SetBurstSize(1536);
    QorCtl::Network::Network_Print(&printer, "Shaping", shaping);
    EXPECT_EQ(out.str(),
              "Shaping:\n"
              "   Enabled: yes\n"
              "   Average rate: not set\n"
              "   Peak rate: not set\n"
              "   Burst size: 1.50 KiB\n");
    out.str("");
    QorCtl::Network::Network_Print(&printer, "Teaming", HostCtl::Network::NicTeamingPolicy::GetDefaultPolicy());
    EXPECT_NE(out.str().find("   Teaming policy: load balance by source port\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("   Failure detection:\n      Exact speed: 0 Mbit/s (ignored)\n"), std::string::npos)
        << out.str();
    // Printing a section must leave the printer's nesting depth back at zero.
    EXPECT_EQ(printer.GetDepth(), 0u);
}
