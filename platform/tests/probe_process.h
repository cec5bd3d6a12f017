#pragma once
// The platform's probe program (PLATFORM_PROBE) run by a test as a child process, its stdout and
// stderr in files of a folder of its own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fixture {

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How a process ended, told from its wait status; -1 is one that still runs.
inline std::string Ending(int status) {
    if (status == -1) return "still running";
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

class ProbeProcess {
public:
    // Runs in PROBE_MODE `mode`; `env` holds NAME=value to set, or NAME alone to unset.
    ProbeProcess(const char* mode, const std::vector<std::string>& env) {
        char tmpl[] = "/tmp/probe_XXXXXX";
        if (::mkdtemp(tmpl)) dir_ = tmpl;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            const rlimit noCore{0, 0};  // ended by signals on purpose
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::setenv("PROBE_MODE", mode, 1);
            for (const std::string& e : env) {
                const size_t eq = e.find('=');
                if (eq == std::string::npos)
                    ::unsetenv(e.c_str());
                else
                    ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            if (!std::freopen((dir_ / "out").c_str(), "w", stdout) || !std::freopen((dir_ / "err").c_str(), "w", stderr))
                ::_exit(100);
            ::execl(PLATFORM_PROBE, PLATFORM_PROBE, static_cast<char*>(nullptr));
            ::_exit(101);
        }
    }
    ~ProbeProcess() {
        if (pid > 0 && status == -1) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    std::string Out() const { return Slurp(dir_ / "out"); }
    std::string Err() const { return Slurp(dir_ / "err"); }
    // Its wait status once it ended within `seconds`; -1 when it still runs then, with its stacks
    // shown for the failure that follows (it is killed with this object).
    int Wait(int seconds) {
        for (int tries = 0; tries < seconds * 100 && status == -1; ++tries) {
            int s = 0;
            if (::waitpid(pid, &s, WNOHANG) == pid)
                status = s;
            else
                ::usleep(10000);
        }
        if (status == -1) ShowStacks();
        return status;
    }

    pid_t pid = -1;
    int status = -1;  // its wait status, once it ended

private:
    // Where each of its threads waits.
    void ShowStacks() const {
        const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
        std::fprintf(stderr, "probe %d still running: %s", int(pid), stat.c_str());
        const std::string gdb =
            "timeout 120 gdb -p " + std::to_string(pid) + " -batch -nx -ex 'thread apply all bt' 2>&1";
        if (FILE* out = ::popen(gdb.c_str(), "r")) {
            char line[1024];
            while (std::fgets(line, sizeof line, out)) std::fputs(line, stderr);
            ::pclose(out);
        }
    }

    std::filesystem::path dir_;
};

}  // namespace fixture
