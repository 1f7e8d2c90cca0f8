#pragma once

// Soft drop shadows of rounded-rectangle widgets, painted by a transparent
// sibling below the target (never a QGraphicsEffect, which would re-render on
// every backdrop frame).

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace vermix {

struct GlassShadowLook {
    QColor color = Qt::transparent;
    qreal radius = 0; // blur radius
    QPointF offset;
};

// Casts a soft shadow of a rounded-rectangle widget. The shadow is painted by a transparent
// sibling kept directly below the target and following its geometry, visibility and parent; it
// is drawn only outside the target's shape, so translucent surfaces are not darkened. Owned by
// the target (a child object of it).
class GlassShadow : public QObject {
    Q_OBJECT

public:
    GlassShadow(QWidget* target, qreal cornerRadius, const GlassShadowLook& look = {});
    ~GlassShadow() override;

    void setLook(const GlassShadowLook& look);

    // Cross-fades between two looks; `progress` 0 shows `from`, 1 shows `to`.
    void setLooks(const GlassShadowLook& from, const GlassShadowLook& to, qreal progress);

    // Scales the shadow about the target's centre, as a pressed button scales.
    void setScale(qreal scale);

    void setCornerRadius(qreal radius);

    // The sibling widget that paints the shadow; null while the target has no parent.
    QWidget* surface() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Surface;
    friend class Surface;

    void attach();
    void syncGeometry();
    void syncVisibility();
    void restack();
    int margin() const;

    QPointer<QWidget> m_target;
    QPointer<Surface> m_surface;
    qreal m_cornerRadius = 0;
    GlassShadowLook m_from;
    GlassShadowLook m_to;
    qreal m_progress = 0;
    qreal m_scale = 1;
};

} // namespace vermix
