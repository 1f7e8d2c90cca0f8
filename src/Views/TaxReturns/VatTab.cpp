/*
 * Assembles the VAT tab: a period navigator, a deadline banner, warnings, status pills, action
 * buttons and the form sections. The constructor builds every widget once; refresh() then copies
 * the view model's state into them and decides which are visible. Clicks go to the view model, and
 * actions that depend on the form first call finishEdits() so that pending typing reaches it. Two
 * free functions work out the banner and the warnings from plain data, apart from any widget.
 * While a period is loading, the form is hidden and left as it was.
 */
#include "Views/TaxReturns/VatTab.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/TaxReturns/VatArithmetic.hpp"
#include "Views/TaxReturns/VatCreditHistoryChart.hpp"
#include "Views/TaxReturns/VatFormSections.hpp"
#include "Views/TaxReturns/VatInstalmentsSection.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QVBoxLayout>

#include <functional>

namespace vermix {

using namespace taxui;

namespace {

QString amount(double v)
{
    return QString::fromStdString(numtext::twoDecimals(v));
}

// A row on a rounded tint: the icon, the text, a flexible space.
QWidget* tintedRow(QLabel** icon, QLabel** text, const QColor& fill, qreal radius, int padding)
{
    // The box is returned as a plain QWidget, but refresh() casts the banner back to TintBox to
    // change its tint, so the type made here matters. The icon and the text label come back
    // through the two pointers.
    auto* box = new TintBox(fill, radius);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(8);
    *icon = new QLabel;
    (*icon)->setFixedSize(14, 14);
    // Keeps the icon beside the first line when the text wraps over several.
    row->addWidget(*icon, 0, Qt::AlignTop);
    *text = plainLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.65));
    (*text)->setWordWrap(true);
    row->addWidget(*text, 1);
    return box;
}

} // namespace

// Works out the deadline notice, or nothing when there is no period, the period is validated or
// its deadline can't be used. Taking today as an argument makes the result depend on the inputs
// alone.
std::optional<DeadlineBanner> deadlineBanner(const std::optional<TvaPeriodDto>& period, const QDate& today)
{
    if (!period)
        return std::nullopt;
    const QString deadline = QString::fromStdString(period->deadline);
    const auto date = parseWireDate(deadline);
    // The deadline goes into the text as received, so beyond being readable as a date it must be
    // exactly ten characters long, the length of a YYYY-MM-DD date.
    if (!date || deadline.size() != 10 || period->status == "validated")
        return std::nullopt;
    const std::int64_t days = vat::deadlineDayCount(today, *date);
    DeadlineBanner banner;
    // Four days left is urgent and five is not. A passed deadline has a negative count, so it is
    // urgent as well. On the day itself the count is 0, which is urgent but still worded as 0 days
    // left.
    banner.urgent = days < 5;
    banner.text = days < 0 ? QStringLiteral("Date limite indicative dépassée : ") + deadline
                           : QStringLiteral("Date limite indicative : ") + deadline + QStringLiteral(" (dans ")
                                 + QString::fromStdString(numtext::integer(days)) + QStringLiteral(" jour(s))");
    return banner;
}

// Builds the warning sentences, revenue first and prior credit second. Whether a warning applies
// is read from the flags on the period, while the declared amounts quoted come from the boxes
// passed in. It returns two sentences at most, which is the number of warning rows the tab
// creates.
QStringList coherenceWarnings(const std::optional<TvaPeriodDto>& period, const TvaBoxesDto& boxes)
{
    QStringList out;
    if (!period)
        return out;
    // The two boxes are added in cents, so the sum shown carries no binary rounding: 0.10 and 0.20
    // become 10 and 20, then 30, shown as 0.30.
    if (period->revenueMismatch)
        out << QStringLiteral("Le CA déclaré (cases A1+A2 : ")
                + amount(vat::fromCents(vat::toCents(boxes.a1Ventes) + vat::toCents(boxes.a2AutresOperationsImposables)))
                + QStringLiteral(" €) diffère sensiblement du CA comptabilisé sur la période (")
                + amount(period->bookedRevenue) + QStringLiteral(" €). Vérifiez les cases A1/A2.");
    if (period->priorCreditMismatch)
        out << QStringLiteral("La case 22 (") + amount(boxes.line22CreditAnterieur)
                + QStringLiteral(" €) ne correspond pas au report réel de la déclaration précédente (")
                + amount(period->expectedPriorCredit) + QStringLiteral(" €).");
    return out;
}

