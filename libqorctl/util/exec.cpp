// Running commands through /bin/sh (see util/exec.h for the flags).
#include "util/exec.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "lib/exception.h"

namespace QorCtl {
namespace Util {

using HostCtl::Lib::HostCtlException;
using HostCtl::Lib::VobMessage;

namespace {

size_t const kKeptOutput = 2048;   // bytes of captured output quoted on failure
int const kStartWindowSteps = 25;  // 25 x 10 ms watched by verifyStart

// What a child tells its parent through the report pipe.
struct Report {
    char tag;  // 'e' exec failed (errno), 'p' daemon pid, 's' ended early (status)
    int value;
};

std::string Shown(std::string const &command) {
    return "'" + (command.size() > 200 ? command.substr(0, 197) + "..." : command) + "'";
}

[[noreturn]] void Fail(std::string const &command, std::string const &why) {
    throw HostCtlException("Command " + Shown(command) + " " + why, VobMessage("exec.failed", {command, why}));
}

void CheckCommand(std::string const &command) {
    if (command.find_first_not_of(" \t\n") == std::string::npos) Fail(command, "cannot be run: it is empty");
    if (command.find('\0') != std::string::npos) Fail(command, "cannot be run: it contains a NUL character");
}

// The shell's convention: the exit code, or 128 + the signal's number.
int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string Describe(int status) {
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "exited with status " + std::to_string(ExitCode(status));
}

// Waits for a process made by Unreaped and returns its status.
int WaitFor(std::string const &command, pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, __WALL) < 0) {
        if (errno != EINTR)
            Fail(command, std::string("ran, but its exit status is lost: waitpid: ") + std::strerror(errno));
    }
    return status;
}

// Reaps a child of the caller's kind after a failed start; it may already be
// gone when the caller ignores SIGCHLD.
void Reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// fork() as a bare system call: no fork handlers run (the child only sets
// itself up and execs), and the child's end is announced with exitSignal.
// With 0 it sends the parent nothing: neither an ignored SIGCHLD (which would
// have the system reap it) nor a SIGCHLD handler of the caller that reaps
// every child can take its status away; only a __WALL wait collects it.
pid_t Unreaped(int exitSignal) {
    return pid_t(::syscall(SYS_clone, static_cast<unsigned long>(exitSignal), nullptr, nullptr, nullptr, nullptr));
}

// Blocks every signal in the calling thread while a child is made, so that no
// handler of the caller runs in the child before it has reset its signals.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &old_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsBlocked(SignalsBlocked const &) = delete;
    SignalsBlocked &operator=(SignalsBlocked const &) = delete;

private:
    sigset_t old_;
};

// The highest descriptor number + 1 to mark close-on-exec one by one, when
// the kernel cannot mark a whole range.
int DescriptorLimit() {
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > (1u << 20))
        return 1 << 20;
    return int(rl.rlim_cur);
}

// In a child after fork: what it inherits from the caller beyond the three
// standard descriptors goes. Every other descriptor closes on exec (those the
// library hands to the child are dup2'ed onto 0-2 later; the report pipe
// stays usable until exec), every signal gets its default disposition, and
// none stays blocked. Async-signal-safe calls only.
void CleanChild(int descriptorLimit) {
    unsigned const closeRangeCloexec = 1u << 2;
    if (::syscall(SYS_close_range, 3u, ~0u, closeRangeCloexec) != 0) {
        for (int fd = 3; fd < descriptorLimit; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // The kernel's own calls: the C library refuses to touch the two signals
    // it reserves (32 and 33), which a caller such as make may ignore.
    struct {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    } dfl = {SIG_DFL, 0, nullptr, 0};
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) ::syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof dfl.mask);
    }
    unsigned long none = 0;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
}

ssize_t ReadSome(int fd, void *buf, size_t size) {
    ssize_t n;
    do n = ::read(fd, buf, size);
    while (n < 0 && errno == EINTR);
    return n;
}

void CloseIf(int fd) {
    if (fd >= 0) ::close(fd);
}

// In a child after fork: only async-signal-safe calls from here on.
[[noreturn]] void ChildFail(int reportFd) {
    Report r = {'e', errno};
    if (::write(reportFd, &r, sizeof r) < 0) {
    }
    ::_exit(127);
}

