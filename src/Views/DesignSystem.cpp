/*
 * Provides the look shared by the application's widgets: colours, fonts, an animated blurred
 * backdrop, soft shadows, frosted panels, a primary button, a text-field frame and a spinner.
 * Drawing rests on two helpers, the smooth rounded path and a box blur working on packed 64-bit
 * pixels, which serves both the shadows and the backdrop. Widgets keep animation progress as a
 * number from 0 to 1, turn it into a look, and pass that look to a GlassShadow, which paints on a
 * sibling widget placed beneath its target. Costly pictures are cached and redrawn when the size,
 * pixel ratio or look they were made for changes. installAppearance() has to run early, since the
 * accent colour is read from the palette once and then kept.
 */
#include "Views/DesignSystem.hpp"

#include "Views/Icons.hpp"

#include <QApplication>
#include <QCache>
#include <QDateTime>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vermix {

namespace {

// A blur radius of the design is taken as twice the Gaussian's standard deviation.
constexpr qreal kSigmaPerRadius = 0.5;

// The backdrop is drawn at 1/12 of its size: its blur is so wide that the loss cannot be seen.
constexpr qreal kBackdropScale = 12.0;

// Frames per second the backdrop does not exceed: its discs are so soft that about 20 frames a
// second look as smooth as 60, for a third of the work of the whole window.
constexpr qreal kMaxBackdropFps = 24.0;

// 31 years with 8 leap days make 11323 days of 86400 seconds. Subtracting this moves a Unix time
// to a count that starts on 1 January 2001.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Replaces the colour's own alpha rather than multiplying it. The clamp keeps computed opacities
// inside the range setAlphaF() accepts.
QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return colour;
}

// Interpolates each channel, alpha included, on its own: t = 0 gives `from` and t = 1 gives `to`.
// Halfway between black at 0.08 and an opaque colour, the alpha is 0.54.
QColor mix(const QColor& from, const QColor& to, qreal t)
{
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
        float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

// SwiftUI's ease-out: cubic Bézier (0, 0) (0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// ---- Blur -----------------------------------------------------------------------------------
//
// Pixels are spread into four 16-bit lanes of one 64-bit integer (alpha, red, green, blue from
// the top), so that a box sum adds all four channels at once without carries between lanes.
// A lane may carry fraction bits below the 8 of a channel, as long as a box sum still fits.

// Box radius such that three box passes approach a Gaussian of standard deviation `sigma`.
int boxRadiusFor(qreal sigma)
{
    // A box of width w has variance (w² − 1) / 12, so three passes give (w² − 1) / 4; setting that
    // equal to sigma² yields this width. For sigma 8 the width is 16.03 and the radius rounds to
    // 8. The cap of 127 means at most 255 samples of 255, or 65025, which still fits a 16-bit
    // lane.
    const qreal width = std::sqrt(4.0 * sigma * sigma + 1.0);
    return std::clamp(int(std::lround((width - 1.0) / 2.0)), 0, 127);
}

// Fraction bits (up to 4) a lane can carry for boxes of radius r.
int fractionBitsFor(int r)
{
    int bits = 4;
    // Drops one bit at a time until a box full of maximum samples fits 16 bits. With r = 7, 4080 ×
    // 15 = 61200 fits and 4 bits remain; with r = 8, 4080 × 17 = 69360 does not, so 3 bits are
    // used.
    while (bits > 0 && (255 << bits) * (2 * r + 1) > 0xffff)
        --bits;
    return bits;
}

// Opens a 32-bit pixel into four lanes and scales them by 2^bits. For example 0x80402010 with 4
// bits becomes 0x0800040002000100. The pixel must be 32-bit with alpha in its top byte.
inline quint64 spread(quint32 p, int bits)
{
    return ((quint64(p >> 24) << 48) | (quint64((p >> 16) & 0xffu) << 32) | (quint64((p >> 8) & 0xffu) << 16)
               | quint64(p & 0xffu))
        << bits;
}

inline quint32 gather(quint64 v, int bits)
{
    // Adds half a unit to each lane at once so that the shift rounds to nearest: with 4 bits,
    // 0x7F8 (127.5) becomes 128. The shift also pushes the fraction bits of one lane into the top
    // of the lane below, which is why each channel is masked with 0xff afterwards.
    const quint64 half = bits > 0 ? (0x0001000100010001ull << (bits - 1)) : 0;
    v = (v + half) >> bits;
    return quint32(((v >> 48) & 0xffu) << 24 | ((v >> 32) & 0xffu) << 16 | ((v >> 16) & 0xffu) << 8 | (v & 0xffu));
}

// dst[i] = mean of src[i-r .. i+r], samples outside the line counting as transparent. Rounding
// is monotonic, so every colour lane stays within its alpha lane.
void boxLine(const quint64* src, quint64* dst, int n, int r)
{
    // Division by the box width is replaced by a 16-bit fixed-point reciprocal, since this runs
    // for each lane of each sample. For r = 8 it is 3855, and a box filled with 2040 sums to
    // 34680, which comes back as 2040 after rounding, so flat areas keep their value.
    const quint64 inverse = (1u << 16) / quint32(2 * r + 1);
    const auto mean = [inverse](quint64 sum) {
        const quint64 a = ((sum >> 48) * inverse + 0x8000) >> 16;
        const quint64 red = (((sum >> 32) & 0xffffu) * inverse + 0x8000) >> 16;
        const quint64 green = (((sum >> 16) & 0xffffu) * inverse + 0x8000) >> 16;
        const quint64 blue = ((sum & 0xffffu) * inverse + 0x8000) >> 16;
        return (a << 48) | (red << 32) | (green << 16) | blue;
    };
    // Fills the window for position 0, which covers src[0] to src[r] because the samples to its
    // left count as zero. The limit n - 1 handles lines shorter than the radius.
    quint64 sum = 0;
    for (int j = 0; j <= std::min(r, n - 1); ++j)
        sum += src[j];
    for (int i = 0; i < n; ++i) {
        dst[i] = mean(sum);
        // Slides the window by one: the sample entering on the right is added and the one leaving
        // on the left is removed. The cost per pixel therefore does not depend on the radius. Near
        // the ends the divisor stays 2r + 1, which makes the blur fade towards the borders.
        if (i + r + 1 < n)
            sum += src[i + r + 1];
        if (i - r >= 0)
            sum -= src[i - r];
    }
}

// Three box passes along each row, then along each column, in place: close to a Gaussian.
void blurLanes(quint64* data, int w, int h, int r, std::vector<quint64>& scratch)
{
    if (r <= 0 || w <= 0 || h <= 0)
        return;
    // Room for two lines of the longer side, so that the same scratch serves rows and columns.
    const int n = std::max(w, h);
    scratch.resize(std::size_t(2 * n));
    quint64* a = scratch.data();
    quint64* b = a + n;
    for (int y = 0; y < h; ++y) {
        quint64* line = data + std::size_t(y) * std::size_t(w);
        // The passes alternate between buffers because boxLine() still needs old source samples
        // after writing earlier results, so source and destination must differ. Three passes from
        // `line` through `a` and `b` end back in `line`.
        boxLine(line, a, w, r);
        boxLine(a, b, w, r);
        boxLine(b, line, w, r);
    }
    for (int x = 0; x < w; ++x) {
        // A column is first copied into contiguous memory, then blurred like a row. Here the copy
        // itself occupies `a`, so the third pass ends in `b`, and that is the buffer written back.
        for (int y = 0; y < h; ++y)
            a[y] = data[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        boxLine(a, b, h, r);
        boxLine(b, a, h, r);
        boxLine(a, b, h, r);
        for (int y = 0; y < h; ++y)
            data[std::size_t(y) * std::size_t(w) + std::size_t(x)] = b[y];
    }
}

// Gaussian-like blur of a premultiplied ARGB image in place.
void blurPremultiplied(QImage& image, qreal sigma, std::vector<quint64>& lanes, std::vector<quint64>& scratch)
{
    // Precondition: a 32-bit premultiplied image, since rows are read as raw 32-bit values.
    // Blurring premultiplied colours keeps transparent pixels from bleeding dark colour into the
    // edges. `sigma` is in image pixels, so callers working in logical units multiply by the pixel
    // ratio first.
    const int r = boxRadiusFor(sigma);
    if (r <= 0 || image.isNull())
        return;
    const int w = image.width();
    const int h = image.height();
    const int bits = fractionBitsFor(r);
    lanes.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            lanes[std::size_t(y) * std::size_t(w) + std::size_t(x)] = spread(line[x], bits);
    }
    blurLanes(lanes.data(), w, h, r, scratch);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = gather(lanes[std::size_t(y) * std::size_t(w) + std::size_t(x)], bits);
    }
}

