// Cost of one frame of the animated glass backdrop at 1280 × 800, and the share of one core it
// takes while the window sits idle at the frame rate the backdrop picks for a 60 Hz display.
// Goal: under 5 % of one core. Also measured: the same frame under the shell's two glass panels,
// which every tick repaints too.

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace {

using namespace vermix;

const QSize kFrameSize(1280, 800);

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const int interval = GlassBackground::frameIntervalFor(60.0);
    const double fps = 1000.0 / interval;
    std::printf("\nbackdrop at %dx%d, %.1f frames/s on a 60 Hz display (one frame every %d ms)\n", kFrameSize.width(),
        kFrameSize.height(), fps, interval);
    const auto report = [&](const char* key, const char* label) {
        const auto it = costs().find(key);
        if (it == costs().end() || it->second.frames == 0)
            return;
        const double ms = it->second.perFrameMs();
        const double share = ms * fps / 10.0; // ms per second / 1000 ms × 100 %
        std::printf("%-34s %7.3f ms/frame  %5.2f %% of one core (goal < 5 %%) %s\n", label, ms, share,
            share < 5.0 ? "OK" : "ABOVE GOAL");
    };
    report("frame", "new frame (renderer)");
    report("widget", "new frame (widget paint)");
    report("repaint", "repaint of the same frame");
    report("window", "backdrop + two glass panels");
    return 0;
}
