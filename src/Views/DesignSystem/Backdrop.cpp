/*
 * Paints drifting, blurred colour discs over a base grey and controls how fast they drift. The
 * renderer keeps a small blurred layer for one area, time and alpha, then enlarges it straight
 * into the window's image or, failing that, into a frame it keeps. One process-wide pace object
 * turns real time into motion time, which runs at full speed after input and then slows to a stop.
 * The widgets read their frame time from it unless given a clock, stop their timers once it rests,
 * and start again on its wokeUp signal.
 */
#include "Views/DesignSystem/Backdrop.hpp"

#include "Views/DesignSystem/DrawingSupport.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vermix {

using drawing::blurLanes;
using drawing::boxRadiusFor;
using drawing::fractionBitsFor;
using drawing::kSigmaPerRadius;

namespace {

// The backdrop is drawn at 1/12 of its size: its blur is so wide that the loss cannot be seen.
constexpr qreal kBackdropScale = 12.0;

// Frames per second the backdrop does not exceed: its discs are so soft that about 20 frames a
// second look as smooth as 60, for a third of the work of the whole window.
constexpr qreal kMaxBackdropFps = 24.0;

// 11,323 days of 86,400 seconds: 31 years with 8 leap days.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

} // namespace

// =============================================================================================
// Backdrop
// =============================================================================================

const std::array<GlassBlob, 4>& GlassBackdropRenderer::blobs()
{
    static const std::array<GlassBlob, 4> table{{
        {QColor::fromRgbF(0.55f, 0.70f, 1.00f), 420, 18, 260, 0.0},
        {QColor::fromRgbF(0.75f, 0.60f, 1.00f), 380, 22, 220, 2.1},
        {QColor::fromRgbF(0.55f, 0.95f, 0.90f), 360, 26, 240, 4.2},
        {QColor::fromRgbF(1.00f, 0.78f, 0.85f), 320, 20, 200, 1.3},
    }};
    return table;
}

double GlassBackdropRenderer::referenceTime()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kSecondsFrom1970To2001;
}

QPointF GlassBackdropRenderer::blobCentre(const GlassBlob& blob, const QSizeF& area, double t)
{
    // The speed field divides the time, so it is the length of one turn and a larger value moves
    // slower. The path is an ellipse, flatter vertically: with phase 0 and radius 260, a quarter
    // turn puts the centre 182 below the middle.
    const double angle = blob.phase + 2.0 * std::numbers::pi * t / blob.speed;
    return {area.width() / 2.0 + blob.radius * std::cos(angle), area.height() / 2.0 + 0.7 * blob.radius * std::sin(angle)};
}

namespace {

// Transparent border around the low-resolution layer, wide enough for the blur to fade out.
int backdropMargin()
{
    const qreal sigma = GlassBackdropRenderer::kBlurRadius * kSigmaPerRadius / kBackdropScale;
    return int(std::ceil(3.0 * sigma)) + 1;
}

} // namespace

