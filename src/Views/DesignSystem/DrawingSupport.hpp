#pragma once

// Internals of the design system's drawing, shared by its own files only: colour
// mixing, the ease-out curve, and the box blur that stands for a Gaussian (the
// backdrop and the drop shadows use it). Not for the screens.

#include <QColor>
#include <QEasingCurve>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vermix::drawing {

// A blur radius of the design is taken as twice the Gaussian's standard deviation.
constexpr qreal kSigmaPerRadius = 0.5;

inline QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return colour;
}

inline QColor mix(const QColor& from, const QColor& to, qreal t)
{
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
        float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

// SwiftUI's ease-out: cubic Bézier (0, 0) (0.58, 1).
inline QEasingCurve easeOut()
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
inline int boxRadiusFor(qreal sigma)
{
    const qreal width = std::sqrt(4.0 * sigma * sigma + 1.0);
    return std::clamp(int(std::lround((width - 1.0) / 2.0)), 0, 127);
}

// Fraction bits (up to 4) a lane can carry for boxes of radius r.
inline int fractionBitsFor(int r)
{
    int bits = 4;
    while (bits > 0 && (255 << bits) * (2 * r + 1) > 0xffff)
        --bits;
    return bits;
}

inline quint64 spread(quint32 p, int bits)
{
    return ((quint64(p >> 24) << 48) | (quint64((p >> 16) & 0xffu) << 32) | (quint64((p >> 8) & 0xffu) << 16)
               | quint64(p & 0xffu))
        << bits;
}

inline quint32 gather(quint64 v, int bits)
{
    const quint64 half = bits > 0 ? (0x0001000100010001ull << (bits - 1)) : 0;
    v = (v + half) >> bits;
    return quint32(((v >> 48) & 0xffu) << 24 | ((v >> 32) & 0xffu) << 16 | ((v >> 16) & 0xffu) << 8 | (v & 0xffu));
}

// dst[i] = mean of src[i-r .. i+r], samples outside the line counting as transparent. Rounding
// is monotonic, so every colour lane stays within its alpha lane.
inline void boxLine(const quint64* src, quint64* dst, int n, int r)
{
    const quint64 inverse = (1u << 16) / quint32(2 * r + 1);
    const auto mean = [inverse](quint64 sum) {
        const quint64 a = ((sum >> 48) * inverse + 0x8000) >> 16;
        const quint64 red = (((sum >> 32) & 0xffffu) * inverse + 0x8000) >> 16;
        const quint64 green = (((sum >> 16) & 0xffffu) * inverse + 0x8000) >> 16;
        const quint64 blue = ((sum & 0xffffu) * inverse + 0x8000) >> 16;
        return (a << 48) | (red << 32) | (green << 16) | blue;
    };
    quint64 sum = 0;
    for (int j = 0; j <= std::min(r, n - 1); ++j)
        sum += src[j];
    for (int i = 0; i < n; ++i) {
        dst[i] = mean(sum);
        if (i + r + 1 < n)
            sum += src[i + r + 1];
        if (i - r >= 0)
            sum -= src[i - r];
    }
}

// Three box passes along each row, then along each column, in place: close to a Gaussian.
inline void blurLanes(quint64* data, int w, int h, int r, std::vector<quint64>& scratch)
{
    if (r <= 0 || w <= 0 || h <= 0)
        return;
    const int n = std::max(w, h);
    scratch.resize(std::size_t(2 * n));
    quint64* a = scratch.data();
    quint64* b = a + n;
    for (int y = 0; y < h; ++y) {
        quint64* line = data + std::size_t(y) * std::size_t(w);
        boxLine(line, a, w, r);
        boxLine(a, b, w, r);
        boxLine(b, line, w, r);
    }
    for (int x = 0; x < w; ++x) {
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
inline void blurPremultiplied(QImage& image, qreal sigma, std::vector<quint64>& lanes, std::vector<quint64>& scratch)
{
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

} // namespace vermix::drawing
