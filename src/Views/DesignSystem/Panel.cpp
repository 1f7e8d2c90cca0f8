/*
 * Paints translucent rounded surfaces and builds the widgets that wear them. A panel's look comes
 * from its GlassPanelModifier: the layout takes the padding, the shadow the radius, and painting
 * asks surfaceLook() for the rest. Panels and filled boxes paint through a PaintCache with a
 * constant state of 0, so a change of look has to clear the cache as well as ask for a repaint.
 * The functions at the end assemble panels and scroll areas from these parts.
 */
#include "Views/DesignSystem/Panel.hpp"

#include "Views/DesignSystem/DrawingSupport.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vermix {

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
        const qreal half = look.borderWidth / 2.0;
        QLinearGradient gradient(0.0, 0.0, 1.0, 1.0);
        // Object mode maps 0 to 1 onto the bounds of the shape, so the gradient runs corner to
        // corner at any size.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0.0, look.borderFrom);
        gradient.setColorAt(1.0, look.borderTo);
        QPen pen(QBrush(gradient), look.borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path moves in by half the width to keep the stroke
        // inside the shape: a border of 1 on radius 20 follows radius 19.5. The floor at 0 covers
        // a radius smaller than half the border.
        painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, look.cornerRadius - half)));
    }
    painter.restore();
}

QPixmap renderGlassSurface(const QSize& size, qreal devicePixelRatio, const GlassSurfaceLook& look)
{
    if (size.isEmpty())
        return {};
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded up so that the image covers the whole size: 101 by 51 at 1.5 gives 152 by 77.
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is moved from.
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
    // Only the radius goes to the shadow, since shadowLook() is the same for every modifier.
    m_shadow->setCornerRadius(modifier.cornerRadius);
    m_surface.clear();
    update();
}

void GlassPanel::setContent(QWidget* content)
{
    // Setting the same widget again must stop here, or it would be deleted and then added. Null
    // just empties the panel.
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void GlassPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_surface.paint(*this, painter, 0, [this](QPainter& p) {
        paintGlassSurface(p, QRectF(rect()), m_modifier.surfaceLook());
    });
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
    // Fill and radius are fixed at construction, so nothing here has to clear the cache.
    m_paintCache.paint(*this, painter, 0, [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), m_radius), m_fill);
    });
}

void setUpClearScrollArea(QScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No style sheet: it would run every widget of the screen through Qt's
    // style-sheet style, a good part of the time a module takes to open.
    area->viewport()->setAutoFillBackground(false);
    styleSlimScrollBars(area);
}


QWidget* hideableGlassPanel(QWidget* content, qreal radius, qreal padding, GlassPanel** panel)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel is made without a parent and the layout gives it the holder, which itself has
    // none: the caller must place or delete it.
    GlassPanel* glass = glassPanel(content, radius, padding);
    layout->addWidget(glass);
    if (panel)
        *panel = glass;
    return holder;
}

} // namespace vermix
