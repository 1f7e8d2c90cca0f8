/*
 * Paints the logo centred in the widget, or a symbol when no logo can be loaded. paintEvent goes
 * through the paint cache, which calls draw to produce the picture; draw loads the file at the
 * widget's size in device pixels, so it stays sharp on scaled screens. A null image from loadLogo
 * is the one sign of failure, and both draw and showsLogoImage rely on it.
 */
#include "Views/DesignSystem/AppLogo.hpp"

#include "Views/DesignSystem/Theme.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace vermix {

namespace {

// Loads the logo at `pixels`: SVG files are rendered at that size, bitmaps are read whole.
QImage loadLogo(const QString& path, const QSize& pixels)
{
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        // An SVG without a size of its own fills the whole request. Otherwise the ratio is kept:
        // 200 × 100 asked for at 64 × 64 becomes 64 × 32.
        QSizeF box = renderer.defaultSize().isValid() ? QSizeF(renderer.defaultSize()) : QSizeF(pixels);
        box.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        // A very thin logo could round to a zero side, giving a null image that callers would take
        // for a failed load.
        QImage image(box.toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        return image;
    }
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

AppLogo::AppLogo(QWidget* parent)
    : QWidget(parent)
    , m_resource(defaultResource())
{
    ensureViewResources();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString AppLogo::defaultResource()
{
    return QStringLiteral(":/logo.svg");
}

void AppLogo::setResource(const QString& path)
{
    m_resource = path;
    // The path is not passed to the cache, so the old logo's picture has to be dropped here.
    m_paintCache.clear();
    update();
}

bool AppLogo::showsLogoImage() const
{
    return !loadLogo(m_resource, QSize(16, 16)).isNull();
}

QSize AppLogo::sizeHint() const
{
    return {64, 64};
}

void AppLogo::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    m_paintCache.paint(*this, painter, 0, [this](QPainter& p) { draw(p); });
}

void AppLogo::draw(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(std::max(1, int(std::lround(width() * dpr))), std::max(1, int(std::lround(height() * dpr))));
    QImage logo = loadLogo(m_resource, pixels);
    if (!logo.isNull()) {
        // With the ratio set, the drawn size comes out in widget units: 128 pixels at ratio 2
        // cover 64. The source rectangle below stays in image pixels.
        logo.setDevicePixelRatio(dpr);
        const QSizeF drawn = logo.deviceIndependentSize();
        const QRectF target((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0, drawn.width(), drawn.height());
        painter.setClipPath(continuousRoundedRect(target, kCornerRadius));
        painter.drawImage(target, logo, QRectF(QPointF(0, 0), QSizeF(logo.size())));
        return;
    }
    const int side = std::min(width(), height());
    const QPixmap symbol = symbolPixmap(QStringLiteral("building.columns.fill"), theme::accent(), side, dpr);
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), symbol);
}

} // namespace vermix
