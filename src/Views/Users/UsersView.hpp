#pragma once

// The team screen ("Équipe"): the count of the members shown, "Ajouter un
// membre" for owners and administrators, the search field and the sort
// picker, the new-member panel when open, the progress row, the red banner,
// and the painted member list.

#include "Views/Support/CoalescedRefresh.hpp"

#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vermix {

class AddMemberPanel;
class GlassPrimaryButton;
class GlassRowList;
class UserListModel;
class UsersViewModel;

class UsersView : public QWidget {
    Q_OBJECT

public:
    explicit UsersView(UsersViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* countLabel() const { return m_count; }
    GlassPrimaryButton* addButton() const { return m_addButton; }
    QLineEdit* searchField() const { return m_search; }
    QComboBox* sortPicker() const { return m_sort; }
    AddMemberPanel* addPanel() const { return m_panel; }
    QWidget* progressRow() const { return m_progress; }
    QWidget* banner() const { return m_banner; }
    QLabel* bannerText() const { return m_bannerText; }
    GlassRowList* list() const { return m_list; }
    UserListModel* model() const { return m_model; }

private:
    void onRowButton(std::int64_t userId, const QString& id);

    UsersViewModel& m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QLabel* m_count = nullptr;
    GlassPrimaryButton* m_addButton = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_sort = nullptr;
    AddMemberPanel* m_panel = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    GlassRowList* m_list = nullptr;
    UserListModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
    bool m_shownCanManage = false;
};

} // namespace vermix
