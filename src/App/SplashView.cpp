#include "App/SplashView.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QConicalGradient>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vermix {

namespace {

QImage layer(int side, qreal dpr)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

const std::array<QColor, 4>& HerLoadingOrb::warmGradient()
{
    static const std::array<QColor, 4> colours {rgb(1.0, 0.55, 0.35), rgb(1.0, 0.76, 0.46), rgb(0.93, 0.42, 0.55),
                                                rgb(1.0, 0.55, 0.35)};
    return colours;
}

double HerLoadingOrb::pulse(double t)
{
    return (std::sin(1.4 * t) + 1.0) * 0.5;
}

HerLoadingOrb::Ring HerLoadingOrb::ring(int index, double t)
{
    const double i = index;
    return Ring {96 + 24 * i + 10 * pulse(t), 0.55 - 0.14 * i, 60 * i + (14 + 4 * i) * t};
}

namespace {

// A disc of `radius` blurred by `blur`, drawn as one radial gradient: the
// colour of `colourAt(r)` with an alpha that falls off smoothly across the
// disc's edge, as a Gaussian blur of a hard edge does. Far cheaper per frame
// than blurring pixels.
void paintSoftDisc(QPainter& painter, const QPointF& centre, double radius, double blur,
                   const std::function<QColor(double)>& colourAt)
{
    const double outer = radius + blur;
    if (outer <= 0)
        return;
    QRadialGradient gradient(centre, outer);
    constexpr int kStops = 24;
    for (int i = 0; i <= kStops; ++i) {
        const double r = outer * i / kStops;
        // Coverage of a hard edge after a blur of this radius (smoothstep across ±blur).
        const double x = std::clamp((radius + blur - r) / (2 * blur), 0.0, 1.0);
        const double coverage = x * x * (3 - 2 * x);
        QColor colour = colourAt(r);
        colour.setAlphaF(float(colour.alphaF() * coverage));
        gradient.setColorAt(double(i) / kStops, colour);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
}

QColor mixColours(const QColor& a, const QColor& b, double f)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

// The core's radial gradient from radius 1 to 60 through three colours.
QColor coreColourAt(double r)
{
    const QColor c0 = rgb(1.0, 0.74, 0.45);
    const QColor c1 = rgb(1.0, 0.52, 0.40);
    const QColor c2 = rgb(0.88, 0.38, 0.55, 0.0);
    const double p = std::clamp((r - 1.0) / 59.0, 0.0, 1.0);
    return p < 0.5 ? mixColours(c0, c1, p * 2) : mixColours(c1, c2, (p - 0.5) * 2);
}

// Draws the frame of time t over the kSide × kSide square at the painter's origin.
void paintFrame(QPainter& painter, double t)
{
    const QPointF centre(HerLoadingOrb::kSide / 2.0, HerLoadingOrb::kSide / 2.0);
    const double p = HerLoadingOrb::pulse(t);
    painter.setRenderHint(QPainter::Antialiasing);

    // Rings: an angular gradient of the warm colours, turning clockwise. Qt's
    // conical gradient runs counter-clockwise, so the angle is mirrored and the
    // stops reversed. Their one-point blur is the antialiasing of the thin stroke.
    const auto& colours = HerLoadingOrb::warmGradient();
    for (int i = 0; i < 3; ++i) {
        const HerLoadingOrb::Ring r = HerLoadingOrb::ring(i, t);
        QConicalGradient gradient(centre, -r.startAngle);
        for (int k = 0; k < 4; ++k)
            gradient.setColorAt(1.0 - k / 3.0, colours[std::size_t(k)]);
        painter.setPen(QPen(QBrush(gradient), 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.setOpacity(r.opacity);
        const double radius = r.side / 2 - 0.8; // the stroke stays inside the ring's square
        painter.drawEllipse(centre, radius, radius);
    }
    painter.setOpacity(1.0);

    // Core: the warm radial gradient, blurred by 7.
    paintSoftDisc(painter, centre, (60 + 12 * p) / 2, 7, coreColourAt);

    // Centre dot: white, blurred by 2.
    const QColor dot = theme::white(0.85 + 0.15 * p);
    paintSoftDisc(painter, centre, 6, 2, [&dot](double) { return dot; });
}

} // namespace

QImage HerLoadingOrb::renderFrame(double t, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage frame = layer(int(std::ceil(kSide * dpr)), dpr);
    QPainter painter(&frame);
    paintFrame(painter, t);
    return frame;
}

HerLoadingOrb::HerLoadingOrb(QWidget* parent)
    : QWidget(parent)
    , m_clock(&GlassBackdropRenderer::referenceTime)
{
    setObjectName(QStringLiteral("HerLoadingOrb"));
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void HerLoadingOrb::setClock(std::function<double()> clock)
{
    m_clock = std::move(clock);
    update();
}

void HerLoadingOrb::paintEvent(QPaintEvent*)
{
    // Straight onto the widget: a frame image per tick would be allocated and
    // cleared at the screen's refresh rate for nothing.
    QPainter painter(this);
    paintFrame(painter, m_clock());
}

void HerLoadingOrb::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const qreal refresh = screen() ? screen()->refreshRate() : 60.0;
    m_timer.start(GlassBackground::frameIntervalFor(refresh));
}

void HerLoadingOrb::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

SplashView::SplashView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SplashView"));
    m_backdrop = new GlassBackground(this);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(28);
    column->addStretch(1);
    m_orb = new HerLoadingOrb(this);
    column->addWidget(m_orb, 0, Qt::AlignHCenter);
    auto* title = theme::makeLabel(QStringLiteral("Vermix"), theme::systemFont(26, QFont::Bold, true), theme::black(0.85), this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void SplashView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    m_backdrop->lower();
}

} // namespace vermix
