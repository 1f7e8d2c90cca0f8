/*
 * Keeps the sidebar selection and the header and footer texts of the window, and announces changes
 * through one parameterless signal, so listeners read the getters again. The selection starts on
 * the table's first entry. The user's texts come straight from an object passed in, while the
 * company name arrives later from a request that may outlive the view model.
 */
#include "ViewModels/ShellViewModel.hpp"

#include "Models/AdminModels.hpp"
#include "Services/APIService.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <QPointer>

#include <exception>

namespace vermix {

const std::vector<NavItem>& ShellViewModel::navigationTable()
{
    // Built on the first call and kept until the program ends, so returned references stay valid.
    // The constructor takes front(), so the table must never be empty.
    static const std::vector<NavItem> table {
        {"dashboard", "Dashboard", "square.grid.2x2"},
        {"launch", "Lancement", "rocket"},
        {"treasury", "Trésorerie", "banknote"},
        {"accounting", "Comptabilité", "book.closed"},
        {"fixed-assets", "Immobilisations", "building.columns"},
        {"billing", "Facturation", "doc.text"},
        {"purchases", "Achats", "cart"},
        {"expenses", "Notes de frais", "eurosign.circle"},
        {"hr", "Ressources humaines", "person.2"},
        {"security", "Sécurité", "checkmark.shield"},
        {"reporting", "Reporting", "chart.bar"},
        {"edi", "Déclarations", "doc.badge.gearshape"},
        {"simulator", "Simulateur", "wand.and.stars"},
        {"company", "Mon entreprise", "building.2"},
        {"users", "Équipe", "person.3"},
        {"settings", "Paramètres", "gearshape"},
        {"changelog", "Mises à jour", "clock.arrow.circlepath"},
    };
    return table;
}

ShellViewModel::ShellViewModel(QObject* parent)
    : QObject(parent)
    , m_selection(navigationTable().front())
{
}

void ShellViewModel::setSelection(std::optional<NavItem> item)
{
    // Setting the current entry again emits nothing, so a listener that writes the same selection
    // back cannot loop.
    if (item == m_selection)
        return;
    m_selection = std::move(item);
    emit changed();
}

QString ShellViewModel::initialsFor(const QString& firstName)
{
    const QString initial = firstGrapheme(visibleText(firstName));
    return initial.isEmpty() ? QStringLiteral("?") : initial.toUpper();
}

void ShellViewModel::configure(const std::optional<UserInfo>& user)
{
    if (!user)
        return;
    const QString first = qstr(user->firstName);
    const QString last = qstr(user->lastName);
    // Trimming drops the joining space when one name is empty: "" and "Durand" give "Durand".
    m_userName = trimSpacesAndTabs(first + QLatin1Char(' ') + last);
    m_userEmail = qstr(user->email);
    m_userInitials = initialsFor(first);
    emit changed();
}

QCoro::Task<> ShellViewModel::loadCompanyName(ApiService& api)
{
    // The object may be destroyed while the request is pending, so no member may be touched after
    // co_await before this pointer is checked.
    QPointer<ShellViewModel> self(this);
    auto company = co_await attempt(api.get<CompanyDto>(QStringLiteral("/api/v1/company")));
    // On a failure the header keeps what it shows; a 401 that could not be
    // cured has already been handled by the session-expired handler.
    if (!self || !company.ok())
        co_return;
    // A successful answer without a name clears the text, unlike a failure.
    m_companyName = company.value->name ? qstr(*company.value->name) : QString();
    emit changed();
}

} // namespace vermix
