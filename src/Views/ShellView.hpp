#pragma once

// The signed-in window: the animated backdrop, a frosted sidebar (company
// header, the seventeen navigation rows, the user's footer with the sign-out
// button), the glass detail panel showing the selected module's entry view,
// and the toast overlay above everything.
//
// The detail panel builds the entry view of the selected id through one small
// factory. Leaving a module deletes its entry view (and with it its view-model
// holder), so coming back shows a fresh screen that loads again.

#include "Models/CoreModels.hpp"
#include "Views/DesignSystem.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace vermix {

class AppState;
class AvatarBadge;
class ShellViewModel;
class ToastOverlay;

// The entry view shown for a navigation id. An unknown id, or none, gives the
// dashboard; a module whose screens are not in this build gives an empty panel
// with the entry's label.
QWidget* makeEntryView(const QString& id, AppState& state, QWidget* parent);

// Whether this build has the screens of a navigation id.
bool isEntryViewBuilt(const QString& id);

// A one-line label that cuts its text with an ellipsis at the end.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    QColor m_colour;
    PaintCache m_paintCache; // cleared when the text, colour or font change
};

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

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

class ShellView : public QWidget {
    Q_OBJECT
public:
    explicit ShellView(AppState& state, QWidget* parent = nullptr);
    ~ShellView() override;

    ShellViewModel& viewModel() const { return *m_vm; }

    // For tests and the tour.
    const std::vector<SidebarRow*>& rows() const { return m_rows; }
    SidebarRow* rowFor(const QString& id) const;
    QWidget* detailContent() const;
    QString headerText() const;
    QString footerName() const;
    QString footerEmail() const;
    QString footerInitials() const;
    QToolButton* signOutButton() const { return m_signOut; }
    ToastOverlay* toastOverlay() const { return m_toasts; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSidebar();
    void refresh();
    void showSelectedModule();

    AppState& m_state;
    ShellViewModel* m_vm = nullptr;
    GlassBackground* m_backdrop = nullptr;
    GlassPanel* m_detail = nullptr;
    ToastOverlay* m_toasts = nullptr;
    ElidedLabel* m_company = nullptr;
    AvatarBadge* m_avatar = nullptr;
    QLabel* m_userName = nullptr;
    ElidedLabel* m_userEmail = nullptr;
    QToolButton* m_signOut = nullptr;
    std::vector<SidebarRow*> m_rows;
    QString m_shownModule;
    bool m_hasShownModule = false;
};

} // namespace vermix
