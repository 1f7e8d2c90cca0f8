#pragma once

// The signed-in window: the animated backdrop, a frosted sidebar (company
// header, the seventeen navigation rows, the user's footer with the sign-out
// button) and the glass detail panel showing the selected module's entry
// view. Toasts are drawn by the root view, over whichever screen is shown.
//
// The detail panel builds the screen of the selected id from one table (in
// ShellView.cpp; a module adds one line there). Module screens are hosted by a
// ScreenHost; leaving a module deletes its host, view and view model, so coming
// back shows a fresh screen that loads again.

#include "Models/CoreModels.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/ElidedLabel.hpp"
#include "Views/Shell/SidebarRow.hpp"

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

// The entry view shown for a navigation id. An unknown id, or none, gives the
// dashboard; a module whose screens are not in this build gives an empty panel
// with the entry's label.
QWidget* makeEntryView(const QString& id, AppState& state, QWidget* parent);

// Whether this build has the screens of a navigation id.
bool isEntryViewBuilt(const QString& id);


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