// ---- Shadows --------------------------------------------------------------------------------

qreal sigmaOf(const GlassShadowLook& look)
{
    return look.radius * kSigmaPerRadius;
}

// Looks at the 8-bit alpha, so an opacity too small to register there counts as invisible.
// GlassShadow uses this to hide its surface altogether.
bool isVisibleLook(const GlassShadowLook& look)
{
    return look.color.alpha() > 0;
}

// Room a shadow needs around its shape.
int marginFor(const GlassShadowLook& look)
{
    // Three standard deviations hold nearly all of a Gaussian, and the offset shifts the whole
    // blur. For a radius of 16 and an offset of (0, 8) this is 3 × 8 + 8 = 32, plus 1, so 33.
    const qreal reach = 3.0 * sigmaOf(look) + std::max(std::abs(look.offset.x()), std::abs(look.offset.y()));
    return int(std::ceil(reach)) + 1;
}

// Half the side of the smallest shape whose shadow can be cut into nine stretchable pieces.
int ninePatchInset(qreal cornerRadius, const GlassShadowLook& look)
{
    // The factor 1.6 is a little more than the 1.528 radii over which continuousRoundedRect()
    // bends a corner, so the whole curve stays within the corner piece. With a corner radius of
    // 10, a blur radius of 16 and an offset of 8, the larger term is 24 and the inset 33.
    const qreal reach = std::max(cornerRadius * 1.6, 3.0 * sigmaOf(look))
        + std::max(std::abs(look.offset.x()), std::abs(look.offset.y()));
    return int(std::ceil(reach)) + 1;
}

// The shadow of a rounded rectangle of `shape` size placed at (margin, margin), in the look's
// colour at full opacity, with the shape itself cut out.
QImage renderShadow(const QSize& shape, qreal cornerRadius, const GlassShadowLook& look, int margin, qreal dpr)
{
    // Works in three steps: draw the offset shape, blur it, then erase the unshifted shape.
    // Opacity is left out on purpose and applied in drawShadow(), so one image serves a shadow
    // that is fading.
    const QSize logical(shape.width() + 2 * margin, shape.height() + 2 * margin);
    QImage image(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    const QRectF shapeRect(margin, margin, shape.width(), shape.height());
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(look.color, 1.0));
        painter.drawPath(continuousRoundedRect(shapeRect.translated(look.offset), cornerRadius));
    }
    std::vector<quint64> lanes;
    std::vector<quint64> scratch;
    // The look is given in logical units while the blur counts image pixels, hence the factor
    // `dpr`.
    blurPremultiplied(image, sigmaOf(look) * dpr, lanes, scratch);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // DestinationOut removes what the opaque brush covers. Without it the shadow would show
        // through translucent panels and darken their inside.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(continuousRoundedRect(shapeRect, cornerRadius));
    }
    return image;
}

// Rendered shadows, shared by every widget: nine-patch tiles and the exact shadows of shapes too
// small to be cut. Bounded by pixel count.
QCache<QString, QImage>& shadowCache()
{
    // Each entry costs its number of pixels, so the limit is 8388608 pixels, about 32 MiB at four
    // bytes each.
    static QCache<QString, QImage> cache(8 * 1024 * 1024);
    return cache;
}

QImage cachedShadow(const QSize& shape, qreal cornerRadius, const GlassShadowLook& look, int margin, qreal dpr)
{
    // Holds each input of renderShadow(). The colour goes in through rgb(), which ignores alpha,
    // so looks that differ only in opacity share an entry. A new input of renderShadow() must be
    // added here too.
    const QString key = QString::number(shape.width()) + QLatin1Char('x') + QString::number(shape.height())
        + QLatin1Char('|') + QString::number(cornerRadius) + QLatin1Char('|') + QString::number(look.radius)
        + QLatin1Char('|') + QString::number(look.offset.x()) + QLatin1Char(',') + QString::number(look.offset.y())
        + QLatin1Char('|') + QString::number(look.color.rgb(), 16) + QLatin1Char('|') + QString::number(margin)
        + QLatin1Char('|') + QString::number(dpr);
    if (const QImage* hit = shadowCache().object(key))
        return *hit;
    auto* image = new QImage(renderShadow(shape, cornerRadius, look, margin, dpr));
    // Copied before the insert because QCache takes ownership and may delete the object at once if
    // its cost exceeds the limit. QImage shares its data, so the copy duplicates no pixels.
    const QImage copy = *image;
    shadowCache().insert(key, image, std::max<qsizetype>(1, qsizetype(image->width()) * image->height()));
    return copy;
}

// Draws the shadow of a shape occupying `shapeRect`, at the look's own opacity times `opacity`.
void drawShadow(QPainter& painter, const QRectF& shapeRect, qreal cornerRadius, const GlassShadowLook& look, qreal opacity,
    qreal dpr)
{
    // Both opacities are folded into the painter here, and a shadow that ends up invisible returns
    // before an image is made for it.
    const qreal alpha = look.color.alphaF() * opacity;
    if (alpha <= 0.0 || shapeRect.isEmpty())
        return;
    const int margin = marginFor(look);
    const int inset = ninePatchInset(cornerRadius, look);
    const QSize shape(int(std::ceil(shapeRect.width())), int(std::ceil(shapeRect.height())));
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    // Below this size the corner pieces would overlap, so the shadow of the exact shape is used
    // instead. Larger shapes share one tile whatever their size, which keeps resizing from
    // rendering new shadows.
    if (shape.width() >= 2 * inset + 1 && shape.height() >= 2 * inset + 1) {
        // Nine-patch: corners as they are, edges stretched from the tile's middle row or column.
        // The middle patch lies under the shape, where the shadow is cut out: it is not drawn.
        const QImage tile = cachedShadow(QSize(2 * inset + 1, 2 * inset + 1), cornerRadius, look, margin, dpr);
        const QRectF target = QRectF(shapeRect.toAlignedRect()).adjusted(-margin, -margin, margin, margin);
        // With margin 33 and inset 33 the corner side is 66 and the tile measures 133. At a pixel
        // ratio of 2 that gives s = 132, mid = 2 and far = 134, and 134 + 132 = 266 is exactly the
        // tile's width in pixels.
        const qreal e = margin + inset;  // corner side, logical
        const qreal s = e * dpr;         // corner side in the tile's pixels
        const qreal mid = 1.0 * dpr;     // stretchable middle, in the tile's pixels
        const qreal innerW = target.width() - 2 * e;
        const qreal innerH = target.height() - 2 * e;
        const qreal l = target.left();
        const qreal t = target.top();
        const qreal r = target.right() - e;
        const qreal b = target.bottom() - e;
        const qreal far = s + mid;
        painter.drawImage(QRectF(l, t, e, e), tile, QRectF(0, 0, s, s));
        painter.drawImage(QRectF(r, t, e, e), tile, QRectF(far, 0, s, s));
        painter.drawImage(QRectF(l, b, e, e), tile, QRectF(0, far, s, s));
        painter.drawImage(QRectF(r, b, e, e), tile, QRectF(far, far, s, s));
        painter.drawImage(QRectF(l + e, t, innerW, e), tile, QRectF(s, 0, mid, s));
        painter.drawImage(QRectF(l + e, b, innerW, e), tile, QRectF(s, far, mid, s));
        painter.drawImage(QRectF(l, t + e, e, innerH), tile, QRectF(0, s, s, mid));
        painter.drawImage(QRectF(r, t + e, e, innerH), tile, QRectF(far, s, s, mid));
    } else {
        const QImage exact = cachedShadow(shape, cornerRadius, look, margin, dpr);
        painter.drawImage(QPointF(shapeRect.left() - margin, shapeRect.top() - margin), exact);
    }
    painter.restore();
}

} // namespace

