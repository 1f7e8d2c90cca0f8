#pragma once

// The team screen's view model: the company's members and the signed-in
// user's role, searched and sorted for display, the new-member form and the
// removal of a member.
//
// The load is latest-wins. Creation and removal go through runWrite(): a
// creation started again while one is being sent is ignored, and so is a
// second removal of the same member. Refused forms and failed writes report
// with toasts (a refused form also asks for the keyboard in the field at
// fault: form "newMember", a NewMemberField's fieldKey()); a failed load with
// the banner text. The new member's password
// lives only in the form and the request.

// The base class's inline api() needs the whole client type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"
#include "ViewModels/Users/MemberRoles.hpp"
#include "ViewModels/Users/UserItem.hpp"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vermix {

class UsersViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    // The fields of the new-member form.
    enum class NewMemberField { firstName, lastName, email, password, jobTitle, department };

    UsersViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~UsersViewModel() override;

    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QString& currentUserRole() const { return m_currentUserRole; }
    bool canManage() const;
    const std::vector<UserItem>& users() const { return m_users; }
    const std::vector<UserItem>& filteredUsers() const { return m_filteredUsers; }
    // Moves each time filteredUsers is published.
    std::uint64_t filteredRevision() const { return m_filteredRevision; }

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const QString& sortMode() const { return m_sortMode; }
    void setSortMode(const QString& mode);

    bool isAddPanelOpen() const { return m_isAddPanelOpen; }
    bool isCreating() const;
    const QString& newField(NewMemberField field) const;
    void setNewField(NewMemberField field, const QString& text);
    const QString& newRole() const { return m_newRole; }
    void setNewRole(const QString& role);

    QCoro::Task<> load();
    void toggleAddPanel();
    void resetNewForm();
    QCoro::Task<> createMember();
    QCoro::Task<> removeUser(UserItem user);
    bool isRemoving(std::int64_t userId) const;

private:
    void refreshFilter();
    QString& fieldRef(NewMemberField field);

    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    QString m_currentUserRole = QString::fromLatin1(kViewerRole);
    std::vector<UserItem> m_users;
    std::vector<UserItem> m_filteredUsers;
    std::uint64_t m_filteredRevision = 0;
    QString m_searchText;
    QString m_sortMode = QStringLiteral("role");
    bool m_isAddPanelOpen = false;
    QString m_newFirstName;
    QString m_newLastName;
    QString m_newEmail;
    QString m_newPassword;
    QString m_newRole = QString::fromLatin1(kNewMemberRole);
    QString m_newJobTitle;
    QString m_newDepartment;
};

} // namespace vermix
