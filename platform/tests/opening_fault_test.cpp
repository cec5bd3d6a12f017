// A SIGSEGV or SIGBUS while the window opens, in the probe under the guard the window opens with:
// a fault with the display's connection hung up is the lost display (one line, code 1), any other
// fault goes on to the handler before, and one sent from outside ends the program by that signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "probe_process.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// kSanitizer is true when built with AddressSanitizer, detected by GCC's __SANITIZE_ADDRESS__ or
// Clang's __has_feature. It decides which ending a real fault with a live display must have.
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

struct FaultProbe : fixture::ProbeProcess {
    // Runs the probe in "fault" mode, passing both words through PROBE_FAULT and PROBE_DISPLAY.
    FaultProbe(const char* fault, const char* display)
        : ProbeProcess("fault", {std::string("PROBE_FAULT=") + fault, std::string("PROBE_DISPLAY=") + display}) {}
    bool WaitReady() const {
        // Polls stdout every 10 ms for at most 3000 tries (30 seconds) until anything appears.
        // Only exactly "ready\n" counts, printed once the guard and the fault's memory are set up.
        for (int tries = 0; tries < 3000 && Out().empty(); ++tries) ::usleep(10000);
        return Out() == "ready\n";
    }
    // A probe that outlived Wait keeps status -1 and reads "still running".
    std::string Ending() const { return fixture::Ending(status); }
};

TEST(OpeningFault, SentSignalEndsTheProgramByThatSignal) {
    // Covers a process-directed kill, a thread-directed tgkill to the main thread (its tid equals
    // the pid), and sigqueue carrying a value: 2 signals × 3 senders × 2 displays = 12 probes.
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
                // An empty stderr shows the guard printed nothing for a signal sent from outside,
                // even with the display hung up.
                EXPECT_EQ(probe.Err(), "");
            }
}

TEST(OpeningFault, RealFaultIsTheLostDisplayOnlyWhenItHungUp) {
    // Each fault kind, the signal it raises, and the text the sanitizer's report must contain.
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
            // Under the sanitizer, the handler before is the sanitizer's, which reports and exits
            // with 1. Otherwise the signal's default action ends the probe.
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
            // With the connection hung up, every fault kind becomes the same single line and exit
            // code 1, so "ran on" never prints.
            EXPECT_EQ(probe.Ending(), "exit 1");
            EXPECT_EQ(probe.Out(), "ready\n");
            EXPECT_EQ(probe.Err(), "graphics: cannot open the window: the connection to the display is lost\n");
        }
    }
}

}  // namespace
