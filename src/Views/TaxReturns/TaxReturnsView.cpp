/*
 * Builds the tax-returns screen once, in the constructor, and afterwards only updates the widgets
 * made there. State flows one way: the view model signals a change, scheduleRefresh() merges a
 * burst of signals, and refresh() copies the model's state into the pickers, fields, tabs and
 * history. Edits flow the other way, from widget signals straight into view model setters. The
 * save panel and the clipboard reach the view model as callbacks.
 */
#include "Views/TaxReturns/TaxReturnsView.hpp"

#include "Views/DesignSystem/ScreenTitles.hpp"

#include "Views/DesignSystem/FilePanels.hpp"
#include "Views/TaxReturns/CorporateTaxTab.hpp"
#include "Views/TaxReturns/SubmissionList.hpp"
#include "Views/TaxReturns/VatTab.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace vermix {

using namespace taxui;

// ---- Content ---------------------------------------------------------------------------------------

TaxReturnsView::TaxReturnsView(TaxReturnsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    // The callback captures a QPointer, not `this`, because the view does not own the view model
    // and may go first; a later call then passes a null parent, not a dangling one.
    vm.setSaveChooser([self = QPointer<QWidget>(this)](QString name) { return SavePanel::choose(self, std::move(name)); });
    // clipboardWriter() is asked at each call, not once here, so a writer put in place after this
    // view was built is still used.
    vm.setClipboardWriter([](const QString& text) { clipboardWriter()(text); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(22);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = theme::makeLabel(QStringLiteral("Déclarations"), theme::systemFont(28, QFont::Bold, true), theme::black(0.9));
    markScreenTitle(m_title);
    header->addWidget(m_title);
    QLabel* subtitle = theme::makeLabel(
        QStringLiteral("TVA et IS — remplissez chaque période (même celles déjà déclarées dans un ancien logiciel), "
                       "validez, et l'écriture comptable correspondante est générée automatiquement."),
        theme::font(TextStyle::Subheadline), theme::black(0.45));
    subtitle->setWordWrap(true);
    markScreenTitle(subtitle);
    header->addWidget(subtitle);
    column->addLayout(header);

    auto* notice = new TintBox(orange(0.08), 14);
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(14, 14, 14, 14);
    noticeRow->setSpacing(12);
    noticeRow->addWidget(theme::makeSymbolLabel(QStringLiteral("exclamationmark.shield.fill"), orange(), 20), 0, Qt::AlignVCenter);
    m_notice = plainLabel(QStringLiteral("Non accrédité DGFiP — ce module prépare et comptabilise vos déclarations, mais ne "
                                         "les télétransmet pas. Recopiez les montants sur ")
                              + QString::fromLatin1(kTaxAdministrationSite)
                              + QStringLiteral(" le temps de l'accréditation \"Partenaire EDI\"."),
                          theme::font(TextStyle::Caption), theme::black(0.55));
    m_notice->setWordWrap(true);
    noticeRow->addWidget(m_notice, 1);
    column->addWidget(notice);

    m_busyRow = makeActivityRow(QMargins(0, 20, 0, 20));
    column->addWidget(m_busyRow);

    m_error = new QWidget;
    auto* error = new QHBoxLayout(m_error);
    error->setContentsMargins(0, 0, 0, 0);
    error->addWidget(theme::makeSymbolLabel(QStringLiteral("exclamationmark.triangle"), red(), 14), 0, Qt::AlignTop);
    m_errorText = plainLabel(QString(), theme::font(TextStyle::Body), red());
    m_errorText->setWordWrap(true);
    error->addWidget(m_errorText, 1);
    column->addWidget(m_error);

    // The title is both the key and the shown text of a choice. The picker therefore reports a
    // title, which declarationTabFromTitle() turns back into a tab, and refresh() must select by
    // title as well.
    std::vector<SegmentedPicker::Choice> tabs;
    for (const DeclarationTab tab : allDeclarationTabs())
        tabs.push_back({declarationTabTitle(tab), declarationTabTitle(tab)});
    m_tabs = new SegmentedPicker(tabs, QStringLiteral("Déclaration"));
    m_tabs->setMaximumWidth(260);
    column->addWidget(m_tabs);
    connect(m_tabs, &SegmentedPicker::picked, this, [this](const QString& title) {
        if (const auto tab = declarationTabFromTitle(title); tab && m_vm)
            m_vm->setSelectedTab(*tab);
    });

    // Configuration.
    auto* config = new QWidget;
    auto* configColumn = new QVBoxLayout(config);
    configColumn->setContentsMargins(16, 16, 16, 16);
    m_configToggle = disclosureButton(QStringLiteral("Configuration (régime TVA, partenaire DGFiP)"),
                                      theme::font(TextStyle::Callout, QFont::DemiBold));
    configColumn->addWidget(m_configToggle, 0, Qt::AlignLeft);
    m_configBody = new QWidget;
    auto* body = new QVBoxLayout(m_configBody);
    body->setContentsMargins(0, 12, 0, 0);
    body->setSpacing(12);
    body->addWidget(plainLabel(QStringLiteral("Régime de TVA"), theme::font(TextStyle::Caption), theme::black(0.55)));
    // The first string of each choice is the value exchanged with the view model, the second is
    // what the user reads. The keys must keep matching what tvaRegime() returns in refresh().
    m_regime = new SegmentedPicker({{QStringLiteral("monthly"), QStringLiteral("Mensuel")},
                                    {QStringLiteral("quarterly"), QStringLiteral("Trimestriel")},
                                    {QStringLiteral("annual_simplified"), QStringLiteral("Réel simplifié (CA12)")}},
                                   QStringLiteral("Régime de TVA"));
    m_regime->setMaximumWidth(420);
    body->addWidget(m_regime);
    body->addWidget(plainLabel(QStringLiteral("Environnement EDI"), theme::font(TextStyle::Caption), theme::black(0.55)));
    m_environment = new SegmentedPicker({{QStringLiteral("sandbox"), QStringLiteral("Bac à sable (sandbox)")},
                                         {QStringLiteral("production"), QStringLiteral("Production")}},
                                        QStringLiteral("Environnement EDI"));
    m_environment->setMaximumWidth(300);
    body->addWidget(m_environment);
    m_partner = makePlainLineEdit(QStringLiteral("Référence partenaire DGFiP (une fois obtenue)"));
    m_partner->setAccessibleName(QStringLiteral("Référence partenaire DGFiP"));
    body->addWidget(glassFieldStyle(m_partner, false));
    m_notes = makePlainLineEdit(QStringLiteral("Notes internes"));
    m_notes->setAccessibleName(QStringLiteral("Notes internes"));
    body->addWidget(glassFieldStyle(m_notes, false));
    m_saveConfig = new BusyButton(QStringLiteral("Enregistrer"), Qt::white, QString(), 90, true);
    body->addWidget(m_saveConfig, 0, Qt::AlignLeft);
    configColumn->addWidget(m_configBody);
    m_configBody->setVisible(false);
    column->addWidget(glassPanel(config, 14, 0));
    connect(m_configToggle, &QToolButton::toggled, this, [this](bool open) { if (m_vm) m_vm->setConfigOpen(open); });
    connect(m_regime, &SegmentedPicker::picked, this, [this](const QString& v) { if (m_vm) m_vm->setTvaRegime(v); });
    connect(m_environment, &SegmentedPicker::picked, this, [this](const QString& v) { if (m_vm) m_vm->setEnvironment(v); });
    // textEdited fires for typing but not for setText(), so the texts that refresh() puts in the
    // fields do not come back as edits.
    connect(m_partner, &QLineEdit::textEdited, this, [this](const QString& t) { if (m_vm) m_vm->setPartnerReference(t); });
    connect(m_notes, &QLineEdit::textEdited, this, [this](const QString& t) { if (m_vm) m_vm->setNotes(t); });
    connect(m_saveConfig, &QPushButton::clicked, this, [this] { if (m_vm) m_vm->saveConfig(); });

    m_vat = new VatTab(vm);
    m_is = new CorporateTaxTab(vm);
    column->addWidget(m_vat);
    column->addWidget(m_is);

    // History.
    auto* history = new QVBoxLayout;
    history->setSpacing(10);
    history->addWidget(plainLabel(QStringLiteral("Historique"), theme::font(TextStyle::Headline), theme::black(0.7)));
    m_historyBusy = makeActivityRow(QMargins(0, 20, 0, 20));
    history->addWidget(m_historyBusy);
    m_historyEmpty = plainLabel(QStringLiteral("Aucune déclaration pour l'instant."), theme::font(TextStyle::Caption),
                                theme::black(0.4));
    history->addWidget(m_historyEmpty);
    auto* listBox = new QWidget;
    auto* listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(14, 14, 14, 14);
    m_history = new SubmissionList(vm);
    listColumn->addWidget(m_history);
    m_historyPanel = new QWidget;
    auto* holder = new QVBoxLayout(m_historyPanel);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(glassPanel(listBox, 16, 0));
    history->addWidget(m_historyPanel);
    column->addLayout(history);
    column->addStretch(1);

    // Later changes go through the scheduler, but the first fill is made at once, so the widgets
    // show the model's state when the constructor returns.
    connect(&vm, &TaxReturnsViewModel::changed, this, &TaxReturnsView::scheduleRefresh);
    refresh();
}

// Several changes in one event-loop turn, say three setters called in a row, end in a single
// refresh().
void TaxReturnsView::scheduleRefresh()
{
    m_refreshSoon.schedule();
}

// Copies the state afresh each time instead of tracking what changed, so callers need not say
// which part is out of date.
void TaxReturnsView::refresh()
{
    // The QPointer is null once the view model is gone, which can happen between scheduling a
    // refresh and running it.
    if (!m_vm)
        return;
    m_busyRow->setVisible(m_vm->isBusy());
    m_error->setVisible(m_vm->errorMessage().has_value());
    m_errorText->setText(m_vm->errorMessage().value_or(QString()));
    m_tabs->setValue(declarationTabTitle(m_vm->selectedTab()));
    // setChecked() emits toggled, which calls setConfigOpen() with the value just read; the test
    // limits that to real differences.
    if (m_configToggle->isChecked() != m_vm->isConfigOpen())
        m_configToggle->setChecked(m_vm->isConfigOpen());
    m_configBody->setVisible(m_vm->isConfigOpen());
    m_regime->setValue(m_vm->tvaRegime());
    m_environment->setValue(m_vm->environment());
    // setText() moves the cursor to the end and drops the selection and undo history. When the
    // view model already holds the typed text, the comparison leaves the field alone, so someone
    // typing in the middle keeps their place.
    if (m_partner->text() != m_vm->partnerReference())
        m_partner->setText(m_vm->partnerReference());
    if (m_notes->text() != m_vm->notes())
        m_notes->setText(m_vm->notes());
    m_saveConfig->setBusy(m_vm->isSavingConfig());

    // Only the visible tab is refreshed; the other catches up in the refresh that shows it.
    const bool vat = m_vm->selectedTab() == DeclarationTab::tva;
    m_vat->setVisible(vat);
    m_is->setVisible(!vat);
    if (vat)
        m_vat->refresh();
    else
        m_is->refresh();

    // One of three states shows: the busy row while loading, otherwise the empty text or the list.
    // The empty text waits for loading to end, so the user is not told there are no declarations
    // too early.
    const bool loading = m_vm->isLoadingSubmissions();
    m_historyBusy->setVisible(loading);
    m_historyEmpty->setVisible(!loading && m_vm->submissions().empty());
    m_historyPanel->setVisible(!loading && !m_vm->submissions().empty());
    m_history->refresh();
}

// ---- Entry view ---------------------------------------------------------------------------------------

namespace {

// Holds the one replacement writer of the process, built empty on first use. The reference lets
// the setter below assign to it.
TaxReturnsView::ClipboardWriter& clipboardOverride()
{
    static TaxReturnsView::ClipboardWriter writer;
    return writer;
}

} // namespace

// Returns the replacement if one is set, else a writer for the system clipboard.
TaxReturnsView::ClipboardWriter TaxReturnsView::clipboardWriter()
{
    if (clipboardOverride())
        return clipboardOverride();
    return [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    };
}

// The replacement applies to every view in the process until it is changed; passing an empty
// writer brings the system clipboard back.
void TaxReturnsView::setClipboardWriterForTesting(ClipboardWriter writer)
{
    clipboardOverride() = std::move(writer);
}

} // namespace vermix
