// What the user feels while working, on the real window signed in on the fake
// server (work_probe, one process per run, under the offscreen platform on a
// 1920 × 1080 screen at 1× or 2×).
//
// Goals:
// - while the user works (a module switch every half second, typing in the
//   screen's text field, the wheel over its list), the moving backdrop and the
//   glass over it take at most 5 % of one core at 1× and 10 % at 2×: the share
//   of the whole process with the backdrop moving, less the same work with its
//   motion held at rest, in interleaved rounds, the median difference;
// - every built module opens in under 150 ms: from the click on its sidebar
//   row to its screen painted with its data, the median of a few openings.

#include "FakeServerProcess.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kWorkGoalPercent[] = {5.0, 10.0}; // at 1× and 2×
constexpr double kOpenGoalMs = 150.0;
constexpr int kWorkRounds = 3;
constexpr int kWorkSeconds = 8;
constexpr int kOpenRounds = 5;

// The probe's command line for a screen at `scale`.
std::string probe(int scale, const std::string& arguments)
{
    const auto dir = std::filesystem::temp_directory_path();
    const auto screens = dir / ("vermix-work-screen-" + std::to_string(scale) + ".json");
    std::ofstream(screens) << R"({"windowFrameMargins": false, "screens": [{"name": "bench", "x": 0, "y": 0, "width": )"
                           << 1920 * scale << R"(, "height": )" << 1080 * scale
                           << R"(, "logicalDpi": 96, "logicalBaseDpi": 96}]})";
    return "QT_QPA_PLATFORM=offscreen:configfile=" + screens.string() + " QT_SCALE_FACTOR=" + std::to_string(scale) + " "
        + VERMIX_WORK_PROBE + " " + arguments;
}

// The share of one core of one work run; negative when it failed.
double workRun(int scale, const std::string& settings, bool moving)
{
    FILE* out = popen(probe(scale, settings + " work " + std::to_string(kWorkSeconds) + (moving ? " moving" : " held")).c_str(), "r");
    if (!out)
        return -1;
    char window[64] = {};
    double percent = -1;
    if (std::fscanf(out, "%63s %lf", window, &percent) != 2)
        percent = -1;
    pclose(out);
    return percent;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main()
{
    std::printf("goals: backdrop and glass while the user works <= %.0f %% of one core at 1x, <= %.0f %% at 2x; "
                "every built module opened in < %.0f ms\n",
                kWorkGoalPercent[0], kWorkGoalPercent[1], kOpenGoalMs);
    std::fflush(stdout);
    FakeServerProcess server;
    if (!server.ready()) {
        std::printf("the fake server did not start\n");
        return 1;
    }
    const std::string settings = writeFakeServerSettings(server.port, "vermix-work-bench-settings.json").string();
    std::vector<std::string> goals;

    // Work: moving and held in turns, at both scales, round after round.
    std::vector<double> differences[2];
    for (int round = 0; round < kWorkRounds; ++round) {
        for (int s = 0; s < 2; ++s) {
            const int scale = s + 1;
            const double moving = workRun(scale, settings, true);
            const double held = workRun(scale, settings, false);
            std::printf("work %dx round %d: moving %6.2f %%  held %6.2f %%\n", scale, round + 1, moving, held);
            std::fflush(stdout);
            if (moving >= 0 && held >= 0)
                differences[s].push_back(moving - held);
        }
    }
    for (int s = 0; s < 2; ++s) {
        char line[200];
        if (differences[s].size() == std::size_t(kWorkRounds)) {
            const double cost = std::max(0.0, median(differences[s]));
            std::snprintf(line, sizeof line, "goal work-time backdrop and glass %dx: %.2f %% of one core (goal <= %.0f %%) %s",
                          s + 1, cost, kWorkGoalPercent[s], cost <= kWorkGoalPercent[s] ? "met" : "missed");
        } else {
            std::snprintf(line, sizeof line, "goal work-time backdrop and glass %dx: not measured (goal <= %.0f %%) missed",
                          s + 1, kWorkGoalPercent[s]);
        }
        goals.emplace_back(line);
    }

    // Openings: each built module several times, at 1×.
    std::map<std::string, std::vector<double>> openings;
    if (FILE* out = popen(probe(1, settings + " open " + std::to_string(kOpenRounds)).c_str(), "r")) {
        char id[128] = {};
        double ms = 0;
        while (std::fscanf(out, "%127s %lf", id, &ms) == 2)
            openings[id].push_back(ms);
        pclose(out);
    }
    std::printf("\nopening, click to data painted (median of %d):\n", kOpenRounds);
    if (openings.empty())
        goals.emplace_back("goal module openings: not measured (goal < 150 ms each) missed");
    for (const auto& [id, times] : openings) {
        const double ms = median(times);
        std::printf("  %-12s %7.1f ms   (%zu openings, %.1f to %.1f ms)\n", id.c_str(), ms, times.size(),
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
        char line[200];
        std::snprintf(line, sizeof line, "goal open %s: %.1f ms (goal < %.0f ms) %s", id.c_str(), ms, kOpenGoalMs,
                      times.size() == std::size_t(kOpenRounds) && ms < kOpenGoalMs ? "met" : "missed");
        goals.emplace_back(line);
    }

    std::printf("\n");
    for (const std::string& line : goals)
        std::printf("%s\n", line.c_str());
    return 0;
}
