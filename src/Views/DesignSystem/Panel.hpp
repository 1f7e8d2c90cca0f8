#pragma once

// Frosted glass surfaces: the material, the panel that holds a screen's content,
// cards and sections, the filled box of rows and badges, and the clear scroll area.

#include "Views/DesignSystem/Shadow.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace vermix {

// How a glass surface fills and strokes its rounded rectangle.
struct GlassSurfaceLook {
    qreal cornerRadius = 0;
    QColor fill;            // the frosted material plus any tint
    QColor borderFrom;      // border gradient, top-leading corner
    QColor borderTo;        // border gradient, bottom-trailing corner
    qreal borderWidth = 1;  // drawn inside the shape
};

// Fills and strokes one glass surface (no shadow).
void paintGlassSurface(QPainter& painter, const QRectF& rect, const GlassSurfaceLook& look);

// The surface drawn once into a pixmap of `size` at a device pixel ratio, ready to be blitted on
// every frame (filling a large antialiased shape each frame costs far more than a blit).
QPixmap renderGlassSurface(const QSize& size, qreal devicePixelRatio, const GlassSurfaceLook& look);

// The translucent light material that stands for the platform's ultra-thin blur material: the
// only thing behind a panel is the backdrop, already blurred, so a light veil reads as frosted.
QColor ultraThinMaterial();

// The frosted rounded panel that holds a screen's content, cards, toasts and sections.
struct GlassPanelModifier {
    qreal cornerRadius = 0;
    std::optional<qreal> padding; // absent counts as 0

    qreal resolvedPadding() const { return padding.value_or(0.0); }
    GlassSurfaceLook surfaceLook() const;
    static GlassShadowLook shadowLook();
};

// A widget drawn as a glass panel, its content laid out inside the padding.
class GlassPanel : public QWidget {
    Q_OBJECT

public:
    explicit GlassPanel(const GlassPanelModifier& modifier = {}, QWidget* parent = nullptr);

    const GlassPanelModifier& modifier() const { return m_modifier; }
    void setModifier(const GlassPanelModifier& modifier);

    // The layout inside the padding (no spacing); add the content here, or use setContent().
    QVBoxLayout* contentLayout() const { return m_layout; }

    // Makes `content` the panel's single child of the layout; the previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    GlassShadow* shadow() const { return m_shadow; }

    // The picture of the surface kept between paints, in device pixels: never more than the
    // window holds, however tall the panel.
    QSize cachedImageSize() const { return m_surface.imageSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassPanelModifier m_modifier;
    PaintCache m_surface; // the drawn surface (or the window-sized part shown of a tall panel)
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    GlassShadow* m_shadow = nullptr;
};

// Wraps `content` in a glass panel with the given corner radius and padding.
GlassPanel* glassPanel(QWidget* content, qreal cornerRadius, std::optional<qreal> padding = std::nullopt,
    QWidget* parent = nullptr);

// A rounded rectangle filled in one colour behind its content: rows, badges and cards inside panels.
class FilledBox : public QWidget {
    Q_OBJECT

public:
    FilledBox(const QColor& fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    PaintCache m_paintCache;
};

// Makes `area` a frameless, vertically scrolling area through which the glass behind it shows.
// QScrollArea::setWidget() makes its widget fill its background: the caller
// turns that off again after it.
void setUpClearScrollArea(QScrollArea* area);

// A glass panel inside a plain container: the panel's shadow is drawn by a
// sibling widget, so what is shown and hidden is the container, which takes
// the shadow along. `panel`, when given, receives the panel.
QWidget* hideableGlassPanel(QWidget* content, qreal radius, qreal padding, GlassPanel** panel = nullptr);

} // namespace vermix
