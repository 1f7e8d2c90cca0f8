// Process start to the painted sign-in window, next to a plain Qt Widgets
// sign-in form with the same fields and a bare Qt window, started the same way
// in the same run. Each iteration starts the three programs (rotating which
// goes first) and times each from spawn to exit; each program ends itself at
// the first paint of its window's content.
//
// Goal: Vermix within 1.3 times the plain form. Vermix starts as a returning
// user who signed out (startup_probe.cpp): the real system keychain (the
// Secret Service) holds one saved account, which the sign-in screen reads once
// it is painted. The bench runs inside the private keyring of the tests
// (tests/support/run-with-keyring.sh: its own D-Bus session and gnome-keyring),
// restarting itself there.
//
// Also measured, as information: start to the painted shell for a user whose
// session was remembered ("Rester connecté"), the token in that same keychain,
// the session restored on the fake server.
//
// Without a display the programs run under the offscreen platform.

#include "FakeServerProcess.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalRatio = 1.3;

// Seconds from spawn to exit; negative when the program failed.
double timeProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

std::string settingsFile()
{
    // Loopback addresses where nothing answers: start-up without a saved
    // session sends no request before the sign-in screen.
    const auto path = std::filesystem::temp_directory_path() / "vermix-startup-bench-settings.json";
    std::ofstream(path) << R"({"Api": {"baseUrl": "http://127.0.0.1:9", "timeoutSeconds": 30},)"
                        << R"( "Updates": {"feedUrl": "http://127.0.0.1:9/desktop-mac/appcast.xml"}})";
    return path.string();
}

struct Totals {
    double vermix = 0;
    double form = 0;
    double bare = 0;
    double runs = 0;
};

Totals& totals()
{
    static Totals t;
    return t;
}

void BM_SignInWindowVersusPlainForm(benchmark::State& state)
{
    const std::string settings = settingsFile();
    Totals& t = totals();
    int turn = 0;
    for (auto _ : state) {
        double times[3] = {0, 0, 0}; // vermix, plain form, bare window
        for (int i = 0; i < 3; ++i) {
            const int which = (turn + i) % 3;
            if (which == 0)
                times[0] = timeProgram({VERMIX_STARTUP_PROBE, settings});
            else if (which == 1)
                times[1] = timeProgram({VERMIX_PLAIN_FORM_PROBE});
            else
                times[2] = timeProgram({VERMIX_BARE_PROBE});
        }
        ++turn;
        if (times[0] < 0 || times[1] < 0 || times[2] < 0) {
            state.SkipWithError("a probe program failed");
            return;
        }
        state.SetIterationTime(times[0]);
        t.vermix += times[0];
        t.form += times[1];
        t.bare += times[2];
        t.runs += 1;
    }
    state.counters["vermix_ms"] = t.vermix / t.runs * 1000.0;
    state.counters["form_ms"] = t.form / t.runs * 1000.0;
    state.counters["bare_ms"] = t.bare / t.runs * 1000.0;
}
BENCHMARK(BM_SignInWindowVersusPlainForm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The settings of the fake server the stored session belongs to; empty when it did not start.
std::string& shellSettings()
{
    static std::string settings;
    return settings;
}

std::vector<double>& shellTimes()
{
    static std::vector<double> times;
    return times;
}

void BM_ShellWithStoredSession(benchmark::State& state)
{
    if (shellSettings().empty()) {
        state.SkipWithError("no stored session");
        return;
    }
    for (auto _ : state) {
        const double seconds = timeProgram({VERMIX_STARTUP_PROBE, "--shell", shellSettings()});
        if (seconds < 0) {
            state.SkipWithError("the stored session did not open the shell");
            return;
        }
        state.SetIterationTime(seconds);
        shellTimes().push_back(seconds);
    }
}
BENCHMARK(BM_ShellWithStoredSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // Inside a private keyring, once: the script sets VERMIX_KEYRING_SESSION.
    if (std::getenv("VERMIX_KEYRING_SESSION") == nullptr) {
        std::vector<char*> args {const_cast<char*>("sh"), const_cast<char*>(VERMIX_KEYRING_SCRIPT)};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("sh", args.data());
        std::perror("startup_bench: cannot start the private keyring");
        return 1;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    std::printf("start to the painted sign-in window, the real keychain holding one saved account\n");
    std::printf("goal: at most %.1f times a plain Qt form with the same fields\n\n", kGoalRatio);
    std::fflush(stdout);
    if (timeProgram({VERMIX_STARTUP_PROBE, "--store-account", settingsFile(), "julien.petit@atelier-vert.fr"}) < 0) {
        std::printf("the keyring did not take the saved account\n");
        return 1;
    }
    FakeServerProcess server;
    if (server.ready()) {
        const std::string settings = writeFakeServerSettings(server.port, "vermix-startup-bench-shell.json").string();
        if (timeProgram({VERMIX_STARTUP_PROBE, "--store-session", settings, "julien.petit@atelier-vert.fr"}) >= 0)
            shellSettings() = settings;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Totals& t = totals();
    if (t.runs == 0 || t.form <= 0 || t.bare <= 0)
        return 1;
    const double vsForm = t.vermix / t.form;
    std::printf("\nVermix %.1f ms, plain form %.1f ms, bare window %.1f ms (mean of %.0f interleaved runs)\n",
        t.vermix / t.runs * 1000.0, t.form / t.runs * 1000.0, t.bare / t.runs * 1000.0, t.runs);
    std::printf("start-up vs bare window: %.2f x (information)\n", t.vermix / t.bare);
    std::vector<double> shell = shellTimes();
    if (!shell.empty()) {
        std::sort(shell.begin(), shell.end());
        std::printf("start to the painted shell with a stored session: %.1f ms, median of %zu runs (information)\n",
            shell[shell.size() / 2] * 1000.0, shell.size());
    } else {
        std::printf("start to the painted shell with a stored session: not measured\n");
    }
    std::printf("goal startup vs plain form: %.2f x (goal <= %.1f x) %s\n", vsForm, kGoalRatio, vsForm <= kGoalRatio ? "met" : "missed");
    return 0;
}