// Fills m_layer in three passes: discs, blur, then base grey. A pixel is one 64-bit word of four
// 16-bit lanes, blue lowest and alpha highest. The layer covers the area at low resolution plus a
// margin on each side, and renderPart must use the same margin to find its samples.
void GlassBackdropRenderer::renderLayer(const QSize& area, double t, double alpha)
{
    const qreal sigma = kBlurRadius * kSigmaPerRadius / kBackdropScale;
    const int r = boxRadiusFor(sigma);
    const int bits = fractionBitsFor(r);
    const int one = 255 << bits; // full channel in lane units
    const int margin = backdropMargin();
    const QSize size(int(std::ceil(area.width() / kBackdropScale)) + 2 * margin,
        int(std::ceil(area.height() / kBackdropScale)) + 2 * margin);
    const int w = size.width();
    m_layerSize = size;
    m_layer.assign(std::size_t(size.width()) * std::size_t(size.height()), 0);

    // Discs drawn by hand with exact edge coverage, so that they glide smoothly at this low
    // resolution, premultiplied source-over in lane units.
    for (const GlassBlob& blob : blobs()) {
        const QPointF c = blobCentre(blob, QSizeF(area), t) / kBackdropScale + QPointF(margin, margin);
        const double radius = blob.size / 2.0 / kBackdropScale;
        const double source[4] = {blob.color.blueF() * alpha, blob.color.greenF() * alpha, blob.color.redF() * alpha, alpha};
        const int y0 = std::max(0, int(std::floor(c.y() - radius - 1)));
        const int y1 = std::min(size.height() - 1, int(std::ceil(c.y() + radius + 1)));
        const int x0 = std::max(0, int(std::floor(c.x() - radius - 1)));
        const int x1 = std::min(w - 1, int(std::ceil(c.x() + radius + 1)));
        for (int y = y0; y <= y1; ++y) {
            const double dy = y + 0.5 - c.y();
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - c.x();
                // Full inside the disc, falling to zero across one pixel at the edge. For a radius
                // of 17.5, a pixel centre at distance 17 has coverage 1, at 17.5 has 0.5 and at 18
                // has 0.
                const double coverage = std::clamp(radius + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
                if (coverage <= 0.0)
                    continue;
                quint64& pixel = m_layer[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                const double keep = 1.0 - alpha * coverage;
                quint64 blended = 0;
                for (int lane = 0; lane < 4; ++lane) {
                    const double under = double((pixel >> (16 * lane)) & 0xffffu);
                    const quint64 v = quint64(std::lround(source[lane] * coverage * one + under * keep));
                    // Rounding could lift a lane above full, so it is capped; the later passes
                    // take `one` as the largest value of a lane.
                    blended |= std::min<quint64>(v, quint64(one)) << (16 * lane);
                }
                pixel = blended;
            }
        }
    }
    blurLanes(m_layer.data(), w, size.height(), r, m_scratch);

    // Lay the blurred discs over the base grey here, at low resolution, and widen the lanes to
    // 8.8 fixed point: the full-size frame is then an opaque, finely graded picture.
    const int base = int(std::lround(kBaseGrey * one));
    for (quint64& pixel : m_layer) {
        const quint64 a = (pixel >> 48) & 0xffffu;
        // The grey shows through where the discs leave alpha free: with a = 0 the whole base is
        // added, with a = one nothing. Half of `one` is added first so that the division rounds to
        // nearest.
        const quint64 under = (quint64(base) * (quint64(one) - a) + quint64(one) / 2) / quint64(one);
        quint64 out = quint64(255) << (48 + 8);
        for (int lane = 0; lane < 3; ++lane) {
            const quint64 v = ((pixel >> (16 * lane)) & 0xffffu) + under;
            // Turns lane units into 8.8: a full lane, 255 << bits, becomes 255 << 8 = 65280, which
            // still fits in 16 bits.
            out |= ((std::min<quint64>(v, quint64(one)) << 8) >> bits) << (16 * lane);
        }
        pixel = out;
    }
}

// Enlarges the layer into one rectangle of the frame. The part is in frame pixels and `origin` is
// where frame pixel (0, 0) lies in the target image; the caller must make sure that the part,
// moved by it, lies inside that image. The layer must have been rendered first.
void GlassBackdropRenderer::renderPart(const QSize& pixels, qreal dpr, const QRect& part, uchar* bits, qsizetype bytesPerLine,
    const QPoint& origin)
{
    // Frame pixel x samples the layer at start + (x + 0.5) × step (pixel centres on both sides).
    // Bilinear scaling is separable: each layer row is first stretched to the part's width, then
    // each frame row mixes the two stretched rows around it. Values are 8.6 fixed point in four
    // 16-bit lanes per pixel, in memory order blue, green, red, alpha.
    const QRect rect = part & QRect(QPoint(0, 0), pixels);
    if (rect.isEmpty())
        return;
    const int margin = backdropMargin();
    const double step = 1.0 / (kBackdropScale * dpr);
    const double start = margin - 0.5;
    const int layerWidth = m_layerSize.width();
    const int layerHeight = m_layerSize.height();
    const int x0 = rect.left();
    const int w = rect.width();

    m_columns.resize(std::size_t(w));
    m_fractions.resize(std::size_t(w));
    for (int i = 0; i < w; ++i) {
        const double sx = start + (x0 + i + 0.5) * step;
        // Stops one short of the last column because column k + 1 is read as well.
        const int k = std::clamp(int(std::floor(sx)), 0, layerWidth - 2);
        m_columns[std::size_t(i)] = k;
        m_fractions[std::size_t(i)] = int(std::lround(std::clamp(sx - k, 0.0, 1.0) * 256.0));
    }
    const std::size_t lanes = std::size_t(4 * w);
    m_upper.resize(lanes);
    m_lower.resize(lanes);
    m_delta.resize(lanes);

    const auto stretchRow = [&](int layerRow, quint16* dst) {
        const quint64* src = m_layer.data() + std::size_t(layerRow) * std::size_t(layerWidth);
        for (int x = 0; x < w; ++x) {
            const quint64 a = src[m_columns[std::size_t(x)]];
            const quint64 b = src[m_columns[std::size_t(x)] + 1];
            const quint32 f = quint32(m_fractions[std::size_t(x)]);
            const quint32 g = 256 - f;
            const auto mixLane = [f, g](quint64 p, quint64 q, int shift) {
                // An 8.8 value times weights that sum to 256 has 16 fraction bits, and dropping
                // ten leaves 8.6. Full scale checks out: 65280 × 256 >> 10 = 16320 = 255 << 6.
                return quint16((quint32((p >> shift) & 0xffffu) * g + quint32((q >> shift) & 0xffffu) * f) >> 10);
            };
            dst[4 * x] = mixLane(a, b, 0);
            dst[4 * x + 1] = mixLane(a, b, 16);
            dst[4 * x + 2] = mixLane(a, b, 32);
            dst[4 * x + 3] = quint16(255u << 6);
        }
    };

    // Ordered dither: a 4 × 4 Bayer threshold in the six bits below the kept eight, fixed to
    // frame coordinates so that any part drawn alone matches the whole frame.
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

    // Neither -2 nor the -1 after it can equal a row index, so the first pass loads both rows.
    int loaded = -2;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const double sy = start + (y + 0.5) * step;
        const int k = std::clamp(int(std::floor(sy)), 0, layerHeight - 2);
        // The weight is later shifted left by 8 into a signed 16-bit lane: 127 gives 32512, which
        // fits, while 128 would give 32768 and turn negative.
        const int wy = std::min(127, int(std::lround(std::clamp(sy - k, 0.0, 1.0) * 128.0)));
        if (k != loaded) {
            // Going down one layer row, the old lower row becomes the upper one and only one new
            // row is stretched. At twelve or more frame rows per layer row, most rows need no
            // stretching at all.
            if (k == loaded + 1) {
                std::swap(m_upper, m_lower);
                stretchRow(k + 1, m_lower.data());
            } else {
                stretchRow(k, m_upper.data());
                stretchRow(k + 1, m_lower.data());
            }
            // The difference is stored doubled so that the high half of a 16-bit product gives the
            // division by 128. A difference of 640 at weight 64 is 1280 × 16384 >> 16 = 320,
            // exactly half. The largest, 2 × 16320 = 32640, still fits.
            std::size_t i = 0;
#if defined(__SSE2__)
            for (; i + 8 <= lanes; i += 8) {
                const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_upper.data() + i));
                const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_lower.data() + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m_delta.data() + i), _mm_slli_epi16(_mm_sub_epi16(l, u), 1));
            }
