// The animated glass backdrop: what one frame costs, and what the whole application costs while
// nobody touches it.
//
// Goal: the sign-in screen and the shell (signed in on the fake server), each filling a
// 1920 × 1080 screen at 1× and at 2×, take under 2 % of one core once idle, the backdrop still
// alive (it moves while the user works and comes to rest after BackdropPace::kRestAfterSeconds
// without input). Each of the four runs starts the real application in its own process
// (idle_probe) under the offscreen platform, the screen's size and scale set here. The share
// while the backdrop still moves is printed too, as information.
//
// Also measured, in this process: one frame of the backdrop alone, through its widget, and under
// the shell's two glass panels, at 1920 × 1080.

#include "Views/DesignSystem/DesignSystem.hpp"

#include "FakeServerProcess.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vermix;

const QSize kFrameSize(1920, 1080);

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Cost {
    double seconds = 0;
    double frames = 0;
    double perFrameMs() const { return frames > 0 ? seconds / frames * 1000.0 : 0; }
};

std::map<std::string, Cost>& costs()
{
    static std::map<std::string, Cost> c;
    return c;
}

// Runs `frame(t)` once per iteration with the clock moving on by one frame each time, so that
// every iteration draws a new frame, and records the CPU time spent.
template <class F>
void measureFrames(benchmark::State& state, const std::string& name, double step, F&& frame)
{
    Cost& cost = costs()[name];
    double t = 1000.0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        frame(t);
        cost.seconds += cpuSeconds() - start;
        cost.frames += 1;
        t += step;
    }
}

