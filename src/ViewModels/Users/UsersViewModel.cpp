/*
 * Drives the team screen: loads the members, filters and sorts them, holds the new-member form,
 * and sends creations and removals. m_filteredUsers is derived from m_users, the search text and
 * the sort mode, so refreshFilter() must follow a change to one of these, before notify(). Writes
 * go through runWrite under a text key, and isCreating() and isRemoving() look up the same keys. A
 * creation ends with a new load(), while a removal edits the local list.
 */
#include "ViewModels/Users/UsersViewModel.hpp"

#include "Models/NumberText.hpp"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace vermix {

namespace {

const QString kUsersPath = QStringLiteral("/api/v1/users");
const QString kCreateWrite = QStringLiteral("member:create");

// The id is part of the key, so removing member 7 does not make isRemoving(8) true. runWrite and
// isRemoving() must both build the key here.
QString removeWrite(std::int64_t id)
{
    return QStringLiteral("member:remove:") + qstr(numtext::integer(id));
}

// An empty optional box becomes an absent value in the request body, not an empty string.
std::optional<std::string> unlessEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return stdstr(text);
}

// User-perceived characters, as the password rule counts them.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary() gives -1 past the end, so empty text counts 0. An "e" followed by a
    // combining accent counts 1.
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

UsersViewModel::UsersViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

UsersViewModel::~UsersViewModel() = default;

bool UsersViewModel::canManage() const
{
    return isManagingRole(m_currentUserRole);
}

bool UsersViewModel::isCreating() const
{
    return isWriting(kCreateWrite);
}

bool UsersViewModel::isRemoving(std::int64_t userId) const
{
    return isWriting(removeWrite(userId));
}

void UsersViewModel::setSearchText(const QString& text)
{
    m_searchText = text;
    refreshFilter();
    notify();
}

void UsersViewModel::setSortMode(const QString& mode)
{
    m_sortMode = mode;
    refreshFilter();
    notify();
}

QString& UsersViewModel::fieldRef(NewMemberField field)
{
    switch (field) {
    case NewMemberField::firstName: return m_newFirstName;
    case NewMemberField::lastName: return m_newLastName;
    case NewMemberField::email: return m_newEmail;
    case NewMemberField::password: return m_newPassword;
    case NewMemberField::jobTitle: return m_newJobTitle;
    case NewMemberField::department: return m_newDepartment;
    }
    // A value outside the cases still needs something to refer to, so it falls back to the first
    // name.
    return m_newFirstName;
}

const QString& UsersViewModel::newField(NewMemberField field) const
{
    // fieldRef() itself writes nothing and the result goes back const, so one switch serves
    // reading and writing.
    return const_cast<UsersViewModel*>(this)->fieldRef(field);
}

void UsersViewModel::setNewField(NewMemberField field, const QString& text)
{
    QString& target = fieldRef(field);
    // Unchanged text stops here, so a view echoing the value back causes no further notification.
    if (target == text)
        return;
    target = text;
    notify();
}

void UsersViewModel::setNewRole(const QString& role)
{
    if (m_newRole == role)
        return;
    m_newRole = role;
    notify();
}

void UsersViewModel::refreshFilter()
{
    m_filteredUsers = filterAndSortUsers(m_users, m_searchText, m_sortMode);
    // Goes up at each rebuild, even when the resulting list is the same.
    ++m_filteredRevision;
}

QCoro::Task<> UsersViewModel::load()
{
    // Turns null if the view model is destroyed while the request is awaited.
    QPointer<UsersViewModel> self(this);
    const LoadGuard::Token token = loads().begin();
    m_isBusy = true;
    m_errorMessage.reset();
    notify();
    Outcome<UsersListDto> result = co_await attempt(api().get<UsersListDto>(kUsersPath));
    // `self` is tested first because loads() belongs to the object. An outdated load leaves
    // without touching m_isBusy, which now belongs to the newer one.
    if (!self || !loads().isCurrent(token))
        co_return;
    if (result.ok()) {
        const UsersListDto& list = *result.value;
        // A reply without a role falls back to "viewer", which makes canManage() false.
        m_currentUserRole = list.currentUserRole ? qstr(*list.currentUserRole) : QString::fromLatin1(kViewerRole);
        m_users.clear();
        if (list.users)
            for (const UserItemDto& dto : *list.users)
                m_users.push_back(makeUserItem(dto, list.currentUserId));
        refreshFilter();
    } else {
        // The members and role of the last successful load stay in place beside the error.
        m_errorMessage = QStringLiteral("Impossible de charger les utilisateurs : ") + result.error;
    }
    m_isBusy = false;
    notify();
}