#endif
            for (; i < lanes; ++i)
                m_delta[i] = qint16(2 * (int(m_lower[i]) - int(m_upper[i])));
            loaded = k;
        }

        quint16 dither[16];
        // Sixteen entries cover the four lanes of four pixels. Thresholds run from 2 to 62 in
        // steps of 4 and average 32, half an output level, so the final shift rounds correctly on
        // average. Alpha gets none and stays at 255.
        for (int i = 0; i < 16; ++i)
            dither[i] = (i % 4 == 3) ? 0 : quint16(2 * (2 * kBayer[y & 3][(x0 + i / 4) & 3] + 1));

        // value = upper + (lower − upper) × wy / 128 + dither, then the top eight bits.
        const quint16* upper = m_upper.data();
        const qint16* delta = m_delta.data();
        uchar* out = bits + qsizetype(origin.y() + y) * bytesPerLine + qsizetype(origin.x() + x0) * 4;
        int x = 0;
#if defined(__SSE2__)
        const __m128i weight = _mm_set1_epi16(qint16(wy << 8));
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither + 8));
        for (; x + 4 <= w; x += 4) {
            const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * x));
            const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * x + 8));
            const __m128i e0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(delta + 4 * x));
            const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(delta + 4 * x + 8));
            // The sum is at most 16320 + 62 = 16382, so it neither overflows nor goes negative,
            // and a plain logical shift will do.
            const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u0, _mm_mulhi_epi16(e0, weight)), d0), 6);
            const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u1, _mm_mulhi_epi16(e1, weight)), d1), 6);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(v0, v1));
        }
