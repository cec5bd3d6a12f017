// A SIGSEGV or SIGBUS while the window opens, in the probe under the guard the window opens with:
// a fault with the display's connection hung up is the lost display (one line, code 1), any other
// fault goes on to the handler before, and one sent from outside ends the program by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif
#else
constexpr bool kSanitizer = false;
#endif

std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FaultProbe {
    fs::path dir;
    pid_t pid = -1;
    int status = -1;  // -1: still running

    FaultProbe(const char* fault, const char* display) {
        char tmpl[] = "/tmp/opening_fault_XXXXXX";
        if (::mkdtemp(tmpl)) dir = tmpl;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            const rlimit noCore{0, 0};  // ended by signals on purpose
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setenv("PROBE_MODE", "fault", 1);
            ::setenv("PROBE_FAULT", fault, 1);
            ::setenv("PROBE_DISPLAY", display, 1);
            if (!std::freopen((dir / "out").c_str(), "w", stdout) || !std::freopen((dir / "err").c_str(), "w", stderr))
                ::_exit(100);
            ::execl(PLATFORM_PROBE, PLATFORM_PROBE, static_cast<char*>(nullptr));
            ::_exit(101);
        }
    }
    ~FaultProbe() {
        if (pid > 0 && status == -1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }
    std::string Out() const { return Slurp(dir / "out"); }
    std::string Err() const { return Slurp(dir / "err"); }
    bool WaitReady() const {
        for (int tries = 0; tries < 3000 && Out().empty(); ++tries) ::usleep(10000);
        return Out() == "ready\n";
    }
    // Ended within `seconds`.
    bool Wait(int seconds) {
        for (int tries = 0; tries < seconds * 100 && status == -1; ++tries) {
            int s = 0;
            if (::waitpid(pid, &s, WNOHANG) == pid) status = s;
            else ::usleep(10000);
        }
        return status != -1;
    }
    std::string Ending() const {
        if (status == -1) return "still running";
        if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
};

TEST(OpeningFault, SentSignalEndsTheProgramByThatSignal) {
    enum Sender { KILL, TGKILL, SIGQUEUE };
    const char* senderName[] = {"kill", "tgkill", "sigqueue"};
    for (int signal : {SIGSEGV, SIGBUS})
        for (Sender sender : {KILL, TGKILL, SIGQUEUE})
            for (const char* display : {"alive", "hungup"}) {
                SCOPED_TRACE(std::string(strsignal(signal)) + " by " + senderName[sender] + ", display " + display);
                FaultProbe probe("none", display);
                ASSERT_TRUE(probe.WaitReady()) << probe.Out() << probe.Err();
                if (sender == KILL) ::kill(probe.pid, signal);
                if (sender == TGKILL) ::syscall(SYS_tgkill, probe.pid, probe.pid, signal);
                if (sender == SIGQUEUE) ::sigqueue(probe.pid, signal, sigval{7});
                probe.Wait(15);
                EXPECT_EQ(probe.Ending(), std::string("signal ") + strsignal(signal)) << probe.Err();
                EXPECT_EQ(probe.Out(), "ready\n");
                EXPECT_EQ(probe.Err(), "");
            }
}

TEST(OpeningFault, RealFaultIsTheLostDisplayOnlyWhenItHungUp) {
    const struct {
        const char* fault;
        int signal;
        const char* sanitizerSays;
    } faults[] = {
        {"unmapped", SIGSEGV, "AddressSanitizer: SEGV on unknown address"},
        {"protected", SIGSEGV, "AddressSanitizer: SEGV on unknown address"},
        {"truncated", SIGBUS, "AddressSanitizer: BUS on unknown address"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.fault);
        {
            SCOPED_TRACE("display alive: the handler before takes it");
            FaultProbe probe(f.fault, "alive");
            ASSERT_TRUE(probe.WaitReady()) << probe.Out() << probe.Err();
            probe.Wait(15);
            if (kSanitizer) {
                EXPECT_EQ(probe.Ending(), "exit 1");
                EXPECT_NE(probe.Err().find(f.sanitizerSays), std::string::npos) << probe.Err();
            } else {
                EXPECT_EQ(probe.Ending(), std::string("signal ") + strsignal(f.signal)) << probe.Err();
            }
            EXPECT_EQ(probe.Out(), "ready\n");
        }
        {
            SCOPED_TRACE("display hung up");
            FaultProbe probe(f.fault, "hungup");
            ASSERT_TRUE(probe.WaitReady()) << probe.Out() << probe.Err();
            probe.Wait(15);
            EXPECT_EQ(probe.Ending(), "exit 1");
            EXPECT_EQ(probe.Out(), "ready\n");
            EXPECT_EQ(probe.Err(), "graphics: cannot open the window: the connection to the display is lost\n");
        }
    }
}

}  // namespace
