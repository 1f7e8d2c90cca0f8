// Process start to the sign-in window shown, next to a bare Qt Widgets window
// started the same way in the same run. Each iteration starts both programs
// (alternating which goes first) and times each from spawn to exit; each
// program ends itself at the first paint of its window's content. The goal:
// Vermix within 1.5 times the bare window ("ratio" below).
//
// Without a display the programs run under the offscreen platform.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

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

void BM_SignInWindowVersusBareWindow(benchmark::State& state)
{
    const std::string settings = settingsFile();
    double vermixTotal = 0;
    double bareTotal = 0;
    bool vermixFirst = true;
    for (auto _ : state) {
        double vermix = 0;
        double bare = 0;
        if (vermixFirst) {
            vermix = timeProgram({VERMIX_STARTUP_PROBE, settings});
            bare = timeProgram({VERMIX_BARE_PROBE});
        } else {
            bare = timeProgram({VERMIX_BARE_PROBE});
            vermix = timeProgram({VERMIX_STARTUP_PROBE, settings});
        }
        vermixFirst = !vermixFirst;
        if (vermix < 0 || bare < 0) {
            state.SkipWithError("a probe program failed");
            return;
        }
        state.SetIterationTime(vermix);
        vermixTotal += vermix;
        bareTotal += bare;
    }
    const double n = double(state.iterations());
    state.counters["vermix_ms"] = vermixTotal / n * 1000.0;
    state.counters["bare_ms"] = bareTotal / n * 1000.0;
    state.counters["ratio"] = bareTotal > 0 ? vermixTotal / bareTotal : 0.0;
}
BENCHMARK(BM_SignInWindowVersusBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole process's CPU while the sign-in screen sits idle with its animated
// backdrop, as a share of one core. Goal: under 5 %.
void BM_SignInScreenIdleCpu(benchmark::State& state)
{
    const std::string command = std::string(VERMIX_STARTUP_PROBE) + " " + settingsFile() + " 5";
    double total = 0;
    for (auto _ : state) {
        FILE* out = popen(command.c_str(), "r");
        double percent = -1;
        if (!out || std::fscanf(out, "%lf", &percent) != 1)
            percent = -1;
        if (out)
            pclose(out);
        if (percent < 0) {
            state.SkipWithError("the probe program failed");
            return;
        }
        state.SetIterationTime(5.0);
        total += percent;
    }
    const double share = total / double(state.iterations());
    state.counters["cpu_percent"] = share;
    std::fprintf(stderr, "sign-in screen idle: %.2f %% of one core (goal < 5 %%) %s\n", share, share < 5.0 ? "OK" : "ABOVE GOAL");
}
BENCHMARK(BM_SignInScreenIdleCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