// =============================================================================================
// Colours and type
// =============================================================================================
namespace theme {

// The highlight colour is captured on the first call and kept for the life of the process, so
// later palette changes do not reach it. An application object should exist by then, because the
// colour comes from its palette.
QColor accent(qreal opacity)
{
    static const QColor colour = [] {
        QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        c.setAlpha(255);
        return c;
    }();
    return withAlpha(colour, opacity);
}

QColor black(qreal opacity)
{
    return withAlpha(QColor(0, 0, 0), opacity);
}

QColor white(qreal opacity)
{
    return withAlpha(QColor(255, 255, 255), opacity);
}

// The switch has no default branch: a new NamedColor needs its own case here, or `c` stays a
// default-constructed colour.
QColor named(NamedColor colour, qreal opacity)
{
    QColor c;
    switch (colour) {
    case NamedColor::Blue: c = QColor(0, 122, 255); break;
    case NamedColor::Green: c = QColor(52, 199, 89); break;
    case NamedColor::Orange: c = QColor(255, 149, 0); break;
    case NamedColor::Red: c = QColor(255, 59, 48); break;
    case NamedColor::Purple: c = QColor(175, 82, 222); break;
    case NamedColor::Pink: c = QColor(255, 45, 85); break;
    case NamedColor::Yellow: c = QColor(255, 204, 0); break;
    case NamedColor::Teal: c = QColor(48, 176, 199); break;
    case NamedColor::Mint: c = QColor(0, 199, 190); break;
    case NamedColor::Indigo: c = QColor(88, 86, 214); break;
    case NamedColor::Brown: c = QColor(162, 132, 94); break;
    case NamedColor::Gray: c = QColor(142, 142, 147); break;
    }
    return withAlpha(c, opacity);
}

// The families are tried in order, and Qt falls back by itself if neither is installed. The size
// is rounded to whole pixels and kept at 1 or more, since setPixelSize() refuses zero and negative
// values.
QFont systemFont(qreal pixelSize, QFont::Weight weight, bool rounded)
{
    // No rounded face ships with the system fonts; the rounded design keeps the same family.
    (void)rounded;
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    int size = 13;
    switch (style) {
    case TextStyle::LargeTitle: size = 26; break;
    case TextStyle::Title: size = 22; break;
    case TextStyle::Title2: size = 17; break;
    case TextStyle::Title3: size = 15; break;
    case TextStyle::Headline: size = 13; break;
    case TextStyle::Body: size = 13; break;
    case TextStyle::Callout: size = 12; break;
    case TextStyle::Subheadline: size = 11; break;
    case TextStyle::Footnote: size = 10; break;
    case TextStyle::Caption: size = 10; break;
    case TextStyle::Caption2: size = 10; break;
    }
    return systemFont(size, weight);
}

// The headline has the same 13 pixels as body text and is told apart by its bold weight.
QFont font(TextStyle style)
{
    return font(style, style == TextStyle::Headline ? QFont::Bold : QFont::Normal);
}

// Active and Inactive get the same colours, so the window does not change its look when it loses
// the focus. Disabled is set separately below with fainter text, and roles not named there keep
// QPalette's own values.
QPalette lightPalette()
{
    QPalette p;
    const QColor window(246, 246, 246);
    const QColor button(252, 252, 252);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, QColor(244, 245, 245));
        p.setColor(group, QPalette::ToolTipBase, Qt::white);
        p.setColor(group, QPalette::ToolTipText, Qt::black);
        p.setColor(group, QPalette::PlaceholderText, black(0.3));
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, Qt::black);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Midlight, QColor(232, 232, 232));
        p.setColor(group, QPalette::Mid, QColor(190, 190, 190));
        p.setColor(group, QPalette::Dark, QColor(160, 160, 160));
        p.setColor(group, QPalette::Shadow, QColor(110, 110, 110));
        p.setColor(group, QPalette::Highlight, accent());
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, accent());
        p.setColor(group, QPalette::LinkVisited, accent().darker(120));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(250, 250, 250));
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::WindowText, black(0.3));
    p.setColor(QPalette::Disabled, QPalette::Text, black(0.3));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, black(0.3));
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, black(0.2));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::white);
    return p;
}

void installAppearance(QApplication& app)
{
    // lightPalette() itself replaces the highlight with accent(), so the user's highlight has to
    // be read before that palette is installed.
    accent(); // fix the accent before the platform palette is replaced
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // Set after the style, because changing the style can bring in that style's own palette. If
    // Fusion cannot be created the current style stays, still with this palette.
    app.setPalette(lightPalette());
    app.setFont(font(TextStyle::Body));
}

// Plain text format matters for names and messages that come from data: characters such as < and &
// are shown as they are and not read as markup.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new TextLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColor(label, colour);
    return label;
}

// The pixmap is rendered once, for the pixel ratio the label has at this moment, and is not
// rendered again later.
QLabel* makeSymbolLabel(const QString& symbol, const QColor& colour, int side, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, colour, side, label->devicePixelRatioF()));
    label->setFixedSize(side, side);
    return label;
}

bool TextLabel::drawsFromCache() const
{
    // Exactly the labels whose text QLabel draws with QStyle::drawItemText over its contents.
    const Qt::TextFormat format = textFormat();
    const bool plain = format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text()));
    // Rules out what the cached drawing does not reproduce: pictures, movies, frames, indentation,
    // mnemonics tied to a buddy, and selectable text. The default indent is -1, which is why the
    // test is `<= 0` and not `== 0`.
    return plain && !text().isEmpty() && pixmap().isNull() && !movie() && frameWidth() == 0 && indent() <= 0 && !buddy()
        && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

// Takes the direction from the text itself and not from the widget. Left alignment thus turns into
// right alignment for a right-to-left text, and the forced direction makes the drawing agree with
// it.
int TextLabel::textFlags() const
{
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    return int(QStyle::visualAlignment(direction, alignment()))
        | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
}

// Must contain whatever paintEvent() draws from. A property that influences the picture but is
// left out of the key would leave the old image on screen after a change.
TextLabel::CacheKey TextLabel::cacheKey() const
{
    // Built on every paint: nothing here allocates. palette() is in the colour group the style
    // draws with.
    return CacheKey {text(), size(), devicePixelRatioF(), font(), palette().color(foregroundRole()).rgba(),
        textFlags() | (wordWrap() ? int(Qt::TextWordWrap) : 0), contentsMargins(), margin(), isEnabled()};
}

void TextLabel::paintEvent(QPaintEvent* event)
{
    if (!drawsFromCache()) {
        QLabel::paintEvent(event);
        return;
    }
    CacheKey key = cacheKey();
    if (m_cache.isNull() || !(key == m_key)) {
        const qreal dpr = key.dpr;
        // A label of zero size would give a null image, so the cache is at least 1 × 1 pixel.
        m_cache = QImage((QSizeF(size()) * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter painter(&m_cache);
        painter.setFont(font());
        painter.setLayoutDirection(layoutDirection());
        QStyleOption option;
        option.initFrom(this);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&painter, area, key.flags, option.palette, isEnabled(), text(), foregroundRole());
        // Stored after the drawing, so the key describes the image now in the cache. `key` is not
        // read again after the move.
        m_key = std::move(key);
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_cache);
}

// Writes three roles because different widgets take their text colour from different ones: labels
// from WindowText, inputs from Text, buttons from ButtonText. The Disabled group is included, so
// the text keeps this colour when the widget is disabled.
void setTextColor(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette p = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, colour);
        p.setColor(group, QPalette::Text, colour);
        p.setColor(group, QPalette::ButtonText, colour);
    }
    widget->setPalette(p);
}

} // namespace theme

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    // A continuous corner starts 1.528 radii from the vertex; its handles sit 0.2717 radii from
    // it, which puts the middle of the curve where a circular corner's would be.
    constexpr qreal kReach = 1.528;
    constexpr qreal kContinuousHandle = 0.2717 / kReach;
    constexpr qreal kCircleHandle = 1.0 - 0.5523;
    // `wanted` is how far along each edge a corner reaches, and `limit` is the most it may take
    // before meeting its neighbour on the shorter side. A radius of 10 wants 15.28, which fits
    // once the shorter side is at least 30.56.
    const qreal wanted = std::max(0.0, radius) * kReach;
    const qreal limit = std::min(rect.width(), rect.height()) / 2.0;
    if (wanted <= 0.0) {
        path.addRect(rect);
        return path;
    }
    qreal reach = wanted;
    qreal handleRatio = kContinuousHandle;
    if (wanted > limit) {
        // Too small for a full continuous corner: ease towards a circular one (a capsule).
        reach = limit;
        // Measures how much of the continuous corner has to be given up. In a shape 20 high with
        // radius 10, (15.28 − 10) / (15.28 − 10) = 1, so the handles are fully circular and the
        // ends are half circles. A still larger radius gives more than 1 and is clamped.
        const qreal t = std::clamp((wanted - limit) / std::max(1e-6, wanted - std::max(0.0, radius)), 0.0, 1.0);
        handleRatio = kContinuousHandle + (kCircleHandle - kContinuousHandle) * t;
    }
    const qreal c = reach * handleRatio;
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = rect.right();
    const qreal b = rect.bottom();
    // Runs clockwise from the top edge. Both control points of a corner lie on its two edges at
    // distance `c` from the vertex, so the curve leaves each straight side without a kink.
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - c, t, r, t + c, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - c, r - c, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + c, b, l, b - c, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + c, l + c, t, l + reach, t);
    path.closeSubpath();
    return path;
}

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

