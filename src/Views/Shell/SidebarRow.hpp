#pragma once

// One navigation row of the shell's sidebar: icon tile, label, and the
// selection (animated) or hover background.

#include "Models/CoreModels.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QAbstractButton>

class QVariantAnimation;

namespace vermix {

// One navigation row: icon tile, label, and the selection or hover background.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(NavItem item, QWidget* parent = nullptr);

    const NavItem& item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animated = true);
    bool isHovering() const { return m_hovering; }

    // 0 with no selection background, 1 with the full one.
    qreal selectionProgress() const { return m_progress; }

    QSize sizeHint() const override;

    static constexpr int kSelectionAnimationMs = 320;
    // The sidebar's width, which the rows fill.
    static constexpr int kSidebarWidth = 240;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Entrée opens the row's module, as Espace and a click do; the arrows move to the row above or below.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setProgress(qreal progress);

    NavItem m_item;
    bool m_selected = false;
    bool m_hovering = false;
    qreal m_progress = 0;
    QVariantAnimation* m_animation = nullptr;
    GlassShadow* m_shadow = nullptr;
    PaintCache m_paintCache;
};

} // namespace vermix