// Builds the navigator outside m_body and everything else inside it, so that loading can hide the
// form while the period buttons stay in place. The handlers test m_vm because the tab may outlive
// the view model.
VatTab::VatTab(TaxReturnsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm, QStringLiteral("vat"))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    outer->addWidget(glassPanel(content, 18, 0));

    // Navigator.
    auto* nav = new QHBoxLayout;
    nav->setSpacing(14);
    m_previous = symbolButton(QStringLiteral("chevron.left"), theme::accent(), 14, QStringLiteral("Période précédente"));
    m_next = symbolButton(QStringLiteral("chevron.right"), theme::accent(), 14, QStringLiteral("Période suivante"));
    m_periodLabel = plainLabel(QStringLiteral("—"), theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.85));
    m_periodLabel->setAlignment(Qt::AlignCenter);
    m_periodLabel->setMinimumWidth(220);
    m_regime = plainLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.4));
    nav->addWidget(m_previous);
    nav->addWidget(m_periodLabel);
    nav->addWidget(m_next);
    nav->addStretch(1);
    nav->addWidget(m_regime);
    column->addLayout(nav);
    connect(m_previous, &QToolButton::clicked, this, [this] { if (m_vm) m_vm->goToPreviousPeriod(); });
    connect(m_next, &QToolButton::clicked, this, [this] { if (m_vm) m_vm->goToNextPeriod(); });

    m_busyRow = makeActivityRow(QMargins(0, 30, 0, 30));
    column->addWidget(m_busyRow);

    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(18);
    column->addWidget(m_body);

    m_banner = tintedRow(&m_bannerIcon, &m_bannerText, orange(0.08), 10, 10);
    theme::setTextColor(m_bannerText, theme::black(0.6));
    body->addWidget(m_banner);
    // One row for each sentence coherenceWarnings() can return; a third warning would need a third
    // row. The icon is set once here, and refresh() changes just the text and the visibility.
    for (int i = 0; i < 2; ++i) {
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
        QWidget* row = tintedRow(&icon, &text, orange(0.08), 10, 10);
        icon->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.circle.fill"), orange(), 14, 2.0));
        m_warnings.push_back(row);
        m_warningLabels.push_back(text);
        body->addWidget(row);
    }

    auto* status = new QHBoxLayout;
    m_statusPill = new Pill;
    m_paymentPill = new Pill;
    m_paymentPill->set(QStringLiteral("Paiement rapproché"), QStringLiteral("checkmark.circle.fill"), blue(), blue(0.12));
    status->addWidget(m_statusPill);
    status->addWidget(m_paymentPill);
    status->addStretch(1);
    body->addLayout(status);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_unvalidate = plainButton(QStringLiteral("Annuler la validation"), red(0.7), QStringLiteral("arrow.uturn.backward"));
    // The same button is held under two members: this one has the type that offers setBusy(), the
    // other is the plain button used for connecting and showing.
    m_recalculateBusy = new BusyButton(QStringLiteral("Calculer depuis la comptabilité"), theme::accent(),
                                       QStringLiteral("wand.and.stars"), 110);
    m_recalculate = m_recalculateBusy;
    m_copy = plainButton(QStringLiteral("Copier le résumé"), theme::black(0.55), QStringLiteral("doc.on.clipboard"));
    m_pdf = new BusyButton(QStringLiteral("Export PDF"), theme::accent(), QStringLiteral("arrow.down.doc"), 90);
    m_save = new BusyButton(QStringLiteral("Enregistrer le brouillon"), theme::black(0.55), QString(), 90);
    m_validate = new BusyButton(QStringLiteral("Valider la déclaration"), Qt::white, QStringLiteral("checkmark.seal"), 140, true);
    actions->addWidget(m_unvalidate);
    actions->addWidget(m_recalculate);
    actions->addStretch(1);
    actions->addWidget(m_copy);
    actions->addWidget(m_pdf);
    actions->addWidget(m_save);
    actions->addWidget(m_validate);
    body->addLayout(actions);
    connect(m_unvalidate, &QPushButton::clicked, this, [this] { if (m_vm) m_vm->unvalidateTvaDeclaration(); });
    // A click need not take the keyboard from the field typed in: these
    // actions read the form first, so they work on the figures shown.
    const auto onFiguresShown = [this](QPushButton* button, std::function<void(TaxReturnsViewModel&)> action) {
        // The action is copied into the handler, so it outlives this constructor. m_vm is tested
        // after finishEdits(), right before it is used.
        connect(button, &QPushButton::clicked, this, [this, action] {
            finishEdits();
            if (m_vm)
                action(*m_vm);
        });
    };
    onFiguresShown(m_recalculate, [](TaxReturnsViewModel& model) { (void)model.recalculateFromLedger(); });
    onFiguresShown(m_copy, [](TaxReturnsViewModel& model) { model.copyTvaSummary(); });
    // Connected directly, without ending edits first: refresh() shows this button for validated
    // periods, whose fields are locked. The same holds for cancelling the validation.
    connect(m_pdf, &QPushButton::clicked, this, [this] { if (m_vm) m_vm->downloadTvaPdf(); });
    onFiguresShown(m_save, [](TaxReturnsViewModel& model) { (void)model.saveTvaDraft(); });
    onFiguresShown(m_validate, [](TaxReturnsViewModel& model) { (void)model.validateTvaDeclaration(); });

    // Created without a parent; adding them to the body's layout below gives them one, and with it
    // their owner.
    m_cadreA = new CadreASection(vm);
    m_cadreB = new CadreBSection(vm);
    m_totals = new VatTotalsCard(vm);
    m_instalments = new VatInstalmentsSection(vm);
    m_chart = new VatCreditHistoryChart(vm);
    body->addWidget(m_cadreA);
    body->addWidget(m_cadreB);
    body->addWidget(m_totals);
    body->addWidget(m_instalments);
    body->addWidget(m_chart);
    // Turns a focus key into a field by asking the three form sections in turn, the first match
    // winning. The instalments are left out because that section follows the focus itself, under
    // its own name. The casts give the list one common element type.
    m_focus.setLookup([this](const QString& key) -> QWidget* {
        for (const VatFormSection* section : {static_cast<VatFormSection*>(m_cadreA), static_cast<VatFormSection*>(m_cadreB),
                                              static_cast<VatFormSection*>(m_totals)})
            if (QWidget* field = section->rows().fieldOf(key))
                return field;
        return nullptr;
    });
    // Comes last, as refresh() touches nearly every widget created above and the focus lookup.
    refresh();
}

