/*
 * Builds the card that starts an import of opening balances and reports the last one. The button
 * hands the work to the view model; refresh() then reads back the result and whether an import is
 * running, and has to be called when either changes. The two text getters answer from the widgets,
 * so they tell what the card shows and not what the view model holds.
 */
#include "Views/Accounting/OpeningBalanceSection.hpp"

#include "Views/Accounting/AccountingStyle.hpp"

#include "Models/NumberText.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace vermix {

using namespace accountingui;

OpeningBalanceSection::OpeningBalanceSection(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(theme::makeLabel(QStringLiteral("Reprise de balance"), styleFont(TextStyle::Headline, QFont::Bold),
                                       theme::black(0.85)));
    auto* explanation = theme::makeLabel(
        QStringLiteral("Importez la balance de l'exercice précédent (fichier FEC ou export CSV avec colonnes "
                       "CompteNum/CompteLib/Debit/Credit) pour reprendre tous les soldes — y compris les comptes clients "
                       "et fournisseurs — sur l'exercice ouvert."),
        styleFont(TextStyle::Caption), theme::black(0.5));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    // The result and the gap share this row, so hiding it takes both away at once.
    m_resultRow = new QWidget;
    auto* result = new QHBoxLayout(m_resultRow);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(4);
    result->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), green(), 12));
    m_result = theme::makeLabel(QString(), styleFont(TextStyle::Caption), green());
    result->addWidget(m_result);
    result->addStretch(1);
    m_difference = theme::makeLabel(QString(), styleFont(TextStyle::Caption), orange());
    result->addWidget(m_difference);
    column->addWidget(m_resultRow);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_import = new GlassPrimaryButton(QStringLiteral("Importer un fichier de balance"));
    m_import->setIcon(icon(QStringLiteral("square.and.arrow.down"), Qt::white, 14));
    m_import->setIconSize(QSize(14, 14));
    actions->addWidget(m_import);
    column->addLayout(actions);
    outer->addWidget(glassPanel(inner, 16, 16.0));

    connect(m_import, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->pickAndImportOpeningBalance();
    });
    refresh();
}

// The label keeps its old text while the row is hidden, so the row's flag decides whether that
// text counts.
QString OpeningBalanceSection::resultText() const
{
    return m_resultRow->isHidden() ? QString() : m_result->text();
}

QString OpeningBalanceSection::differenceText() const
{
    // Both flags are needed: hiding the row doesn't set the label's own hidden flag, and the label
    // can be hidden in a row that is shown.
    return m_resultRow->isHidden() || m_difference->isHidden() ? QString() : m_difference->text();
}

void OpeningBalanceSection::refresh()
{
    if (!m_vm)
        return;
    const auto& last = m_vm->lastImportResult();
    m_resultRow->setVisible(last.has_value());
    if (last) {
        // A count or entry number that the result lacks is shown as 0.
        m_result->setText(qstr(numtext::integer(last->importedAccounts.value_or(0)))
                          + QStringLiteral(" compte(s) importé(s) — écriture #") + qstr(numtext::integer(last->entryNo.value_or(0))));
        // The gap counts in either direction, from one cent up: -12.50 is shown, a rounding
        // remainder of 0.004 is not. Testing for a value first keeps the dereference from running
        // on an empty one.
        const bool showGap = last->difference && std::fabs(*last->difference) >= 0.01;
        m_difference->setVisible(showGap);
        if (showGap)
            m_difference->setText(QStringLiteral("Écart : ") + accountingAmount(*last->difference));
    }
    const bool importing = m_vm->isImportingBalance();
    // Disabled during an import, so a second one can't be started from here. Text and icon are
    // both removed to make room for the progress indicator, and both are put back afterwards.
    m_import->setEnabled(!importing);
    m_import->setProgressVisible(importing);
    m_import->setText(importing ? QString() : QStringLiteral("Importer un fichier de balance"));
    m_import->setIcon(importing ? QIcon() : icon(QStringLiteral("square.and.arrow.down"), Qt::white, 14));
}

} // namespace vermix