void UsersViewModel::toggleAddPanel()
{
    m_isAddPanelOpen = !m_isAddPanelOpen;
    // Closing discards what was typed, the password included.
    if (!m_isAddPanelOpen)
        resetNewForm();
    notify();
}

void UsersViewModel::resetNewForm()
{
    m_newFirstName.clear();
    m_newLastName.clear();
    m_newEmail.clear();
    m_newPassword.clear();
    m_newRole = QString::fromLatin1(kNewMemberRole);
    m_newJobTitle.clear();
    m_newDepartment.clear();
    notify();
}

QCoro::Task<> UsersViewModel::createMember()
{
    if (isCreating())
        co_return; // the one being sent is the creation
    QString refusal;
    // The checks run in form order and the first failure wins, so one field is marked at a time.
    // With both names blank, that is the first name.
    NewMemberField field = NewMemberField::firstName;
    if (trimSpacesAndTabs(m_newFirstName).isEmpty() || trimSpacesAndTabs(m_newLastName).isEmpty()) {
        refusal = QStringLiteral("Prénom et nom sont requis.");
        field = trimSpacesAndTabs(m_newFirstName).isEmpty() ? NewMemberField::firstName : NewMemberField::lastName;
    } else if (trimSpacesAndTabs(m_newEmail).isEmpty()) {
        refusal = QStringLiteral("L'email est requis.");
        field = NewMemberField::email;
    } else if (graphemeCount(m_newPassword) < 8) {
        refusal = QStringLiteral("Mot de passe trop court (min. 8 caractères).");
        field = NewMemberField::password;
    }
    if (!refusal.isEmpty()) {
        refuseField(QStringLiteral("newMember"), fieldKey(field), refusal);
        co_return;
    }

    NewUserBody body;
    body.firstName = stdstr(m_newFirstName);
    body.lastName = stdstr(m_newLastName);
    body.email = stdstr(m_newEmail);
    body.password = stdstr(m_newPassword);
    body.role = stdstr(m_newRole);
    body.jobTitle = unlessEmpty(m_newJobTitle);
    body.department = unlessEmpty(m_newDepartment);
    // Built now and captured by value, because onSuccess clears the form fields it is made from.
    const QString announced = m_newFirstName + QLatin1Char(' ') + m_newLastName + QStringLiteral(" ajouté(e) avec succès.");

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Erreur : ");
    steps.successMessage = [announced](const EmptyResponse&) { return announced; };
    steps.toastBeforeReload = true;
    steps.onSuccess = [this](const EmptyResponse&) {
        m_isAddPanelOpen = false;
        resetNewForm();
    };
    // EmptyResponse carries no member data, so the new row has to come from the server's list.
    steps.reload = [this] { return load(); };
    // The closure owns the body, so edits to the form during the request do not alter what is
    // sent.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, body = std::move(body)] {
        return api().post<EmptyResponse>(kUsersPath, body);
    };
    co_await runWrite<EmptyResponse>(kCreateWrite, std::move(request), std::move(steps));
}

// The member is taken by value: a reference into the lists could dangle once a reload or the erase
// below runs while this coroutine is suspended.
QCoro::Task<> UsersViewModel::removeUser(UserItem user)
{
    const std::int64_t id = user.id;
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Erreur : ");
    steps.onSuccess = [this, id](const EmptyResponse&) {
        // No reload step is set here, so the row is taken out locally, and refreshFilter() must
        // then drop it from the filtered copy.
        std::erase_if(m_users, [id](const UserItem& u) { return u.id == id; });
        refreshFilter();
    };
    const QString announced = user.fullName + QStringLiteral(" retiré(e) de l'équipe.");
    steps.successMessage = [announced](const EmptyResponse&) { return announced; };
    const QString path = kUsersPath + QLatin1Char('/') + ApiService::pathSegment(qstr(numtext::integer(id)));
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path] { return api().del<EmptyResponse>(path); };
    co_await runWrite<EmptyResponse>(removeWrite(id), std::move(request), std::move(steps));
}

} // namespace vermix
