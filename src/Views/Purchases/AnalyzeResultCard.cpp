/*
 * Builds the card's widgets once in the constructor and afterwards only updates them. refresh() is
 * the single entry point: it takes over a new result when the view model's revision and invoice id
 * both differ from what is held, then brings the accounts, recognised text and saving state up to
 * date. showResult() seeds the fields and rebuilds the proposal rows from the card's own copy,
 * m_result. post() runs as a coroutine around the view model's call, with m_isSaving barring a
 * second start until it returns.
 */
#include "Views/Purchases/AnalyzeResultCard.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/ConfidenceBadge.hpp"
#include "Views/Purchases/InvoiceEditFieldsGrid.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

// The wiring ends with refresh(), which touches nearly every widget made here, so new widgets must
// be created before that call.
AnalyzeResultCard::AnalyzeResultCard(PurchasesViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("analysis"))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    outer->addWidget(glassPanel(content, 16, 0));

    auto* header = new QHBoxLayout;
    header->addWidget(makeSymbolLabel(QStringLiteral("sparkles"), theme::black(0.85), 16));
    header->addWidget(theme::makeLabel(QStringLiteral("Résultat de l'analyse"), theme::font(TextStyle::Headline), theme::black(0.85)));
    header->addStretch(1);
    m_badge = new ConfidenceBadge;
    header->addWidget(m_badge);
    layout->addLayout(header);
    QLabel* caption = theme::makeLabel(QStringLiteral("Vérifiez et corrigez si besoin — chaque correction est mémorisée pour ce "
                                           "fournisseur."),
                            theme::font(TextStyle::Caption), theme::black(0.45));
    caption->setWordWrap(true);
    layout->addWidget(caption);

    m_grid = new InvoiceEditFieldsGrid;
    layout->addWidget(m_grid);

    m_proposal = new FilledBox(theme::white(0.4), 10);
    m_proposalLayout = new QVBoxLayout(m_proposal);
    m_proposalLayout->setContentsMargins(10, 8, 10, 8);
    m_proposalLayout->setSpacing(4);
    layout->addWidget(m_proposal);

    // The toggle and the text share this container, so refresh() can hide both with one call when
    // there is no recognised text.
    m_ocr = new QWidget;
    auto* ocr = new QVBoxLayout(m_ocr);
    ocr->setContentsMargins(0, 0, 0, 0);
    ocr->setSpacing(4);
    m_ocrToggle = new QToolButton;
    m_ocrToggle->setText(QStringLiteral("Texte OCR brut"));
    m_ocrToggle->setAccessibleName(QStringLiteral("Texte OCR brut"));
    m_ocrToggle->setCheckable(true);
    m_ocrToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_ocrToggle->setArrowType(Qt::RightArrow);
    m_ocrToggle->setAutoRaise(true);
    m_ocrToggle->setFont(theme::font(TextStyle::Caption, QFont::Bold));
    theme::setTextColor(m_ocrToggle, theme::black(0.6));
    ocr->addWidget(m_ocrToggle, 0, Qt::AlignLeft);
    m_ocrText = new QPlainTextEdit;
    m_ocrText->setReadOnly(true);
    m_ocrText->setAccessibleName(QStringLiteral("Texte OCR brut"));
    styleSlimScrollBars(m_ocrText, 6);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    m_ocrText->setFont(mono);
    m_ocrText->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: rgba(0,0,0,0.55); }"));
    m_ocrText->setFixedHeight(140);
    // Hidden by hand to match the unchecked toggle and its right arrow: toggled fires only on a
    // change, so the handler below does not run for the starting state.
    m_ocrText->setVisible(false);
    ocr->addWidget(m_ocrText);
    connect(m_ocrToggle, &QToolButton::toggled, this, [this](bool open) {
        m_ocrToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_ocrText->setVisible(open);
    });
    layout->addWidget(m_ocr);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ignore = plainButton(QStringLiteral("Ignorer"), theme::font(TextStyle::Body), theme::black(0.5));
    connect(m_ignore, &QPushButton::clicked, this, [this] { m_vm.dismissAnalyzeResult(); });
    buttons->addWidget(m_ignore);
    m_progress = new ActivityIndicator(ActivityIndicator::Size::Small);
    keepRoomWhenHidden(*m_progress);
    m_progress->setVisible(false);
    buttons->addWidget(m_progress);
    m_post = new GlassPrimaryButton(QStringLiteral("Comptabiliser cette facture"));
    m_post->setIcon(icon(QStringLiteral("checkmark.seal.fill"), Qt::white, 14));
    m_post->setAccessibleName(QStringLiteral("Comptabiliser cette facture"));
    connect(m_post, &QPushButton::clicked, this, [this] { post(); });
    buttons->addWidget(m_post);
    layout->addLayout(buttons);

    m_grid->addFieldsTo(m_focus);
    refresh();
}

bool AnalyzeResultCard::isOcrExpanded() const
{
    return m_ocrToggle->isChecked();
}

