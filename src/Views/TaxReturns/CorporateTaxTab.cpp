/*
 * Shows the corporate-tax return of one fiscal year and passes what the user does to the view
 * model. The constructor builds the widgets and wires their signals once; refresh() then copies
 * the view model's state into them and may run again at any time. Input goes out through
 * activated, textEdited and clicked, which do not fire when code fills the widgets, so a refresh
 * does not feed back into the view model. The view model is held by a QPointer and tested before
 * use, since it may be gone before the tab.
 */
#include "Views/TaxReturns/CorporateTaxTab.hpp"

#include "Views/TaxReturns/TaxFormWidgets.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QVBoxLayout>

namespace vermix {

using namespace taxui;

// A missing and an empty name are treated alike. Dates "A" and "B" then read "A → B", and a
// missing date leaves its side blank.
QString fiscalYearEntryText(const FiscalYearFullDto& year)
{
    if (year.name && !year.name->empty())
        return QString::fromStdString(*year.name);
    return QString::fromStdString(year.startDate.value_or("")) + QStringLiteral(" → ")
        + QString::fromStdString(year.endDate.value_or(""));
}

CorporateTaxTab::CorporateTaxTab(TaxReturnsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("corporateTax"))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    outer->addWidget(glassPanel(content, 18, 0));

    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(plainLabel(QStringLiteral("Exercice"), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.5)));
    m_years = new QComboBox;
    m_years->setAccessibleName(QStringLiteral("Exercice"));
    m_years->setMaximumWidth(320);
    m_years->setMinimumWidth(200);
    yearRow->addWidget(m_years);
    yearRow->addStretch(1);
    column->addLayout(yearRow);
    // Each entry carries its year's id as data, and that id, not the position, is passed on.
    // m_filling keeps refresh() from being taken for a choice while it rewrites the list.
    connect(m_years, &QComboBox::activated, this, [this](int index) {
        if (m_vm && !m_filling && index >= 0)
            m_vm->chooseFiscalYear(m_years->itemData(index).toLongLong());
    });

    m_busyRow = makeActivityRow(QMargins(0, 30, 0, 30));
    column->addWidget(m_busyRow);
    m_hint = plainLabel(QStringLiteral("Sélectionnez un exercice comptable."), theme::font(TextStyle::Caption), theme::black(0.4));
    column->addWidget(m_hint);

    // All that needs an estimate sits in this one widget, so refresh() shows or hides it with one
    // call.
    m_estimate = new QWidget;
    auto* est = new QVBoxLayout(m_estimate);
    est->setContentsMargins(0, 0, 0, 0);
    est->setSpacing(18);
    column->addWidget(m_estimate);
    auto* badgeRow = new QHBoxLayout;
    m_badge = new Pill;
    badgeRow->addWidget(m_badge);
    badgeRow->addStretch(1);
    est->addLayout(badgeRow);
    std::vector<QWidget*> tiles;
    // The order matters: refresh() fills the tiles by index, from 0 for revenue to 3 for the
    // estimated tax.
    for (const QString& label : {QStringLiteral("Chiffre d'affaires"), QStringLiteral("Dépenses (dotations comprises)"),
                                 QStringLiteral("Résultat"), QStringLiteral("IS estimé (barème PME 15%/25%)")}) {
        auto* tile = new KpiTile(label);
        m_tiles.push_back(tile);
        tiles.push_back(tile);
    }
    est->addLayout(formGrid(tiles));

    auto* retained = new QVBoxLayout;
    retained->setSpacing(10);
    retained->addWidget(declarationSectionTitle(
        QStringLiteral("Montant retenu (souvent arrêté par l'expert-comptable / liasse fiscale)")));
    auto* fields = new QHBoxLayout;
    m_amount = makePlainLineEdit(QStringLiteral("Montant IS (€)"));
    m_amount->setAccessibleName(QStringLiteral("Montant IS (€)"));
    GlassField* amountFrame = glassFieldStyle(m_amount, false);
    amountFrame->setMaximumWidth(200);
    m_notes = makePlainLineEdit(QStringLiteral("Notes"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    fields->addWidget(amountFrame);
    fields->addWidget(glassFieldStyle(m_notes, false), 1);
    retained->addLayout(fields);
    est->addLayout(retained);
    // Unlike textChanged, textEdited stays quiet on setText(), so text written by refresh() is not
    // sent back as typing.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString& t) { if (m_vm) m_vm->setValidatedAmountText(t); });
    connect(m_notes, &QLineEdit::textEdited, this, [this](const QString& t) { if (m_vm) m_vm->setIsNotes(t); });

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_save = new BusyButton(QStringLiteral("Enregistrer"), theme::black(0.55), QString(), 90);
    m_validate = new BusyButton(QStringLiteral("Valider la déclaration"), Qt::white, QStringLiteral("checkmark.seal"), 140, true);
    m_unvalidate = plainButton(QStringLiteral("Annuler la validation"), red(0.7), QStringLiteral("arrow.uturn.backward"));
    actions->addWidget(m_save);
    actions->addWidget(m_validate);
    actions->addWidget(m_unvalidate);
    actions->addStretch(1);
    est->addLayout(actions);
    connect(m_save, &QPushButton::clicked, this, [this] { if (m_vm) m_vm->saveIsDeclaration(); });
    connect(m_validate, &QPushButton::clicked, this, [this] { if (m_vm) m_vm->validateIsDeclaration(); });
    connect(m_unvalidate, &QPushButton::clicked, this, [this] { if (m_vm) m_vm->unvalidateIsDeclaration(); });
    // This is the one key registered and no lookup is set, so a request naming another field moves
    // no focus.
    m_focus.add({{QStringLiteral("validatedAmount"), m_amount}});
    refresh();
}

// Works in three steps: the year picker, then which block is visible, then the estimate's own
// widgets. The last step is skipped while loading or without an estimate; a focus request made
// meanwhile stays unread and is served by a later refresh.
void CorporateTaxTab::refresh()
{
    if (!m_vm)
        return;
    m_filling = true;
    const auto& years = m_vm->fiscalYears();
    // Ids and texts are compared in order, so a renamed or moved year rebuilds the list, while an
    // unchanged one is left as it is.
    bool sameList = m_years->count() == int(years.size());
    for (int i = 0; sameList && i < m_years->count(); ++i)
        sameList = m_years->itemData(i).toLongLong() == years[std::size_t(i)].id
            && m_years->itemText(i) == fiscalYearEntryText(years[std::size_t(i)]);
    if (!sameList) {
        m_years->clear();
        for (const auto& y : years)
            m_years->addItem(fiscalYearEntryText(y), QVariant::fromValue<qlonglong>(y.id));
    }
    // findData() answers -1 for an id that is not in the list, the same as for no selection, and
    // index -1 leaves the picker without a current entry.
    const int selected = m_vm->selectedFiscalYearId() ? m_years->findData(QVariant::fromValue<qlonglong>(*m_vm->selectedFiscalYearId())) : -1;
    m_years->setCurrentIndex(selected);
    m_filling = false;
    // Validating and cancelling the validation give way to each other in the same row.
    const QString year = m_vm->selectedFiscalYearId() ? QString::number(*m_vm->selectedFiscalYearId()) : QString();
    doubleclicks::changesItsSpot(*m_validate, QStringLiteral("valider l'is ") + year);
    doubleclicks::changesItsSpot(*m_unvalidate, QStringLiteral("annuler la validation de l'is ") + year);

    const bool loading = m_vm->isLoadingIs();
    const auto& estimate = m_vm->isEstimate();
    // Exactly one of the three is visible: loading wins over an estimate still held, and the hint
    // shows when there is neither.
    m_busyRow->setVisible(loading);
    m_hint->setVisible(!loading && !estimate);
    m_estimate->setVisible(!loading && estimate.has_value());
    if (loading || !estimate)
        return;
    const bool validated = estimate->status == "validated";
    if (validated)
        m_badge->set(QStringLiteral("Validée et comptabilisée"), QStringLiteral("checkmark.seal.fill"), green(), green(0.12));
    else
        m_badge->set(QStringLiteral("Estimation, pas encore validée"), QStringLiteral("pencil.circle"), orange(), orange(0.12));
    m_tiles[0]->set(estimate->revenue, Qt::black);
    m_tiles[1]->set(estimate->expenses, Qt::black);
    // A result of exactly 0 counts as green.
    m_tiles[2]->set(estimate->result, estimate->result >= 0 ? green() : red());
    m_tiles[3]->set(estimate->estimatedAmount, theme::accent());
    // Written only when different, because setText() moves the cursor to the end. Typed text has
    // already gone to the view model, so a refresh in mid-typing normally finds both equal.
    if (m_amount->text() != m_vm->validatedAmountText())
        m_amount->setText(m_vm->validatedAmountText());
    if (m_notes->text() != m_vm->isNotes())
        m_notes->setText(m_vm->isNotes());
    // The amount follows the estimate's status, like the notes.
    m_amount->setEnabled(!validated);
    m_notes->setEnabled(!validated);
    m_save->setVisible(!validated);
    m_validate->setVisible(!validated);
    m_unvalidate->setVisible(validated);
    m_save->setBusy(m_vm->isSavingIs());
    m_validate->setBusy(m_vm->isValidatingIs());
    // Comes last: a field takes the keyboard only when shown and enabled, which the lines above
    // have just settled.
    m_focus.follow();
}

} // namespace vermix