// Wall-clock time in seconds with a millisecond fraction. The backdrop's picture depends on this
// value alone, so it moves on correctly after a pause instead of resuming where it stopped.
double GlassBackdropRenderer::referenceTime()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kSecondsFrom1970To2001;
}

// The centre follows an ellipse around the middle of the area, 0.7 times as high as it is wide.
// `speed` is a period in seconds, so a larger value moves more slowly: with 18, half a turn takes
// 9 seconds. `phase` is the starting angle in radians.
QPointF GlassBackdropRenderer::blobCentre(const GlassBlob& blob, const QSizeF& area, double t)
{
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

// Draws the discs into m_layer, blurs them and lays them over the base grey. renderPart() later
// enlarges that layer, so it must not run before this has filled m_layer and m_layerSize.
void GlassBackdropRenderer::renderLayer(const QSize& area, double t, double alpha)
{
    const qreal sigma = kBlurRadius * kSigmaPerRadius / kBackdropScale;
    const int r = boxRadiusFor(sigma);
    const int bits = fractionBitsFor(r);
    const int one = 255 << bits; // full channel in lane units
    const int margin = backdropMargin();
    // An area of 1200 × 800 becomes 100 × 67 pixels plus the margin on each side. The margin gives
    // the blur somewhere to fade, and it also supplies the neighbours that the enlargement reads
    // at the edges.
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
        // Ordered blue, green, red, alpha so that index `lane` matches the lane at bit 16 × lane.
        // Colours are already multiplied by alpha here.
        const double source[4] = {blob.color.blueF() * alpha, blob.color.greenF() * alpha, blob.color.redF() * alpha, alpha};
        // Limits the loops to the disc's bounding box, one pixel wider for the soft edge and cut
        // to the layer. A disc entirely outside gives an empty range.
        const int y0 = std::max(0, int(std::floor(c.y() - radius - 1)));
        const int y1 = std::min(size.height() - 1, int(std::ceil(c.y() + radius + 1)));
        const int x0 = std::max(0, int(std::floor(c.x() - radius - 1)));
        const int x1 = std::min(w - 1, int(std::ceil(c.x() + radius + 1)));
        for (int y = y0; y <= y1; ++y) {
            const double dy = y + 0.5 - c.y();
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - c.x();
                // Coverage falls from 1 to 0 over one pixel around the rim: a pixel centre exactly
                // on the radius gets 0.5, one half a pixel further in gets 1. This is what keeps
                // slow movement from jumping by whole layer pixels, each 12 units wide.
                const double coverage = std::clamp(radius + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
                if (coverage <= 0.0)
                    continue;
                quint64& pixel = m_layer[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                const double keep = 1.0 - alpha * coverage;
                quint64 blended = 0;
                for (int lane = 0; lane < 4; ++lane) {
                    const double under = double((pixel >> (16 * lane)) & 0xffffu);
                    const quint64 v = quint64(std::lround(source[lane] * coverage * one + under * keep));
                    // Rounding could lift a lane just past full, so it is capped. The blur relies
                    // on lanes not exceeding `one`, the value fractionBitsFor() assumed.
                    blended |= std::min<quint64>(v, quint64(one)) << (16 * lane);
                }
                pixel = blended;
            }
        }
    }
    // Runs after all discs are blended, so one blur serves the four of them.
    blurLanes(m_layer.data(), w, size.height(), r, m_scratch);

    // Lay the blurred discs over the base grey here, at low resolution, and widen the lanes to
    // 8.8 fixed point: the full-size frame is then an opaque, finely graded picture.
    const int base = int(std::lround(kBaseGrey * one));
    for (quint64& pixel : m_layer) {
        const quint64 a = (pixel >> 48) & 0xffffu;
        // The grey that remains visible under a disc is base × (1 − alpha), rounded to nearest.
        // Adding it to the premultiplied colour completes the source-over blend.
        const quint64 under = (quint64(base) * (quint64(one) - a) + quint64(one) / 2) / quint64(one);
        quint64 out = quint64(255) << (48 + 8);
        for (int lane = 0; lane < 3; ++lane) {
            const quint64 v = ((pixel >> (16 * lane)) & 0xffffu) + under;
            // Rescales a lane from its `bits` fraction bits to eight. With 4 bits a full lane of
            // 4080 becomes 65280, which is 255 × 256. The top lane was set to 255 in the same
            // scale above, so the result is opaque.
            out |= ((std::min<quint64>(v, quint64(one)) << 8) >> bits) << (16 * lane);
        }
        pixel = out;
    }
}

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
    // One frame pixel spans 1/12 of a layer pixel at a pixel ratio of 1, and 1/24 at 2. At a ratio
    // of 1, frame pixel 0 samples at margin − 0.458, so it mixes columns margin − 1 and margin,
    // with a weight of 139/256 for the second.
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
        // Stopping at layerWidth - 2 guarantees that column k + 1 exists, because the mixing below
        // reads both. Columns and weights are worked out once here and reused for each stretched
        // row.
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
                // The two weights add up to 256, so the sum has 16 fraction bits and the shift
                // leaves 6. A full lane gives 65280 × 256 >> 10 = 16320. Staying that small lets
                // twice the difference of two values, at most 32640, fit a signed 16-bit number.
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

    // Matches no row: k is at least 0, so neither `k == loaded` nor `k == loaded + 1` can hold the
    // first time and both rows get stretched.
    int loaded = -2;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const double sy = start + (y + 0.5) * step;
        const int k = std::clamp(int(std::floor(sy)), 0, layerHeight - 2);
        // Capped at 127 because the weight is used as wy × 256 in a signed 16-bit lane: 127 gives
        // 32512, whereas 128 would give 32768 and turn negative.
        const int wy = std::min(127, int(std::lround(std::clamp(sy - k, 0.0, 1.0) * 128.0)));
        if (k != loaded) {
            // Moving down by one layer row, the former lower row becomes the upper one, so a swap
            // saves stretching it again. At a ratio of 1 about twelve frame rows share the same
            // pair.
            if (k == loaded + 1) {
                std::swap(m_upper, m_lower);
                stretchRow(k + 1, m_lower.data());
            } else {
                stretchRow(k, m_upper.data());
                stretchRow(k + 1, m_lower.data());
            }
            std::size_t i = 0;
#if defined(__SSE2__)
            for (; i + 8 <= lanes; i += 8) {
                const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_upper.data() + i));
                const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_lower.data() + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(m_delta.data() + i), _mm_slli_epi16(_mm_sub_epi16(l, u), 1));
            }