// Uses isHidden(), which reflects whether the row itself was hidden. isVisible() would also be
// false whenever the tab or one of its parents is off screen, and the list would then come out
// empty.
QStringList VatTab::warningTexts() const
{
    QStringList out;
    for (std::size_t i = 0; i < m_warnings.size(); ++i)
        if (!m_warnings[i]->isHidden())
            out << m_warningLabels[i]->text();
    return out;
}

// Brings the whole tab in line with the view model and can be called after any change. The
// navigator is updated first, since it stays visible during loading; the rest follows once the
// period is there.
void VatTab::refresh()
{
    if (!m_vm)
        return;
    const auto& period = m_vm->tvaPeriod();
    // Without a period there is nothing to step from, so both arrows are disabled.
    m_previous->setEnabled(period.has_value());
    m_next->setEnabled(period.has_value());
    m_periodLabel->setText(period ? QString::fromStdString(period->periodLabel) : QStringLiteral("—"));
    // A validation moves on to the next period, whose button comes back at the same place.
    doubleclicks::changesItsSpot(*m_validate, QStringLiteral("valider la tva ")
                                                  + (period ? QString::fromStdString(period->periodStart) : QString()));
    m_regime->setText(m_vm->tvaRegime() == QLatin1String("quarterly") ? QStringLiteral("Régime trimestriel")
                                                                       : QStringLiteral("Régime mensuel"));
    const bool loading = m_vm->isLoadingTva();
    m_busyRow->setVisible(loading);
    // Leaves before touching the form. The sections keep their former content while hidden, and
    // the next refresh after loading fills them.
    if (loading) {
        m_body->setVisible(false);
        return;
    }

    // The day is read anew on each refresh, so the countdown moves on when the tab is refreshed on
    // a later day.
    const auto banner = deadlineBanner(period, TaxReturnsViewModel::today());
    m_banner->setVisible(banner.has_value());
    if (banner) {
        const QColor colour = banner->urgent ? red() : orange();
        m_bannerText->setText(banner->text);
        m_bannerIcon->setPixmap(symbolPixmap(
            banner->urgent ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("calendar"), colour, 14, 2.0));
        // Valid because tintedRow() made the banner as a TintBox. The tint is set in both cases,
        // so a red banner turns orange again when the next period isn't urgent.
        static_cast<TintBox*>(m_banner)->setFill(banner->urgent ? red(0.08) : orange(0.08));
    }
    const QStringList warnings = coherenceWarnings(period, m_vm->boxes());
    // Sentences fill the rows from the top. With a prior credit mismatch alone, its sentence goes
    // into the first row and the second row is hidden.
    for (std::size_t i = 0; i < m_warnings.size(); ++i) {
        m_warnings[i]->setVisible(int(i) < warnings.size());
        if (int(i) < warnings.size())
            m_warningLabels[i]->setText(warnings[int(i)]);
    }

    const QString status = m_vm->periodStatus();
    const bool validated = status == QLatin1String("validated");
    // Any status other than validated or draft is shown as a new period.
    if (validated)
        m_statusPill->set(QStringLiteral("Validée et comptabilisée"), QStringLiteral("checkmark.seal.fill"), green(), green(0.12));
    else if (status == QLatin1String("draft"))
        m_statusPill->set(QStringLiteral("Brouillon"), QStringLiteral("pencil.circle"), orange(), orange(0.12));
    else
        m_statusPill->set(QStringLiteral("Nouvelle période"), QStringLiteral("doc.badge.plus"), theme::black(0.45),
                          theme::black(0.05));
    // Independent of the status pill: what counts is that the period carries a payment date.
    m_paymentPill->setVisible(period && period->paidAt.has_value());

    // The two sets of buttons exclude each other: a validated period can be reopened or exported,
    // any other can be recalculated, saved or validated. Copying the summary stays available in
    // both.
    m_unvalidate->setVisible(validated);
    m_pdf->setVisible(validated);
    m_recalculate->setVisible(!validated);
    m_save->setVisible(!validated);
    m_validate->setVisible(!validated);
    m_recalculateBusy->setBusy(m_vm->isRecalculating());
    m_pdf->setBusy(m_vm->isDownloadingPdf());
    m_save->setBusy(m_vm->isSavingTva());
    m_validate->setBusy(m_vm->isValidatingTva());

    m_cadreA->refresh();
    m_cadreB->refresh();
    m_totals->refresh();
    // The instalments exist for the simplified annual regime alone. The section is refreshed even
    // when hidden, so its rows are up to date when it appears.
    m_instalments->setVisible(m_vm->tvaRegime() == QLatin1String("annual_simplified"));
    m_instalments->refresh();
    m_chart->refresh();
    // Shown once filled: a field that had the keyboard when the form gave way takes it back.
    m_body->setVisible(true);
    // Also has to follow the sections' refresh, which enables or locks the fields: a disabled
    // field can't take the keyboard.
    m_focus.follow();
}

// Sends what is still being typed in the three form sections to the view model. Instalments need
// no such step, as their button reads the field's text directly when clicked.
void VatTab::finishEdits()
{
    m_cadreA->finishEdits();
    m_cadreB->finishEdits();
    m_totals->finishEdits();
}

} // namespace vermix