#endif
        // Handles the last pixels of a row, or all of them without SSE2. It must use the same
        // arithmetic as the vector loop, or a seam would show; x starts at a multiple of four, so
        // the dither index carries on in step.
        for (; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = std::size_t(4 * x + c);
                const int v = int(upper[i]) + ((int(delta[i]) * (wy << 8)) >> 16) + dither[(4 * x + c) % 16];
                out[i] = uchar(std::clamp(v >> 6, 0, 255));
            }
    }
}

// Returns false, with nothing drawn, whenever writing raw pixels could differ from what the
// painter would do; paint then goes through its own frame. Raw writes ignore clip, opacity and
// composition mode, and so those are checked first.
bool GlassBackdropRenderer::paintInPlace(QPainter& painter, const QRect& area, qreal dpr, const QRegion& dirty)
{
    // Straight into the window's backing store when it is a plain 32-bit image and the painter
    // only translates: no full-size intermediate frame, no copy, and only the dirty part drawn.
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || painter.hasClipping() || painter.opacity() < 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    // The device transform must scale by exactly the pixel ratio, since renderPart works out its
    // sampling step from that ratio alone.
    const QTransform transform = painter.deviceTransform();
    if (!mapsWholePixels(painter) || transform.m11() != dpr || transform.m22() != dpr)
        return false;
    const QPointF topLeft = transform.map(QPointF(area.topLeft()));

    const QSize pixels(std::max(1, int(std::ceil(area.width() * dpr))), std::max(1, int(std::ceil(area.height() * dpr))));
    const QPoint origin(int(topLeft.x()), int(topLeft.y()));
    // Nothing else bounds the writes, so the region is cut to the image here. An empty dirty
    // region stands for the whole area.
    const QRect target = QRect(origin, pixels) & image->rect();
    const QRegion region = transform.map(dirty.isEmpty() ? QRegion(area) : dirty & area) & target;
    uchar* bits = image->bits();
    for (const QRect& rect : region)
        renderPart(pixels, dpr, rect.translated(-origin), bits, image->bytesPerLine(), origin);
    return true;
}