#endif
            // Finishes the lanes left over by the vector loop, or does them all where SSE2 is
            // missing. The difference is doubled so that multiplying by wy × 256 and keeping the
            // high 16 bits equals difference × wy / 128.
            for (; i < lanes; ++i)
                m_delta[i] = qint16(2 * (int(m_lower[i]) - int(m_upper[i])));
            loaded = k;
        }

        quint16 dither[16];
        // The offsets run from 2 to 62 and average 32, half of the 64 steps that make one output
        // level. Dithering thus rounds without bias, and a value already on a whole level stays
        // there. Each fourth lane is alpha and gets none, which keeps it at 255.
        for (int i = 0; i < 16; ++i)
            dither[i] = (i % 4 == 3) ? 0 : quint16(2 * (2 * kBayer[y & 3][(x0 + i / 4) & 3] + 1));

        // value = upper + (lower − upper) × wy / 128 + dither, then the top eight bits.
        const quint16* upper = m_upper.data();
        const qint16* delta = m_delta.data();
        // `part` is in frame coordinates while `bits` may belong to a larger image, so `origin`
        // tells where frame pixel (0, 0) lies in it.
        uchar* out = bits + qsizetype(origin.y() + y) * bytesPerLine + qsizetype(origin.x() + x0) * 4;
        int x = 0;
#if defined(__SSE2__)
        // _mm_mulhi_epi16 returns the high half of the signed product, which performs the division
        // by 65536 without a separate shift.
        const __m128i weight = _mm_set1_epi16(qint16(wy << 8));
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither + 8));
        // Four pixels are 16 lanes, which pack into the 16 bytes of one register. The dither
        // pattern also repeats after four pixels, so the same two offset registers fit each round.
        for (; x + 4 <= w; x += 4) {
            const __m128i u0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * x));
            const __m128i u1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * x + 8));
            const __m128i e0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(delta + 4 * x));
            const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(delta + 4 * x + 8));
            const __m128i v0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u0, _mm_mulhi_epi16(e0, weight)), d0), 6);
            const __m128i v1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(u1, _mm_mulhi_epi16(e1, weight)), d1), 6);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(v0, v1));
        }
#endif
        // Handles the last pixels of the row with the same arithmetic as the vector code,
        // including rounding negative products downwards. The two must stay identical, or a column
        // at the right edge would differ in shade.
        for (; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = std::size_t(4 * x + c);
                const int v = int(upper[i]) + ((int(delta[i]) * (wy << 8)) >> 16) + dither[(4 * x + c) % 16];
                out[i] = uchar(std::clamp(v >> 6, 0, 255));
            }
    }
}

// Returns false before touching a pixel when a condition is not met, and paint() then takes the
// slower route through m_frame. Clipping, opacity and composition mode are tested because writing
// to memory directly ignores the painter's state, and the byte order because renderPart() writes
// blue first.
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
    const QTransform transform = painter.deviceTransform();
    // Accepts a translation together with a uniform scale equal to the pixel ratio, and that ratio
    // must be a whole number. Rotation, shear or a fractional scale would need resampling, which
    // direct writing does not do.
    if (transform.type() > QTransform::TxScale || transform.m11() != dpr || transform.m22() != dpr || dpr != std::round(dpr))
        return false;
    // The area has to start on a whole device pixel, since `origin` below is an integer position.
    const QPointF topLeft = transform.map(QPointF(area.topLeft()));
    if (topLeft.x() != std::round(topLeft.x()) || topLeft.y() != std::round(topLeft.y()))
        return false;

    const QSize pixels(std::max(1, int(std::ceil(area.width() * dpr))), std::max(1, int(std::ceil(area.height() * dpr))));
    const QPoint origin(int(topLeft.x()), int(topLeft.y()));
    const QRect target = QRect(origin, pixels) & image->rect();
    // An empty `dirty` stands for the whole area. The region is mapped to device pixels and cut to
    // the image, which keeps the writes inside its memory.
    const QRegion region = transform.map(dirty.isEmpty() ? QRegion(area) : dirty & area) & target;
    uchar* bits = image->bits();
    for (const QRect& rect : region)
        renderPart(pixels, dpr, rect.translated(-origin), bits, image->bytesPerLine(), origin);
    return true;
}

void GlassBackdropRenderer::paint(QPainter& painter, const QRect& area, double t, double intensity, const QRegion& dirty)
{
    if (area.isEmpty())
        return;
    const double alpha = std::clamp(intensity * kBlobOpacity, 0.0, 1.0);
    // With no visible discs the backdrop is one flat grey, so neither the layer nor the frame is
    // computed.
    if (alpha <= 0.0) {
        painter.fillRect(area, QColor::fromRgbF(float(kBaseGrey), float(kBaseGrey), float(kBaseGrey)));
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The time is compared exactly, which works because GlassBackground passes the same stored
    // value until its next tick. Partial repaints in between reuse the layer. A new layer also
    // makes the full-size frame outdated.
    if (m_layer.empty() || m_layerArea != area.size() || m_layerTime != t || m_layerAlpha != alpha) {
        renderLayer(area.size(), t, alpha);
        m_layerArea = area.size();
        m_layerTime = t;
        m_layerAlpha = alpha;
        m_frameValid = false;
    }
    if (paintInPlace(painter, area, dpr, dirty))
        return;
    // The fallback renders the whole frame even for a small dirty region, so that later repaints
    // of the same tick can draw from it.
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

GlassBackground::GlassBackground(QWidget* parent)
    : GlassBackground(1.0, parent)
{
}

GlassBackground::GlassBackground(double intensity, QWidget* parent)
    : QWidget(parent)
    , m_intensity(intensity)
    , m_clock(&GlassBackdropRenderer::referenceTime)
{
    // Promises Qt that each paint covers the widget completely, which spares clearing it first.
    // The renderer keeps that promise by filling the whole area with opaque pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameIntervalFor(60.0));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const QScreen* s = screen();
        // Read on each tick because the window may have moved to a screen with another refresh
        // rate. The interval is set only when it differs, since setting it on a running timer
        // restarts the wait.
        const int interval = frameIntervalFor(s ? s->refreshRate() : 60.0);
        if (interval != m_timer.interval())
            m_timer.setInterval(interval);
        m_frameTime = m_clock();
        update();
    });
    watchWindow();
}

GlassBackground::~GlassBackground()
{
    if (m_window && m_window != this)
        m_window->removeEventFilter(this);
}

// Picks the smallest whole number of screen refreshes per frame that stays within 24 frames a
// second. At 60 Hz, 60 / 24 = 2.5 rounds up to 3 refreshes, so 50 ms; at 144 Hz it is 6, about 42
// ms. The tiny subtraction keeps exact multiples such as 48 Hz from being rounded up by
// floating-point error. Rates of 1 or less count as 60.
int GlassBackground::frameIntervalFor(qreal refreshRate)
{
    const qreal refresh = refreshRate > 1.0 ? refreshRate : 60.0;
    const qreal divisor = std::max(1.0, std::ceil(refresh / kMaxBackdropFps - 1e-6));
    return int(std::lround(1000.0 * divisor / refresh));
}

// An empty function restores the default clock, so m_clock can be called without a test elsewhere.
// The frame time is taken again at once, which makes the change visible without waiting for a
// tick.
void GlassBackground::setClock(std::function<double()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<double()>(&GlassBackdropRenderer::referenceTime);
    m_frameTime = m_clock();
    update();
}

void GlassBackground::paintEvent(QPaintEvent* event)
{
    // Between two ticks every repaint shows the same frame, so partial repaints never tear.
    if (!m_timer.isActive())
        m_frameTime = m_clock();
    QPainter painter(this);
    m_renderer.paint(painter, rect(), m_frameTime, m_intensity, event->region());
}

// Being shown may mean sitting in another window than before, so the watched window is renewed
// before the animation is reconsidered.
void GlassBackground::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_hiddenBySystem = false;
    watchWindow();
    updateAnimation();
}

void GlassBackground::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised,
    // and leaves isVisible() true. The flag is what tells updateAnimation() about it.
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
    // Runs after the base class has handled the event. A new parent can mean a new top-level
    // window, whose state is then the one to follow.
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        updateAnimation();
    }
    return handled;
}