void Sleep10ms() {
    struct timespec ts = {0, 10 * 1000 * 1000};
    ::nanosleep(&ts, nullptr);
}

}  // namespace

int QorCtl_Exec(std::string command, bool wait, bool quiet, bool check) {
    CheckCommand(command);
    int report[2], out[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) Fail(command, std::string("cannot be started: pipe: ") + std::strerror(errno));
    if (quiet && wait && ::pipe2(out, O_CLOEXEC) != 0) {
        int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        Fail(command, std::string("cannot be started: pipe: ") + std::strerror(e));
    }
    int devnull = quiet && !wait ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
    // "--": a command that begins with '-' or '+' is a command, not options.
    char const *argv[] = {"sh", "-c", "--", command.c_str(), nullptr};
    int limit = DescriptorLimit();
    std::fflush(nullptr);
    pid_t pid;
    {
        SignalsBlocked blocked;
        // A command that is not waited for is the caller's child like any
        // other. A waited-for one runs under a watcher process that the
        // library reaps: the watcher waits for it and reports its status,
        // which so reaches the library whatever the caller does with SIGCHLD.
        pid = wait ? Unreaped(0) : ::fork();
        if (pid == 0) CleanChild(limit);
    }
    if (pid == 0 && wait) {
        pid_t commandPid = Unreaped(SIGCHLD);
        if (commandPid < 0) ChildFail(report[1]);
        if (commandPid > 0) {
            CloseIf(out[1]);  // the reader sees the end of the command's output
            int status;
            while (::waitpid(commandPid, &status, 0) < 0) {
                if (errno != EINTR) ChildFail(report[1]);
            }
            Report r = {'s', status};
            ::_exit(::write(report[1], &r, sizeof r) == ssize_t(sizeof r) ? 0 : 1);
        }
    }
    if (pid == 0) {
        int sink = out[1] >= 0 ? out[1] : devnull;
        if (sink >= 0 && (::dup2(sink, 1) < 0 || ::dup2(sink, 2) < 0)) ChildFail(report[1]);
        ::execv("/bin/sh", const_cast<char *const *>(argv));
        ChildFail(report[1]);
    }
    int forkErrno = errno;
    ::close(report[1]);
    CloseIf(out[1]);
    CloseIf(devnull);
    if (pid < 0) {
        ::close(report[0]);
        CloseIf(out[0]);
        Fail(command, std::string("cannot be started: fork: ") + std::strerror(forkErrno));
    }
    std::string captured;
    if (out[0] >= 0) {
        char buf[4096];
        ssize_t n;
        while ((n = ReadSome(out[0], buf, sizeof buf)) > 0) {
            captured.append(buf, size_t(n));
            if (captured.size() > 4 * kKeptOutput) captured.erase(0, captured.size() - kKeptOutput);
        }
        ::close(out[0]);
    }
    // Reports until every writer is gone: the command has exec'd (or failed)
    // and, when waited for, the watcher has reported its status and left.
    int execErrno = 0, status = 0;
    bool reported = false;
    Report r;
    while (ReadSome(report[0], &r, sizeof r) == ssize_t(sizeof r)) {
        if (r.tag == 'e' && execErrno == 0)
            execErrno = r.value;
        else if (r.tag == 's')
            reported = true, status = r.value;
    }
    ::close(report[0]);
    if (wait) {
        int watcher = WaitFor(command, pid);
        if (!reported && execErrno == 0) {
            // The watcher itself was ended (a signal to the process group):
            // so was the command, most likely, and that is the best status.
            if (WIFSIGNALED(watcher))
                status = watcher;
            else
                Fail(command, "ran, but its exit status is lost");
        }
    }
    if (execErrno != 0) {
        if (!wait) Reap(pid);
        Fail(command, std::string("cannot be started: /bin/sh: ") + std::strerror(execErrno));
    }
    if (!wait) return pid;
    int code = ExitCode(status);
    if (check && code != 0) {
        std::string why = Describe(status);
        if (captured.size() > kKeptOutput) captured = "..." + captured.substr(captured.size() - kKeptOutput);
        while (!captured.empty() && captured.back() == '\n') captured.pop_back();
        if (!captured.empty()) why += "; its output ends with:\n" + captured;
        Fail(command, why);
    }
    return code;
}

