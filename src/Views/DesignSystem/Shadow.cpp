#include "Views/DesignSystem/Shadow.hpp"

#include "Views/DesignSystem/DrawingSupport.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QCache>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSplitter>

#include <algorithm>
#include <cmath>

namespace vermix {

using drawing::blurPremultiplied;
using drawing::kSigmaPerRadius;
using drawing::withAlpha;

namespace {

// ---- Shadows --------------------------------------------------------------------------------

qreal sigmaOf(const GlassShadowLook& look)
{
    return look.radius * kSigmaPerRadius;
}

bool isVisibleLook(const GlassShadowLook& look)
{
    return look.color.alpha() > 0;
}

// Room a shadow needs around its shape.
int marginFor(const GlassShadowLook& look)
{
    const qreal reach = 3.0 * sigmaOf(look) + std::max(std::abs(look.offset.x()), std::abs(look.offset.y()));
    return int(std::ceil(reach)) + 1;
}

// Half the side of the smallest shape whose shadow can be cut into nine stretchable pieces.
int ninePatchInset(qreal cornerRadius, const GlassShadowLook& look)
{
    const qreal reach = std::max(cornerRadius * 1.6, 3.0 * sigmaOf(look))
        + std::max(std::abs(look.offset.x()), std::abs(look.offset.y()));
    return int(std::ceil(reach)) + 1;
}

// The shadow of a rounded rectangle of `shape` size placed at (margin, margin), in the look's
// colour at full opacity, with the shape itself cut out.
QImage renderShadow(const QSize& shape, qreal cornerRadius, const GlassShadowLook& look, int margin, qreal dpr)
{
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
    blurPremultiplied(image, sigmaOf(look) * dpr, lanes, scratch);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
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
    static QCache<QString, QImage> cache(8 * 1024 * 1024);
    return cache;
}

QImage cachedShadow(const QSize& shape, qreal cornerRadius, const GlassShadowLook& look, int margin, qreal dpr)
{
    const QString key = QString::number(shape.width()) + QLatin1Char('x') + QString::number(shape.height())
        + QLatin1Char('|') + QString::number(cornerRadius) + QLatin1Char('|') + QString::number(look.radius)
        + QLatin1Char('|') + QString::number(look.offset.x()) + QLatin1Char(',') + QString::number(look.offset.y())
        + QLatin1Char('|') + QString::number(look.color.rgb(), 16) + QLatin1Char('|') + QString::number(margin)
        + QLatin1Char('|') + QString::number(dpr);
    if (const QImage* hit = shadowCache().object(key))
        return *hit;
    auto* image = new QImage(renderShadow(shape, cornerRadius, look, margin, dpr));
    const QImage copy = *image;
    shadowCache().insert(key, image, std::max<qsizetype>(1, qsizetype(image->width()) * image->height()));
    return copy;
}

// Draws the shadow of a shape occupying `shapeRect`, at the look's own opacity times `opacity`.
void drawShadow(QPainter& painter, const QRectF& shapeRect, qreal cornerRadius, const GlassShadowLook& look, qreal opacity,
    qreal dpr)
{
    const qreal alpha = look.color.alphaF() * opacity;
    if (alpha <= 0.0 || shapeRect.isEmpty())
        return;
    const int margin = marginFor(look);
    const int inset = ninePatchInset(cornerRadius, look);
    const QSize shape(int(std::ceil(shapeRect.width())), int(std::ceil(shapeRect.height())));
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    if (shape.width() >= 2 * inset + 1 && shape.height() >= 2 * inset + 1) {
        // Nine-patch: corners as they are, edges stretched from the tile's middle row or column.
        // The middle patch lies under the shape, where the shadow is cut out: it is not drawn.
        const QImage tile = cachedShadow(QSize(2 * inset + 1, 2 * inset + 1), cornerRadius, look, margin, dpr);
        const QRectF target = QRectF(shapeRect.toAlignedRect()).adjusted(-margin, -margin, margin, margin);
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
// Shadows
// =============================================================================================

class GlassShadow::Surface : public QWidget {
public:
    Surface(GlassShadow* owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("GlassShadowSurface"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QWidget* target = m_owner->m_target;
        if (!target)
            return;
        const int m = m_owner->margin();
        const QRectF shape(m, m, target->width(), target->height());
        // The shadow is cut out under the shape: a repaint that lies there
        // (a list redrawn inside a panel) has nothing to draw.
        if (m_owner->m_scale == 1.0 && underShape(event->region(), shape, m_owner->m_cornerRadius))
            return;
        QPainter painter(this);
        if (m_owner->m_scale != 1.0) {
            painter.translate(shape.center());
            painter.scale(m_owner->m_scale, m_owner->m_scale);
            painter.translate(-shape.center());
        }
        const qreal dpr = devicePixelRatioF();
        const qreal p = m_owner->m_progress;
        drawShadow(painter, shape, m_owner->m_cornerRadius, m_owner->m_from, 1.0 - p, dpr);
        drawShadow(painter, shape, m_owner->m_cornerRadius, m_owner->m_to, p, dpr);
    }

private:
    // Whether every rectangle of `region` lies inside the shape, away from its
    // rounded corners (and a pixel from its antialiased edge).
    static bool underShape(const QRegion& region, const QRectF& shape, qreal cornerRadius)
    {
        const qreal r = std::ceil(cornerRadius) + 1;
        const QRectF wide = shape.adjusted(1, r, -1, -r);
        const QRectF tall = shape.adjusted(r, 1, -r, -1);
        return std::all_of(region.begin(), region.end(),
                           [&](const QRect& rect) { return wide.contains(QRectF(rect)) || tall.contains(QRectF(rect)); });
    }

    GlassShadow* m_owner;
};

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
    m_surface->setGeometry(m_target->geometry().adjusted(-m, -m, m, m));
}

void GlassShadow::syncVisibility()
{
    if (!m_surface || !m_target)
        return;
    const bool wanted = m_target->isVisibleTo(m_target->parentWidget()) && (isVisibleLook(m_from) || isVisibleLook(m_to));
    if (wanted != m_surface->isVisibleTo(m_surface->parentWidget())) {
        m_surface->setVisible(wanted);
        if (wanted)
            restack();
    }
}

void GlassShadow::restack()
{
    if (m_surface && m_target && m_surface->parentWidget() == m_target->parentWidget())
        m_surface->stackUnder(m_target);
}


} // namespace vermix