// Observes the top-level window, whose minimising is not announced to this widget as a state
// change. Events are passed on and not consumed.
bool GlassBackground::eventFilter(QObject* watched, QEvent* event)
{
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

// Keeps the filter on one window at a time. When this widget is itself the window no filter is
// installed, since showEvent(), hideEvent() and changeEvent() already see the same events.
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

// The one place that starts or stops the timer. It compares the wanted state with the current one,
// so the event handlers can call it freely. On a restart the frame time is refreshed before the
// first repaint, which avoids showing the picture from before the pause.
void GlassBackground::updateAnimation()
{
    const QWidget* top = window();
    const bool minimised = top && (top->windowState() & Qt::WindowMinimized);
    const bool run = isVisible() && !minimised && !m_hiddenBySystem;
    if (run == m_timer.isActive())
        return;
    if (run) {
        const QScreen* s = screen();
        m_timer.setInterval(frameIntervalFor(s ? s->refreshRate() : 60.0));
        m_frameTime = m_clock();
        m_timer.start();
        update();
    } else {
        m_timer.stop();
    }
}

// =============================================================================================
// Shadows
// =============================================================================================

class GlassShadow::Surface : public QWidget {
public:
    // The surface is a child of the target's parent, beneath the target and larger than it. It
    // lets mouse events through because its margin covers neighbouring widgets that must stay
    // clickable.
    Surface(GlassShadow* owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("GlassShadowSurface"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QWidget* target = m_owner->m_target;
        if (!target)
            return;
        QPainter painter(this);
        const int m = m_owner->margin();
        // syncGeometry() makes the surface larger than the target by margin() on each side, so the
        // target's outline begins at (m, m) here.
        const QRectF shape(m, m, target->width(), target->height());
        // Scales around the centre of the shape, in step with a button that shrinks while pressed.
        if (m_owner->m_scale != 1.0) {
            painter.translate(shape.center());
            painter.scale(m_owner->m_scale, m_owner->m_scale);
            painter.translate(-shape.center());
        }
        const qreal dpr = devicePixelRatioF();
        const qreal p = m_owner->m_progress;
        // Crossfades two finished shadows instead of rendering one per intermediate radius, so an
        // animation needs just two cached images. At progress 0 or 1 one of them has no opacity
        // and drawShadow() skips it.
        drawShadow(painter, shape, m_owner->m_cornerRadius, m_owner->m_from, 1.0 - p, dpr);
        drawShadow(painter, shape, m_owner->m_cornerRadius, m_owner->m_to, p, dpr);
    }

private:
    GlassShadow* m_owner;
};

// Becomes a child of the target and is therefore destroyed with it. A target without a parent gets
// no surface yet; attach() runs again when its parent changes.
GlassShadow::GlassShadow(QWidget* target, qreal cornerRadius, const GlassShadowLook& look)
    : QObject(target)
    , m_target(target)
    , m_cornerRadius(cornerRadius)
    , m_from(look)
    , m_to(look)
{
    target->installEventFilter(this);
    attach();
}

GlassShadow::~GlassShadow()
{
    // Needed because the surface belongs to the target's parent and would otherwise outlive this
    // object, to which it holds a pointer.
    delete m_surface.data();
}

QWidget* GlassShadow::surface() const
{
    return m_surface.data();
}

void GlassShadow::setLook(const GlassShadowLook& look)
{
    setLooks(look, look, 0.0);
}

// Moves the surface only if the margin changes. While a button is pressed the looks stay the same
// and just the progress varies: their margins are 21 and 9, the larger one is used throughout, and
// each animation step costs a repaint alone.
void GlassShadow::setLooks(const GlassShadowLook& from, const GlassShadowLook& to, qreal progress)
{
    const int oldMargin = margin();
    m_from = from;
    m_to = to;
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (margin() != oldMargin)
        syncGeometry();
    syncVisibility();
    if (m_surface)
        m_surface->update();
}

void GlassShadow::setScale(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    if (m_surface)
        m_surface->update();
}

// Repainting is enough, because the margin depends on blur and offset and not on the corner
// radius.
void GlassShadow::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    if (m_surface)
        m_surface->update();
}

int GlassShadow::margin() const
{
    return std::max(marginFor(m_from), marginFor(m_to));
}

// Keeps the separate surface in step with the target's position, visibility, parent and stacking
// order. The events still reach the target.
bool GlassShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            syncGeometry();
            break;
        // A widget hidden or shown while its window is hidden gets only the "to parent" events.
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            syncVisibility();
            break;
        case QEvent::ParentChange:
            attach();
            break;
        case QEvent::ZOrderChange:
            restack();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GlassShadow::attach()
{
    // A splitter would take the shadow for one of its panes: no shadow there.
    QWidget* parent = m_target ? m_target->parentWidget() : nullptr;
    if (!parent || qobject_cast<QSplitter*>(parent)) {
        delete m_surface.data();
        return;
    }
    if (!m_surface)
        m_surface = new Surface(this, parent);
    else if (m_surface->parentWidget() != parent)
        m_surface->setParent(parent);
    syncGeometry();
    restack();
    syncVisibility();
}

void GlassShadow::syncGeometry()
{
    if (!m_surface || !m_target)
        return;
    const int m = margin();
    // Both widgets share a parent, so the target's geometry can be used without converting
    // coordinates.
    m_surface->setGeometry(m_target->geometry().adjusted(-m, -m, m, m));
}

void GlassShadow::syncVisibility()
{
    if (!m_surface || !m_target)
        return;
    // Asks for visibility relative to the parent and not on screen, so the answer is right even
    // while the window is hidden. Fully transparent looks hide the surface, which spares painting
    // it.
    const bool wanted = m_target->isVisibleTo(m_target->parentWidget()) && (isVisibleLook(m_from) || isVisibleLook(m_to));
    if (wanted != m_surface->isVisibleTo(m_surface->parentWidget())) {
        m_surface->setVisible(wanted);
        if (wanted)
            restack();
    }
}

// stackUnder() requires siblings, hence the comparison of parents. Without the restacking the
// shadow could end up above its target.
void GlassShadow::restack()
{
    if (m_surface && m_target && m_surface->parentWidget() == m_target->parentWidget())
        m_surface->stackUnder(m_target);
}

// =============================================================================================
// Frosted panel
// =============================================================================================

QColor ultraThinMaterial()
{
    return theme::white(0.32);
}

void paintGlassSurface(QPainter& painter, const QRectF& rect, const GlassSurfaceLook& look)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawPath(continuousRoundedRect(rect, look.cornerRadius));
    if (look.borderWidth > 0) {
        // A pen is centred on its path, so half the border would fall outside the rectangle.
        // Moving the path in by half the width keeps it inside, and the corner radius shrinks by
        // the same amount so both outlines stay parallel.
        const qreal half = look.borderWidth / 2.0;
        QLinearGradient gradient(0.0, 0.0, 1.0, 1.0);
        // In object mode 0 and 1 are the corners of the shape's bounding box, so the border runs
        // from top left to bottom right at any size.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0.0, look.borderFrom);
        gradient.setColorAt(1.0, look.borderTo);
        QPen pen(QBrush(gradient), look.borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, look.cornerRadius - half)));
    }
    painter.restore();
}

// Gives a null pixmap for an empty size. A pixel ratio of zero or less is treated as 1, and the
// pixel size is rounded up so that no edge is cut at fractional ratios.
QPixmap renderGlassSurface(const QSize& size, qreal devicePixelRatio, const GlassSurfaceLook& look)
{
    if (size.isEmpty())
        return {};
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintGlassSurface(painter, QRectF(QPointF(0, 0), QSizeF(size)), look);
    }
    return QPixmap::fromImage(std::move(image));
}

GlassSurfaceLook GlassPanelModifier::surfaceLook() const
{
    return GlassSurfaceLook{cornerRadius, ultraThinMaterial(), theme::white(0.7), theme::white(0.15), 1.0};
}

GlassShadowLook GlassPanelModifier::shadowLook()
{
    return GlassShadowLook{theme::black(0.06), 16.0, QPointF(0.0, 8.0)};
}

// The padding is rounded because layout margins are whole numbers. The shadow is created here but
// draws outside the panel, on its own surface.
GlassPanel::GlassPanel(const GlassPanelModifier& modifier, QWidget* parent)
    : QWidget(parent)
    , m_modifier(modifier)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    const int pad = int(std::lround(modifier.resolvedPadding()));
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_shadow = new GlassShadow(this, modifier.cornerRadius, GlassPanelModifier::shadowLook());
}