int QorCtl_Daemon(std::string command, bool verifyStart, bool detach, bool quiet, bool lowPriority) {
    CheckCommand(command);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) Fail(command, std::string("cannot be started: pipe: ") + std::strerror(errno));
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    errno = 0;
    int niceness = ::getpriority(PRIO_PROCESS, 0);
    if (errno != 0) niceness = 0;
    niceness = niceness + 10 > 19 ? 19 : niceness + 10;
    char const *argv[] = {"sh", "-c", "--", command.c_str(), nullptr};
    int limit = DescriptorLimit();
    std::fflush(nullptr);
    pid_t pid;
    {
        SignalsBlocked blocked;
        // A detached daemon is started by an intermediate process that the
        // library reaps; an attached one is the caller's child.
        pid = detach ? Unreaped(0) : ::fork();
        if (pid == 0) CleanChild(limit);
    }
    if (pid == 0) {
        if (detach) {
            ::setsid();
            pid_t daemonPid = Unreaped(SIGCHLD);
            if (daemonPid < 0) ChildFail(report[1]);
            if (daemonPid > 0) {
                Report r = {'p', int(daemonPid)};
                bool ok = ::write(report[1], &r, sizeof r) == ssize_t(sizeof r);
                for (int i = 0; ok && verifyStart && i < kStartWindowSteps; ++i) {
                    Sleep10ms();
                    int status;
                    if (::waitpid(daemonPid, &status, WNOHANG) == daemonPid) {
                        Report s = {'s', status};
                        ok = ::write(report[1], &s, sizeof s) == ssize_t(sizeof s);
                        break;
                    }
                }
                ::_exit(ok ? 0 : 1);
            }
        }
        if (lowPriority) ::setpriority(PRIO_PROCESS, 0, niceness);
        if (detach && devnull >= 0 && ::dup2(devnull, 0) < 0) ChildFail(report[1]);
        if (quiet && devnull >= 0 && (::dup2(devnull, 1) < 0 || ::dup2(devnull, 2) < 0)) ChildFail(report[1]);
        ::execv("/bin/sh", const_cast<char *const *>(argv));
        ChildFail(report[1]);
    }
    int forkErrno = errno;
    ::close(report[1]);
    CloseIf(devnull);
    if (pid < 0) {
        ::close(report[0]);
        Fail(command, std::string("cannot be started: fork: ") + std::strerror(forkErrno));
    }
    // Reports until every writer is gone: the daemon has exec'd (or failed)
    // and, when detached, the intermediate process has left.
    pid_t daemonPid = detach ? -1 : pid;
    int execErrno = 0, earlyStatus = 0;
    bool endedEarly = false;
    Report r;
    while (ReadSome(report[0], &r, sizeof r) == ssize_t(sizeof r)) {
        if (r.tag == 'p')
            daemonPid = r.value;
        else if (r.tag == 'e')
            execErrno = r.value;
        else if (r.tag == 's')
            endedEarly = true, earlyStatus = r.value;
    }
    ::close(report[0]);
    if (detach) WaitFor(command, pid);  // the intermediate process
    if (execErrno != 0) {
        if (!detach) Reap(pid);
        Fail(command, std::string("cannot be started: ") + std::strerror(execErrno));
    }
    if (daemonPid <= 0) Fail(command, "cannot be started: the daemon's process id was not reported");
    // An attached daemon is watched without being reaped (WNOWAIT): one that
    // ends with 0 stays for the caller to reap.
    for (int i = 0; !detach && verifyStart && i < kStartWindowSteps; ++i) {
        Sleep10ms();
        siginfo_t info;
        info.si_pid = 0;
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            endedEarly = true;
            // As waitpid would report it: the exit code, or the signal.
            earlyStatus = info.si_code == CLD_EXITED ? (info.si_status & 0xff) << 8 : info.si_status & 0x7f;
            break;
        }
    }
    if (endedEarly && ExitCode(earlyStatus) != 0) {
        if (!detach) Reap(pid);  // the caller gets no process id to reap
        Fail(command, "ended while starting: it " + Describe(earlyStatus));
    }
    return daemonPid;
}

}  // namespace Util
}  // namespace QorCtl