// Redraws the layer only if area, time or alpha changed, so partial repaints of one frame share
// it. With no intensity the discs vanish and a plain grey fill is enough.
void GlassBackdropRenderer::paint(QPainter& painter, const QRect& area, double t, double intensity, const QRegion& dirty)
{
    if (area.isEmpty())
        return;
    const double alpha = std::clamp(intensity * kBlobOpacity, 0.0, 1.0);
    if (alpha <= 0.0) {
        painter.fillRect(area, QColor::fromRgbF(float(kBaseGrey), float(kBaseGrey), float(kBaseGrey)));
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (m_layer.empty() || m_layerArea != area.size() || m_layerTime != t || m_layerAlpha != alpha) {
        renderLayer(area.size(), t, alpha);
        m_layerArea = area.size();
        m_layerTime = t;
        m_layerAlpha = alpha;
        // The kept frame was made from the old layer. It is rebuilt below only if painting in
        // place is refused.
        m_frameValid = false;
    }
    if (paintInPlace(painter, area, dpr, dirty))
        return;
    if (!m_frameValid || m_frameDpr != dpr) {
        const QSize pixels(std::max(1, int(std::ceil(area.width() * dpr))), std::max(1, int(std::ceil(area.height() * dpr))));
        if (m_frame.size() != pixels)
            m_frame = QImage(pixels, QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(dpr);
        renderPart(pixels, dpr, QRect(QPoint(0, 0), pixels), m_frame.bits(), m_frame.bytesPerLine(), QPoint(0, 0));
        m_frameDpr = dpr;
        m_frameValid = true;
    }
    painter.drawImage(area.topLeft(), m_frame);
}

// ---- Pace ---------------------------------------------------------------------------------

namespace {

// Eases from 0 to 1 with no slope at either end, so changes of speed start and finish gently.
double smoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

double monotonicSeconds()
{
    // Counts from the first call and is not affected by changes to the system's date or time.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(started.nsecsElapsed()) / 1e9;
}

// Other events, releases among them, do not keep the backdrop moving.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

BackdropPace& BackdropPace::instance()
{
    static BackdropPace* pace = new BackdropPace; // lives as long as the process
    return *pace;
}

BackdropPace::BackdropPace()
{
    m_wall = wall();
    m_lastInput = m_wall;
    m_motion = GlassBackdropRenderer::referenceTime();
    // Input reaches the windows first: watching them sees every key and mouse movement once.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

double BackdropPace::wall() const
{
    return m_wallClock ? m_wallClock() : monotonicSeconds();
}

// During a rise the speed climbs from m_riseFrom to 1 and idle time is ignored; from 0.4 it has
// reached 0.7 at the halfway point. Afterwards it stays at 1 until the rest delay since the last
// input has passed, then eases down to 0.
double BackdropPace::speedAt(double w) const
{
    if (w < m_riseStart + kSpeedUpSeconds)
        return m_riseFrom + (1.0 - m_riseFrom) * smoothStep((w - m_riseStart) / kSpeedUpSeconds);
    const double idle = w - m_lastInput - kRestAfterSeconds;
    return idle <= 0.0 ? 1.0 : 1.0 - smoothStep(idle / kSlowDownSeconds);
}

// Adds the motion between m_wall and w, the area under the speed curve. Call it before changing
// m_riseStart, m_riseFrom or m_lastInput, or time already past would be counted at the new speed.
void BackdropPace::advanceTo(double w)
{
    if (w <= m_wall)
        return;
    // The speed is a cubic between these instants: Simpson's rule integrates each piece exactly.
    double cuts[] = {m_wall, m_riseStart, m_riseStart + kSpeedUpSeconds, m_lastInput + kRestAfterSeconds,
        m_lastInput + kRestAfterSeconds + kSlowDownSeconds, w};
    // Cuts outside the interval are skipped below. Since w is itself a cut, the last piece always
    // ends there: from 10 to 12 with the slowdown starting at 11, the pieces are 10 to 11 and 11
    // to 12.
    std::sort(std::begin(cuts), std::end(cuts));
    double from = m_wall;
    for (const double cut : cuts) {
        if (cut <= from || cut > w)
            continue;
        m_motion += (cut - from) / 6.0 * (speedAt(from) + 4.0 * speedAt((from + cut) / 2.0) + speedAt(cut));
        from = cut;
    }
    m_wall = w;
}

double BackdropPace::now()
{
    advanceTo(wall());
    return m_motion;
}

double BackdropPace::speed()
{
    return speedAt(wall());
}

// True when held, or when both the rise and the slowdown are over. Widgets stop their timers on
// it.
bool BackdropPace::isResting()
{
    if (m_held)
        return true;
    const double w = wall();
    return w >= m_riseStart + kSpeedUpSeconds && w >= m_lastInput + kRestAfterSeconds + kSlowDownSeconds;
}

bool BackdropPace::isBusy()
{
    return wall() - m_lastInput < kBusySeconds;
}

void BackdropPace::holdStill(bool held)
{
    // Read before m_held changes, so that the signal goes out only when releasing the hold really
    // ends the rest.
    const bool wasResting = isResting();
    m_held = held;
    if (wasResting && !isResting())
        emit wokeUp();
}

void BackdropPace::noteActivity()
{
    // The resting state and the motion so far are both taken under the old times, before this
    // input changes them.
    const bool resting = isResting();
    const double w = wall();
    advanceTo(w);
    const double current = speedAt(w);
    // The rise begins at the present speed, so input during a slowdown causes no jump. At full
    // speed no rise is started.
    if (current < 1.0) {
        m_riseStart = w;
        m_riseFrom = current;
    }
    m_lastInput = w;
    if (resting)
        emit wokeUp();
}

void BackdropPace::setWallClock(std::function<double()> clock)
{
    // Motion is settled on the old clock first. The new one may count from another origin, so the
    // stamps restart from its reading while m_motion carries on without a jump.
    advanceTo(wall());
    m_wallClock = std::move(clock);
    m_wall = wall();
    m_lastInput = m_wall;
    // A rise this far in the past is long over, so the speed is 1 at once.
    m_riseStart = -1e18;
    m_riseFrom = 1.0;
    emit wokeUp();
}

bool BackdropPace::eventFilter(QObject* watched, QEvent* event)
{
    // Only QWindow objects pass this test; the widgets that get the same input afterwards do not,
    // so it is counted once. The event itself is passed on.
    if (isInput(event->type()) && watched->isWindowType())
        noteActivity();
    return QObject::eventFilter(watched, event);
}

// ---- Widget -------------------------------------------------------------------------------

GlassBackground::GlassBackground(QWidget* parent)
    : GlassBackground(1.0, parent)
{
}

GlassBackground::GlassBackground(double intensity, QWidget* parent)
    : QWidget(parent)
    , m_intensity(intensity)
{
    // The backdrop covers its whole rectangle, so Qt need not clear it before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameIntervalFor(60.0));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Read again at each tick, because the screen or the busy state may have changed.
        const int interval = currentFrameInterval();
        if (interval != m_timer.interval())
            m_timer.setInterval(interval);
        m_frameTime = clockTime();
        update();
        // The frame just asked for shows the motion at rest: no other would differ from it.
        if (BackdropPace::instance().isResting())
            m_timer.stop();
    });
    connect(&BackdropPace::instance(), &BackdropPace::wokeUp, this, &GlassBackground::updateAnimation);
    watchWindow();
}

GlassBackground::~GlassBackground()
{
    if (m_window && m_window != this)
        m_window->removeEventFilter(this);
}

int GlassBackground::frameIntervalFor(qreal refreshRate)
{
    const qreal refresh = refreshRate > 1.0 ? refreshRate : 60.0;
    // Picks a whole number of screen refreshes per frame. At 60 Hz, 60 / 24 = 2.5 rounds up to 3,
    // which is 50 ms; 120 Hz gives 5 and 42 ms. The tiny subtraction keeps a rate a hair above a
    // multiple, such as 48.00001, from costing an extra refresh.
    const qreal divisor = std::max(1.0, std::ceil(refresh / kMaxBackdropFps - 1e-6));
    return int(std::lround(1000.0 * divisor / refresh));
}

int GlassBackground::currentFrameInterval() const
{
    const QScreen* s = screen();
    const int interval = frameIntervalFor(s ? s->refreshRate() : 60.0);
    // While input is recent, frames are spaced at least kBusyFrameIntervalMs apart, leaving more
    // time for handling it.
    return BackdropPace::instance().isBusy() ? std::max(interval, kBusyFrameIntervalMs) : interval;
}

double GlassBackground::clockTime() const
{
    return m_clock ? m_clock() : BackdropPace::instance().now();
}

void GlassBackground::setClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
    m_frameTime = clockTime();
    update();
}

void GlassBackground::paintEvent(QPaintEvent* event)
{
    // Between two ticks every repaint shows the same frame, so partial repaints never tear.
    if (!m_timer.isActive())
        m_frameTime = clockTime();
    QPainter painter(this);
    m_renderer.paint(painter, rect(), m_frameTime, m_intensity, event->region());
}

void GlassBackground::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A backdrop appearing (a new screen) moves for a while, as after an input.
    BackdropPace::instance().noteActivity();
    // Cleared before updateAnimation, which keeps the timer stopped while it is set.
    m_hiddenBySystem = false;
    watchWindow();
    updateAnimation();
}