// The renderer alone, drawing into an image like a window's backing store.
void BM_BackdropFrame(benchmark::State& state)
{
    QImage target(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    GlassBackdropRenderer renderer;
    const double step = GlassBackground::frameIntervalFor(60.0) / 1000.0;
    measureFrames(state, "frame", step, [&](double t) {
        QPainter painter(&target);
        renderer.paint(painter, QRect(QPoint(0, 0), kFrameSize), t, 1.0);
    });
    benchmark::DoNotOptimize(target.constBits());
}

// A repaint at the same instant (another widget above it changed): the frame is reused.
void BM_BackdropRepaintSameFrame(benchmark::State& state)
{
    QImage target(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    GlassBackdropRenderer renderer;
    measureFrames(state, "repaint", 0.0, [&](double t) {
        QPainter painter(&target);
        renderer.paint(painter, QRect(QPoint(0, 0), kFrameSize), t, 1.0);
    });
    benchmark::DoNotOptimize(target.constBits());
}

// The widget through Qt's paint machinery, as a timer tick repaints it.
void BM_BackdropWidgetFrame(benchmark::State& state)
{
    QImage target(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    GlassBackground backdrop;
    double now = 0;
    backdrop.setClock([&now] { return now; });
    backdrop.resize(kFrameSize);
    const double step = GlassBackground::frameIntervalFor(60.0) / 1000.0;
    measureFrames(state, "widget", step, [&](double t) {
        now = t;
        backdrop.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    });
    benchmark::DoNotOptimize(target.constBits());
}

// The shell's frame at rest: the backdrop at intensity 0.6 under a 240-wide sidebar panel and
// the detail panel, both with their shadows, as every tick repaints them all.
void BM_GlassWindowFrame(benchmark::State& state)
{
    QImage target(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    GlassBackground window(0.6);
    double now = 0;
    window.setClock([&now] { return now; });
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    auto* sidebar = new GlassPanel(GlassPanelModifier{24, std::nullopt});
    sidebar->setFixedWidth(240);
    row->addWidget(sidebar);
    row->addWidget(new GlassPanel(GlassPanelModifier{24, 0.0}), 1);
    window.resize(kFrameSize);
    row->activate();
    const double step = GlassBackground::frameIntervalFor(60.0) / 1000.0;
    measureFrames(state, "window", step, [&](double t) {
        now = t;
        window.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    });
    benchmark::DoNotOptimize(target.constBits());
}

BENCHMARK(BM_BackdropFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BackdropRepaintSameFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BackdropWidgetFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GlassWindowFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- The application left idle, in its own processes ----------------------------------------

constexpr double kIdleGoalPercent = 2.0;

struct IdleRun {
    std::string name;
    std::string screen; // signin | shell
    int scale = 1;
    std::string window;
    double moving = -1;
    double idle = -1;
};

// One probe process: the screen at 1920 × 1080 logical pixels at the given scale.
void runProbe(IdleRun& run, const std::string& settings)
{
    const auto dir = std::filesystem::temp_directory_path();
    const auto screens = dir / ("vermix-idle-screen-" + std::to_string(run.scale) + ".json");
    std::ofstream(screens) << R"({"windowFrameMargins": false, "screens": [{"name": "bench", "x": 0, "y": 0, "width": )" << 1920 * run.scale
                           << R"(, "height": )" << 1080 * run.scale << R"(, "logicalDpi": 96, "logicalBaseDpi": 96}]})";
    const std::string command = "QT_QPA_PLATFORM=offscreen:configfile=" + screens.string() + " QT_SCALE_FACTOR="
        + std::to_string(run.scale) + " " + VERMIX_IDLE_PROBE + " " + settings + " " + run.screen + " 4 8";
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return;
    char window[64] = {};
    if (std::fscanf(out, "%63s %lf %lf", window, &run.moving, &run.idle) != 3)
        run.moving = run.idle = -1;
    run.window = window;
    pclose(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<IdleRun> runs {{"sign-in 1x", "signin", 1}, {"sign-in 2x", "signin", 2}, {"shell 1x", "shell", 1},
        {"shell 2x", "shell", 2}};
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        const int interval = GlassBackground::frameIntervalFor(60.0);
        const double fps = 1000.0 / interval;
        std::printf("\nbackdrop at %dx%d, %.1f frames/s on a 60 Hz display (one frame every %d ms) while it moves\n",
            kFrameSize.width(), kFrameSize.height(), fps, interval);
        const auto report = [&](const char* key, const char* label) {
            const auto it = costs().find(key);
            if (it == costs().end() || it->second.frames == 0)
                return;
            const double ms = it->second.perFrameMs();
            std::printf("%-34s %7.3f ms/frame  %5.2f %% of one core while moving\n", label, ms, ms * fps / 10.0);
        };
        report("frame", "new frame (renderer)");
        report("widget", "new frame (widget paint)");
        report("repaint", "repaint of the same frame");
        report("window", "backdrop + two glass panels");
    }

    std::printf("\nthe application idle at 1920x1080 (backdrop at rest after %.0f s without input, %.0f s to slow down)\n",
        BackdropPace::kRestAfterSeconds, BackdropPace::kSlowDownSeconds);
    std::printf("goal: under %.0f %% of one core idle for the sign-in screen and the shell, at 1x and 2x\n", kIdleGoalPercent);
    std::fflush(stdout);
    FakeServerProcess server;
    if (!server.ready()) {
        std::printf("the fake server did not start\n");
        return 1;
    }
    const auto settings = writeFakeServerSettings(server.port, "vermix-idle-bench-settings.json");
    for (IdleRun& run : runs) {
        runProbe(run, settings.string());
        std::printf("%-12s window %-16s while moving %6.2f %%   idle %6.2f %%\n", run.name.c_str(), run.window.c_str(),
            run.moving, run.idle);
        std::fflush(stdout);
    }
    std::printf("\n");
    for (const IdleRun& run : runs) {
        const bool met = run.idle >= 0 && run.idle < kIdleGoalPercent;
        std::printf("goal idle %s: %.2f %% of one core (goal < %.0f %%) %s\n", run.name.c_str(), run.idle, kIdleGoalPercent,
            met ? "met" : "missed");
    }
    return 0;
}
