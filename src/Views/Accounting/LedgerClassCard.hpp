#pragma once

// One chart class of the ledger as a collapsible card, its accounts inside;
// in class 4 the accounts are grouped in framed families (suppliers,
// customers, partners, other third parties).

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QVBoxLayout;

namespace vermix {

class LedgerAccountCard;
class LedgerHeaderButton;
class LedgerTab;

// The frame of a class-4 family: label, account count, totals, its accounts.
class LedgerFamilySection : public QWidget {
    Q_OBJECT

public:
    LedgerFamilySection(const QString& label, const LedgerFamilyGroup& family, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_content; }
    QString headerTotals() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_content = nullptr;
    QString m_totals;
};

class LedgerClassCard : public QWidget {
    Q_OBJECT

public:
    // Symbol of each class; other classes draw "circle".
    static const std::map<std::int64_t, QString>& classIcons();
    static QString iconFor(std::int64_t classCode);
    // "1 compte", "3 comptes".
    static QString accountCountText(std::size_t count);

    LedgerClassCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerClassGroup& group, QWidget* parent = nullptr);

    void refresh();
    std::int64_t classCode() const { return m_classCode; }
    bool isOpen() const;
    // Whether the body is opening or closing (its 0.2 s animation runs).
    bool isRevealing() const;
    LedgerHeaderButton* headerButton() const { return m_header; }
    std::vector<LedgerFamilySection*> familySections() const { return m_sections; }
    std::vector<LedgerAccountCard*> accountCards() const { return m_accounts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBody();

    QPointer<AccountingViewModel> m_vm;
    LedgerTab& m_tab;
    std::int64_t m_classCode = 0;
    LedgerClassGroup m_group;
    LedgerHeaderButton* m_header = nullptr;
    QWidget* m_body = nullptr;
    bool m_shownOpen = false;
    bool m_shownOnce = false;
    std::vector<LedgerFamilySection*> m_sections;
    std::vector<LedgerAccountCard*> m_accounts;
};

} // namespace vermix