void GlassBackground::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as on minimising, and leaves isVisible()
    // true. The flag records what isVisible() cannot tell.
    if (event->spontaneous())
        m_hiddenBySystem = true;
    updateAnimation();
}

void GlassBackground::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateAnimation();
}

bool GlassBackground::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A new parent can mean a new top-level window, so the filter has to move before the state is
    // judged.
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        updateAnimation();
    }
    return handled;
}

bool GlassBackground::eventFilter(QObject* watched, QEvent* event)
{
    // Window state changes go to the top-level window, not to its children, hence the filter.
    // Events are only observed here and continue on their way.
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            updateAnimation();
            break;
        case QEvent::Hide:
            if (event->spontaneous())
                m_hiddenBySystem = true;
            updateAnimation();
            break;
        case QEvent::Show:
            m_hiddenBySystem = false;
            updateAnimation();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the event filter to the present top-level window. When the backdrop is itself that window
// no filter is needed, since its own handlers see the same events.
void GlassBackground::watchWindow()
{
    QWidget* top = window();
    if (top == m_window)
        return;
    if (m_window && m_window != this)
        m_window->removeEventFilter(this);
    m_window = top;
    if (m_window && m_window != this)
        m_window->installEventFilter(this);
}

// The one place that decides whether the timer should run. It compares that with the timer's state
// and returns if they agree, so callers may call it after any change, as often as they like.
void GlassBackground::updateAnimation()
{
    const QWidget* top = window();
    const bool minimised = top && (top->windowState() & Qt::WindowMinimized);
    const bool run = isVisible() && !minimised && !m_hiddenBySystem && !BackdropPace::instance().isResting();
    if (run == m_timer.isActive())
        return;
    if (run) {
        m_timer.setInterval(currentFrameInterval());
        // Set before the timer starts: once it is active, paintEvent reuses the stored time, which
        // may date from before the pause.
        m_frameTime = clockTime();
        m_timer.start();
        update();
    } else {
        m_timer.stop();
    }
}


} // namespace vermix