void GlassPanel::setModifier(const GlassPanelModifier& modifier)
{
    m_modifier = modifier;
    const int pad = int(std::lround(modifier.resolvedPadding()));
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_shadow->setCornerRadius(modifier.cornerRadius);
    // The cached picture must be dropped by hand, because paintEvent() compares its size and pixel
    // ratio but not the look it was drawn with.
    m_surface = QPixmap();
    update();
}

void GlassPanel::setContent(QWidget* content)
{
    // Passing the current content again has to stop here, or the next line would delete the very
    // widget being set. Otherwise the panel owns its content: the old one is deleted, and null
    // leaves the panel empty.
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void GlassPanel::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    if (m_surface.isNull() || m_surface.deviceIndependentSize() != QSizeF(size()) || m_surface.devicePixelRatio() != dpr)
        m_surface = renderGlassSurface(size(), dpr, m_modifier.surfaceLook());
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_surface);
}

GlassPanel* glassPanel(QWidget* content, qreal cornerRadius, std::optional<qreal> padding, QWidget* parent)
{
    auto* panel = new GlassPanel(GlassPanelModifier{cornerRadius, padding}, parent);
    panel->setContent(content);
    return panel;
}

FilledBox::FilledBox(const QColor& fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void FilledBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The look number is a constant 0, so the box is redrawn when its size or pixel ratio changes.
    m_paintCache.paint(*this, painter, 0, [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), m_radius), m_fill);
    });
}

// Lets the backdrop show through by clearing both the area and its viewport. The content follows
// the width of the area, which goes with having no horizontal scroll bar.
void setUpClearScrollArea(QScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
}

// =============================================================================================
// Primary button
// =============================================================================================

void GlassPrimaryButtonStyle::paintBackground(QPainter& painter, const QRectF& rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient, slightly more transparent at the bottom. Disabled, both stops are equal
    // and the fill is a flat grey.
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    if (isEnabled) {
        fill.setColorAt(0.0, theme::accent());
        fill.setColorAt(1.0, theme::accent(0.85));
    } else {
        fill.setColorAt(0.0, theme::black(0.15));
        fill.setColorAt(1.0, theme::black(0.15));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuousRoundedRect(rect, kCornerRadius));
    painter.setPen(QPen(theme::white(0.35), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
    painter.restore();
}

// Pressing brings the shadow closer, from a blur of 10 to 4 and an offset of 5 to 2. A disabled
// button gets a transparent colour, which makes GlassShadow hide the surface.
GlassShadowLook GlassPrimaryButtonStyle::shadowLook(bool pressed) const
{
    return GlassShadowLook{isEnabled ? theme::accent(0.35) : QColor(Qt::transparent), pressed ? 4.0 : 10.0,
        QPointF(0.0, pressed ? 2.0 : 5.0)};
}

GlassPrimaryButton::GlassPrimaryButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFont(theme::font(theme::TextStyle::Body, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_pressAnimation = new QVariantAnimation(this);
    m_pressAnimation->setDuration(GlassPrimaryButtonStyle::kPressDurationMs);
    m_pressAnimation->setEasingCurve(easeOut());
    // One number drives the whole press effect: the shadow's crossfade and scale, and the scale
    // used in paintEvent().
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressProgress = value.toReal();
        applyShadow();
        update();
    });

    m_spinnerTimer.setInterval(ActivityIndicator::kStepMs);
    connect(&m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_spinnerStep = (m_spinnerStep + 1) % ActivityIndicator::kSteps;
        update();
    });

    m_shadow = new GlassShadow(this, GlassPrimaryButtonStyle::kCornerRadius);
    applyShadow();
}

GlassPrimaryButton::~GlassPrimaryButton() = default;

void GlassPrimaryButton::setButtonStyle(const GlassPrimaryButtonStyle& style)
{
    m_style = style;
    applyShadow();
    update();
}

void GlassPrimaryButton::setProgressVisible(bool visible)
{
    if (visible == m_progressVisible)
        return;
    m_progressVisible = visible;
    syncSpinner();
    // The spinner adds to sizeHint(), so the layout has to be told that the wanted width changed.
    updateGeometry();
    update();
}

void GlassPrimaryButton::applyShadow()
{
    // Goes from 1 at rest to kPressedScale when fully pressed. paintEvent() uses the same formula,
    // and the two must agree or the shadow would come apart from the button.
    const qreal scale = 1.0 - (1.0 - GlassPrimaryButtonStyle::kPressedScale) * m_pressProgress;
    m_shadow->setLooks(m_style.shadowLook(false), m_style.shadowLook(true), m_pressProgress);
    m_shadow->setScale(scale);
}

void GlassPrimaryButton::animatePress(bool pressed)
{
    m_pressAnimation->stop();
    // Starts from the progress reached so far, so a release in the middle of a press turns back
    // without a jump.
    m_pressAnimation->setStartValue(m_pressProgress);
    m_pressAnimation->setEndValue(pressed ? 1.0 : 0.0);
    m_pressAnimation->start();
}

// The timer runs while the spinner is both wanted and visible, so a hidden button causes no
// wake-ups.
void GlassPrimaryButton::syncSpinner()
{
    if (m_progressVisible && isVisible())
        m_spinnerTimer.start();
    else
        m_spinnerTimer.stop();
}

bool GlassPrimaryButton::event(QEvent* event)
{
    const bool handled = QPushButton::event(event);
    // Compared after the base class has processed the event, which catches presses by mouse and by
    // keyboard alike, as well as the pointer leaving a held button.
    if (isDown() != m_down) {
        m_down = isDown();
        animatePress(m_down);
    }
    return handled;
}

void GlassPrimaryButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    syncSpinner();
}

void GlassPrimaryButton::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    syncSpinner();
}

void GlassPrimaryButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Remembers whether the focus came from the keyboard, so that the focus ring does not appear
    // after a mouse click.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    update();
}

void GlassPrimaryButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

QSize GlassPrimaryButton::labelSize() const
{
    const QFontMetrics fm(font());
    int width = 0;
    int height = fm.height();
    // Puts a gap of 8 between two parts but none before the first. A spinner of 16 and a text of
    // 60 give 16 + 8 + 60 = 84. paintEvent() lays the parts out with the same gaps, so both have
    // to change together.
    const auto append = [&](int w, int h) {
        width += (width > 0 && w > 0) ? 8 : 0;
        width += w;
        height = std::max(height, h);
    };
    if (m_progressVisible) {
        const int side = ActivityIndicator::sideFor(ActivityIndicator::Size::Small);
        append(side, side);
    }
    if (!icon().isNull())
        append(iconSize().width(), iconSize().height());
    if (!text().isEmpty())
        append(fm.size(Qt::TextShowMnemonic, text()).width(), fm.height());
    return {width, height};
}

QSize GlassPrimaryButton::sizeHint() const
{
    const QSize label = labelSize();
    return {label.width() + int(2 * GlassPrimaryButtonStyle::kPaddingHorizontal),
        label.height() + int(2 * GlassPrimaryButtonStyle::kPaddingVertical)};
}

QSize GlassPrimaryButton::minimumSizeHint() const
{
    return sizeHint();
}

void GlassPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal scale = 1.0 - (1.0 - GlassPrimaryButtonStyle::kPressedScale) * m_pressProgress;
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    m_style.paintBackground(painter, bounds);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(theme::white(0.85), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), GlassPrimaryButtonStyle::kCornerRadius - 2.5));
    }

    // Label, centred: activity indicator, icon, text; the text is elided when room runs out.
    const QFontMetrics fm(font());
    const QRectF content = bounds.adjusted(GlassPrimaryButtonStyle::kPaddingHorizontal, 0, -GlassPrimaryButtonStyle::kPaddingHorizontal, 0);
    const int spinnerSide = ActivityIndicator::sideFor(ActivityIndicator::Size::Small);
    const QSize iconBox = icon().isNull() ? QSize() : iconSize();
    // Width of all that precedes the text, gaps included: a spinner of 16 and an icon of 16 before
    // a text make 16 + 8 + 16 + 8 = 48.
    qreal prefix = 0;
    if (m_progressVisible)
        prefix += spinnerSide + (iconBox.isValid() || !text().isEmpty() ? 8 : 0);
    if (iconBox.isValid())
        prefix += iconBox.width() + (!text().isEmpty() ? 8 : 0);
    const int textRoom = std::max(0, int(content.width() - prefix));
    const QString shown = text().isEmpty() ? QString() : fm.elidedText(text(), Qt::ElideRight, textRoom, Qt::TextShowMnemonic);
    const qreal textWidth = shown.isEmpty() ? 0 : fm.size(Qt::TextShowMnemonic, shown).width();
    // Centres the group as a whole. If it is wider than the room, it starts at the left padding
    // instead of running out on that side.
    qreal x = content.left() + std::max(0.0, (content.width() - prefix - textWidth) / 2.0);
    const qreal midY = bounds.center().y();
    const QColor ink = Qt::white;
    if (m_progressVisible) {
        ActivityIndicator::paintSpokes(painter, QRectF(x, midY - spinnerSide / 2.0, spinnerSide, spinnerSide), m_spinnerStep, ink);
        x += spinnerSide + 8;
    }
    if (iconBox.isValid()) {
        icon().paint(&painter, QRect(int(std::lround(x)), int(std::lround(midY - iconBox.height() / 2.0)), iconBox.width(), iconBox.height()));
        x += iconBox.width() + 8;
    }
    if (!shown.isEmpty()) {
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic, shown);
    }
}

// =============================================================================================
// Text-field frame
// =============================================================================================

void GlassFieldStyle::paint(QPainter& painter, const QRectF& rect, qreal focus)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::white(0.6));
    painter.drawPath(continuousRoundedRect(rect, kCornerRadius));
    // The border grows from 1 to 1.5 while its colour moves to the accent. Halfway it is 1.25 wide
    // and drawn 0.625 inside the edge, so the outer outline stays put.
    const qreal width = 1.0 + 0.5 * focus;
    const QColor border = mix(theme::black(0.08), theme::accent(), focus);
    const qreal half = width / 2.0;
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), kCornerRadius - half));
    painter.restore();
}

// Without focus the alpha is 0 and the shadow's surface is hidden. During the fade nothing but the
// alpha changes, so a single cached image serves the whole animation.
GlassShadowLook GlassFieldStyle::shadowLook(qreal focus)
{
    return GlassShadowLook{theme::accent(0.15 * std::clamp(focus, 0.0, 1.0)), 6.0, QPointF(0.0, 2.0)};
}

GlassField::GlassField(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(int(GlassFieldStyle::kPaddingHorizontal), int(GlassFieldStyle::kPaddingVertical),
        int(GlassFieldStyle::kPaddingHorizontal), int(GlassFieldStyle::kPaddingVertical));
    m_layout->setSpacing(10);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_focusAnimation = new QVariantAnimation(this);
    m_focusAnimation->setDuration(GlassFieldStyle::kFocusDurationMs);
    m_focusAnimation->setEasingCurve(easeOut());
    connect(m_focusAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setFocusProgress(value.toReal()); });

    m_shadow = new GlassShadow(this, GlassFieldStyle::kCornerRadius, GlassFieldStyle::shadowLook(0.0));
}

void GlassField::addWidget(QWidget* widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
}

QLineEdit* GlassField::addLineEdit(const QString& placeholder)
{
    QLineEdit* edit = makePlainLineEdit(placeholder, this);
    m_layout->addWidget(edit, 1);
    // A click anywhere on the row types into its field.
    if (!focusProxy()) {
        setFocusProxy(edit);
        setFocusPolicy(Qt::ClickFocus);
    }
    return edit;
}

void GlassField::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_focusAnimation->stop();
    // A hidden field jumps straight to its final look, so it does not appear in the middle of a
    // fade. The animation is stopped beforehand, or a running one would overwrite that value.
    if (isVisible()) {
        m_focusAnimation->setStartValue(m_focusProgress);
        m_focusAnimation->setEndValue(focused ? 1.0 : 0.0);
        m_focusAnimation->start();
    } else {
        setFocusProgress(focused ? 1.0 : 0.0);
    }
    emit focusedChanged(focused);
}

void GlassField::setFocusProgress(qreal progress)
{
    m_focusProgress = progress;
    m_shadow->setLook(GlassFieldStyle::shadowLook(progress));
    update();
}

// Watches one editor at a time and takes over its present focus state at once. Passing null stops
// the watching and leaves the look as it is.
void GlassField::followFocusOf(QWidget* editor)
{
    if (m_followed)
        m_followed->removeEventFilter(this);
    m_followed = editor;
    if (editor) {
        editor->installEventFilter(this);
        setFocused(editor->hasFocus());
    }
}

bool GlassField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_followed) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

// `look` is a number standing for whatever else affects the drawing, and the caller must change it
// when the drawing would differ. `draw` works in the widget's logical coordinates, as the image
// carries the pixel ratio.
void PaintCache::paint(QWidget& widget, QPainter& painter, double look, const std::function<void(QPainter&)>& draw)
{
    const qreal dpr = widget.devicePixelRatioF();
    if (m_image.isNull() || m_size != widget.size() || m_dpr != dpr || m_look != look) {
        m_image = QImage((QSizeF(widget.size()) * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        m_image.fill(Qt::transparent);
        // This painter ends with the block, so the image is complete and no longer being painted
        // on when it is drawn below.
        QPainter cachePainter(&m_image);
        draw(cachePainter);
        m_size = widget.size();
        m_dpr = dpr;
        m_look = look;
    }
    painter.drawImage(QPoint(0, 0), m_image);
}

void GlassField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The focus progress serves as the look number: the frame is redrawn on each step of the fade,
    // and repaints caused by a blinking cursor reuse the image.
    m_paintCache.paint(*this, painter, m_focusProgress,
        [this](QPainter& p) { GlassFieldStyle::paint(p, QRectF(rect()), m_focusProgress); });
}

// Frameless with a transparent base, so the surface drawn by the surrounding field shows through.
QLineEdit* makePlainLineEdit(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(theme::font(theme::TextStyle::Body));
    QPalette p = edit->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, Qt::transparent);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::PlaceholderText, theme::black(0.3));
    }
    p.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Disabled, QPalette::Text, theme::black(0.35));
    edit->setPalette(p);
    return edit;
}

GlassField* glassFieldStyle(QWidget* field, bool isFocused, QWidget* parent)
{
    auto* frame = new GlassField(parent);
    if (field)
        frame->addWidget(field, 1);
    // The new frame is not visible yet, so this sets the final look without animating. Later focus
    // changes are up to the caller.
    frame->setFocused(isFocused);
    return frame;
}

// =============================================================================================
// Activity indicator
// =============================================================================================

ActivityIndicator::ActivityIndicator(Size size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_colour(theme::black(0.55))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSteps;
        update();
    });
}

int ActivityIndicator::sideFor(Size size)
{
    return size == Size::Small ? 16 : 32;
}

void ActivityIndicator::setColor(const QColor& colour)
{
    m_colour = colour;
    update();
}

QSize ActivityIndicator::sizeHint() const
{
    const int side = sideFor(m_size);
    return {side, side};
}

void ActivityIndicator::paintSpokes(QPainter& painter, const QRectF& rect, int step, const QColor& colour)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.5;
    // The stroke grows with the size but stays at least 1.5: a side of 16 gives 1.5, a side of 32
    // about 2.3.
    const qreal width = std::max(1.5, side / 14.0);
    for (int i = 0; i < kSteps; ++i) {
        // Number of steps since spoke i was the leading one; adding kSteps keeps the remainder
        // from going negative. The leading spoke has full opacity and the oldest one 0.18 of it,
        // which makes the trail seem to turn.
        const int age = ((step - i) % kSteps + kSteps) % kSteps;
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * (1.0 - 0.82 * age / qreal(kSteps - 1)));
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2.0 * std::numbers::pi * i / kSteps;
        // Angle 0 points up and grows clockwise, because y runs downwards on screen.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        // Round caps extend a line by half its width, so both ends are drawn in by that much to
        // stay between `inner` and `outer`.
        painter.drawLine(dir * (inner + width / 2.0), dir * (outer - width / 2.0));
    }
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = sideFor(m_size);
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paintSpokes(painter, box, m_step, m_colour);
}

// The timer runs from show to hide, so an indicator that is never shown costs no ticks.
void ActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace vermix