// Cheap to call repeatedly: the parts that would disturb the user, reseeding the fields and
// replacing the text, run only when their source has changed.
void AnalyzeResultCard::refresh()
{
    // m_shownRevision starts at the largest unsigned value, so the first call normally passes this
    // test.
    if (m_vm.analyzeRevision() != m_shownRevision) {
        m_shownRevision = m_vm.analyzeRevision();
        const auto& result = m_vm.lastAnalyzeResult();
        // A new revision that carries the same invoice id leaves the fields alone, so corrections
        // already typed survive. Without any result, the card keeps the last one it held.
        if (result && result->invoiceId != m_result.invoiceId) {
            m_result = *result;
            showResult();
        }
    }
    m_grid->setAccounts(m_vm.accounts());
    m_ocr->setVisible(!m_vm.lastOcrPreview().isEmpty());
    // Setting the text again would reset the scroll position and the selection while someone is
    // reading, hence the comparison first.
    if (m_ocrText->toPlainText() != m_vm.lastOcrPreview())
        m_ocrText->setPlainText(m_vm.lastOcrPreview());
    m_post->setEnabled(!m_isSaving);
    m_progress->setVisible(m_isSaving);
    m_focus.follow();
}

void AnalyzeResultCard::showResult()
{
    // Posted, the card goes: the list slides up under the pointer.
    doubleclicks::changesItsSpot(*m_post, QStringLiteral("comptabiliser l'analyse ") + QString::number(m_result.invoiceId));
    m_badge->setConfidence(m_result.confidence);
    m_grid->setFields(InvoiceEditableFields::from(m_result));
    // Closing goes through the toggled handler, which also hides the text and turns the arrow
    // back; if the section is already closed, nothing is emitted.
    m_ocrToggle->setChecked(false);
    rebuildProposal();
}

// Starts from nothing each time: the old rows go first, both the widgets and the strings behind
// proposalRows(), so an invoice without a proposal cannot show or report the previous one's lines.
void AnalyzeResultCard::rebuildProposal()
{
    clearLayout(m_proposalLayout);
    m_proposalRows.clear();
    const auto& proposal = m_result.accountingProposal;
    // The proposal and its list of lines are both optional, so presence is tested in turn before
    // the list is read; an absent or empty list hides the whole box.
    const bool shown = proposal && proposal->lines && !proposal->lines->empty();
    m_proposal->setVisible(shown);
    if (!shown)
        return;
    m_proposalLayout->addWidget(
        theme::makeLabel(purchasetext::proposalTitle(*proposal), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.6)));
    for (const auto& line : *proposal->lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // A missing account or label becomes an empty string, so the row still has its four
        // columns.
        const QString account = line.accountNumber ? qstr(*line.accountNumber) : QString();
        const QString text = line.label ? qstr(*line.label) : QString();
        const QString debit = purchasetext::proposalCell(line.debit);
        const QString credit = purchasetext::proposalCell(line.credit);
        row->addWidget(theme::makeLabel(account, theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.75)));
        QLabel* labelText = theme::makeLabel(text, theme::font(TextStyle::Caption2), theme::black(0.45));
        // With its own width ignored, a long label is cut off instead of widening the card; the
        // stretch of 1 gives it whatever the other cells leave.
        labelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(labelText, 1);
        for (const QString& amount : {debit, credit}) {
            QLabel* cell = theme::makeLabel(amount, theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.75));
            // Each row is a separate layout, so only a fixed width keeps the debit and credit
            // columns aligned from one row to the next.
            cell->setFixedWidth(70);
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(cell);
        }
        m_proposalLayout->addLayout(row);
        // Empty parts keep their place: account 6061 without a label gives "6061||" followed by
        // the debit, a bar and the credit.
        m_proposalRows << QStringList {account, text, debit, credit}.join(QLatin1Char('|'));
    }
}

// Runs inside the click until the first suspension, so the flag is set and the button disabled
// before another click can arrive. The values sent are locals of the coroutine and stay valid even
// if the card is deleted during the wait.
QCoro::Task<> AnalyzeResultCard::post()
{
    if (m_isSaving)
        co_return;
    // The card and the view model can each be deleted while the call is pending; these pointers
    // turn null in that case.
    QPointer<AnalyzeResultCard> self(this);
    QPointer<PurchasesViewModel> vm(&m_vm);
    m_isSaving = true;
    refresh();
    // The values as they stand now: later edits do not change what is sent.
    const PurchaseAnalyzeResultDto result = m_result;
    const InvoiceEditableFields fields = m_grid->fields();
    co_await m_vm.postAnalyzedInvoice(result, fields);
    // Both are needed from here on: m_isSaving belongs to the card, and refresh() reads the view
    // model through its reference.
    if (!self || !vm)
        co_return;
    m_isSaving = false;
    // Enables the button again and hides the indicator; the fields are reseeded only if the view
    // model now holds another invoice.
    refresh();
}

} // namespace vermix
