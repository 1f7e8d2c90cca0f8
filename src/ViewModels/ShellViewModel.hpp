#pragma once

// State of the signed-in window: the fixed sidebar table, the selected entry,
// and the header and footer texts (the user's name, e-mail and initials, the
// company's name). One instance lives with each shell screen, so a new sign-in
// starts again from the values below.

#include "Models/CoreModels.hpp"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace vermix {

class ApiService;

class ShellViewModel : public QObject {
    Q_OBJECT
public:
    explicit ShellViewModel(QObject* parent = nullptr);

    // The seventeen sidebar entries, in display order.
    static const std::vector<NavItem>& navigationTable();

    const std::vector<NavItem>& navItems() const { return navigationTable(); }
    const std::optional<NavItem>& selection() const { return m_selection; }
    const QString& userName() const { return m_userName; }
    const QString& userEmail() const { return m_userEmail; }
    const QString& userInitials() const { return m_userInitials; }
    const QString& companyName() const { return m_companyName; }

    void setSelection(std::optional<NavItem> item);

    // Fills the footer from the signed-in user; without a user nothing changes.
    void configure(const std::optional<UserInfo>& user);

    // Reads the company's name; any failure keeps the name shown so far.
    QCoro::Task<> loadCompanyName(ApiService& api);

    // The first character (grapheme) of the first name in upper case, "?" when empty.
    static QString initialsFor(const QString& firstName);

signals:
    void changed();

private:
    std::optional<NavItem> m_selection;
    QString m_userName;
    QString m_userEmail;
    QString m_userInitials = QStringLiteral("?");
    QString m_companyName;
};

} // namespace vermix
