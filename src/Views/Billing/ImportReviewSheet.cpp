/*
 * Presents the analysis of an imported invoice for checking. m_result supplies what is fixed when
 * the sheet is built: badge, match line, proposed entry and raw text, some of which are left out
 * when the data is absent. The editable fields go through callbacks to the import view model
 * instead, so edits never alter m_result. refresh() brings the fields, the save button and the
 * focus in line with that view model. The proposed entry travels from m_result into a list model,
 * whose rows the delegate paints.
 */
#include "Views/Billing/ImportReviewSheet.hpp"

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "ViewModels/Billing/InvoiceReview.hpp"
#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"
#include "Views/Billing/InvoiceFieldsBlock.hpp"
#include "Views/Billing/SheetParts.hpp"
#include "Views/DesignSystem/ConfidenceBadge.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetBody.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// Width of one amount cell; paint() reserves two of them at the right of each row, debit then
// credit.
constexpr int kCellWidth = 70;

QFont captionBold() { return theme::font(TextStyle::Caption, QFont::Bold); }
QFont caption2() { return theme::font(TextStyle::Caption2); }

// The entry preview's background: white at 40 % in a rounded rectangle.
class PreviewPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An alpha of 102 out of 255 is the 40 %.
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), QColor(255, 255, 255, 102));
    }
};

} // namespace

// ---- Entry preview lines ------------------------------------------------------------------------------

void ProposalLinesModel::setLines(std::vector<PurchaseProposalLineDto> lines)
{
    // The reset brackets the swap so that attached views drop their old indexes and read the row
    // count again.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

// The list is flat: a valid parent is itself a row and has no children.
int ProposalLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

// The delegate paints from line(), so these roles serve other readers. The accessible text speaks
// the whole row, for example "607 Achats, débit …", and leaves out an amount whose cell would be
// blank.
QVariant ProposalLinesModel::data(const QModelIndex& index, int role) const
{
    // line() uses at(), which throws on a row out of range, so the row is checked first.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PurchaseProposalLineDto& l = line(index.row());
    if (role == Qt::DisplayRole)
        return qstr(l.accountNumber.value_or(""));
    if (role == Qt::AccessibleTextRole) {
        QString text = qstr(l.accountNumber.value_or("")) + QStringLiteral(" ") + qstr(l.label.value_or(""));
        if (!proposalCell(l.debit).isEmpty())
            text += QStringLiteral(", débit ") + proposalCell(l.debit);
        if (!proposalCell(l.credit).isEmpty())
            text += QStringLiteral(", crédit ") + proposalCell(l.credit);
        return text;
    }
    return {};
}

// Also used by the sheet to fix the list's height, so a change here keeps rows and list in step.
int ProposalLineDelegate::rowHeight()
{
    return QFontMetrics(captionBold()).height() + 4;
}

QSize ProposalLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Falls back to a width of 400 when the option carries no usable rectangle yet.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, rowHeight());
}

// Lays out a row from both ends: the account from the left, the two amounts from the right, and
// the label in what remains. The index must come directly from a ProposalLinesModel; with a proxy
// model in between, the cast fails and nothing is drawn.
void ProposalLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ProposalLinesModel*>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const PurchaseProposalLineDto& line = model->line(index.row());
    const QRect row = option.rect;
    painter->save();
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(theme::accent(0.6), 1));
        // Half a pixel inwards centres the 1 pixel line on whole pixels inside the row.
        painter->drawRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    const QFontMetrics bold(captionBold());
    // The account is cut to 120 pixels, and its fitted width then decides where the label starts.
    const QString account = fitText(bold, qstr(line.accountNumber.value_or("")), 120);
    const int accountWidth = bold.horizontalAdvance(account);
    painter->setFont(captionBold());
    painter->setPen(theme::black(0.75));
    painter->drawText(QRect(row.left(), row.top(), accountWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter, account);
    const int cells = 2 * kCellWidth;
    const int labelLeft = row.left() + accountWidth + 8;
    // QRect::right() is left + width - 1, hence the + 1. In a row 380 wide at 0 with an account of
    // 40, the label starts at 48 and gets 380 - 140 - 48 - 8 = 184. The max() keeps a narrow row
    // from giving a negative width.
    const int labelRoom = std::max(0, row.right() + 1 - cells - labelLeft - 8);
    painter->setFont(caption2());
    painter->setPen(theme::black(0.45));
    painter->drawText(QRect(labelLeft, row.top(), labelRoom, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fitText(QFontMetrics(caption2()), qstr(line.label.value_or("")), labelRoom));
    painter->setFont(captionBold());
    painter->setPen(theme::black(0.85));
    // In that same 380 wide row, debit spans 240 to 310 and credit 310 to 380.
    painter->drawText(QRect(row.right() + 1 - cells, row.top(), kCellWidth, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                      proposalCell(line.debit));
    painter->drawText(QRect(row.right() + 1 - kCellWidth, row.top(), kCellWidth, row.height()),
                      Qt::AlignRight | Qt::AlignVCenter, proposalCell(line.credit));
    painter->restore();
}

// ---- Sheet ------------------------------------------------------------------------------------------------

ImportReviewSheet::ImportReviewSheet(BillingViewModel& vm, SalesInvoiceAnalyzeResultDto result, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_focus(vm.pastInvoiceImport(), QStringLiteral("importReview"))
    , m_result(std::move(result))
{
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->addWidget(sheetparts::title(QStringLiteral("Facture importée")));
    header->addStretch(1);
    // Without a confidence value no badge is made and confidenceBadge() returns null.
    if (m_result.confidence) {
        m_badge = new ConfidenceBadge(*m_result.confidence);
        header->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);
    // The proposal scrolls when the screen is short; the actions stay in view.
    QVBoxLayout* const sheet = column;
    // From here on column is the layout of the scrolling body, while sheet remains the outer one
    // that receives the buttons at the end.
    column = SheetBody::addTo(*sheet);
    QLabel* note = theme::makeLabel(
        QStringLiteral("Détection OCR automatique — vérifiez et corrigez si besoin avant d'enregistrer."),
        theme::font(TextStyle::Caption), theme::black(0.5));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* block = new QVBoxLayout;
    block->setSpacing(8);
    // A missing flag counts as not matched, so the user is asked to confirm the customer.
    const bool matched = m_result.isCustomerMatched.value_or(false);
    const QColor matchColour = theme::named(matched ? NamedColor::Green : NamedColor::Orange);
    auto* matchRow = new QHBoxLayout;
    matchRow->setSpacing(6);
    matchRow->addWidget(theme::makeSymbolLabel(matched ? QStringLiteral("checkmark.seal.fill")
                                                       : QStringLiteral("questionmark.circle.fill"),
                                               matchColour, 14));
    m_match = theme::makeLabel(matched ? QStringLiteral("Client reconnu") : QStringLiteral("Client non reconnu — à confirmer"),
                               captionBold(), matchColour);
    matchRow->addWidget(m_match);
    matchRow->addStretch(1);
    block->addLayout(matchRow);

    QPointer<BillingViewModel> host(&vm);
    InvoiceFieldsBlock::Binding binding;
    // The sheet may outlive the screen for a moment: the view model is checked first.
    binding.read = [host](ReviewedField which) { return host ? host->pastInvoiceImport().field(which) : QString(); };
    binding.write = [host](ReviewedField which, const QString& text) {
        if (host)
            host->pastInvoiceImport().setField(which, text);
    };
    binding.customers = [host] { return host ? host->customers() : std::vector<BillingCustomerDto> {}; };
    binding.today = [] { return QDate::currentDate(); };
    m_fields = new InvoiceFieldsBlock(std::move(binding));
    block->addWidget(m_fields);
    column->addLayout(block);

    // With no lines to show the panel is skipped, and preview(), previewTitle() and
    // proposalModel() all return null.
    if (const auto* lines = proposalLines(m_result)) {
        m_preview = new PreviewPanel;
        auto* preview = new QVBoxLayout(m_preview);
        preview->setContentsMargins(10, 10, 10, 10);
        preview->setSpacing(6);
        // The unchecked dereference relies on proposalLines() giving a null pointer when the
        // result holds no proposal.
        m_previewTitle = theme::makeLabel(proposalTitle(*m_result.accountingProposal), captionBold(), theme::black(0.6));
        preview->addWidget(m_previewTitle);
        // A view does not own its model or its delegate, so each gets a parent to delete it: the
        // sheet for the model, the list for the delegate.
        m_proposal = new ProposalLinesModel(this);
        // The lines are copied into the model and m_result keeps its own.
        m_proposal->setLines(*lines);
        auto* list = new QListView;
        list->setModel(m_proposal);
        list->setItemDelegate(new ProposalLineDelegate(list));
        list->setFrameShape(QFrame::NoFrame);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setUniformItemSizes(true);
        list->setAccessibleName(QStringLiteral("Lignes de l'écriture proposée"));
        list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        list->viewport()->setAutoFillBackground(false);
        // Both scroll bars are off, so the list must be tall enough for all its rows; scrolling is
        // left to the sheet body. Three rows of 18 give 3 * 18 + 2 = 56.
        list->setFixedHeight(int(lines->size()) * ProposalLineDelegate::rowHeight() + 2);
        preview->addWidget(list);
        QLabel* hint = theme::makeLabel(QStringLiteral("Cet aperçu se met à jour dès que vous comptabilisez la facture "
                                                       "(bouton \"Comptabiliser\" dans la liste)."),
                                        caption2(), theme::black(0.4));
        hint->setWordWrap(true);
        preview->addWidget(hint);
        column->addWidget(m_preview);
    }

    // When the text is absent or empty, ocrToggle() and ocrText() return null.
    if (m_result.ocrTextPreview && !m_result.ocrTextPreview->empty()) {
        auto* ocr = new QVBoxLayout;
        ocr->setSpacing(0);
        m_ocrToggle = new QToolButton;
        m_ocrToggle->setText(QStringLiteral("Texte OCR brut"));
        m_ocrToggle->setAccessibleName(QStringLiteral("Texte OCR brut"));
        m_ocrToggle->setCheckable(true);
        m_ocrToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_ocrToggle->setArrowType(Qt::RightArrow);
        m_ocrToggle->setAutoRaise(true);
        m_ocrToggle->setFont(captionBold());
        theme::setTextColor(m_ocrToggle, theme::black(0.6));
        ocr->addWidget(m_ocrToggle, 0, Qt::AlignLeft);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // pixelSize() is -1 for a font sized in points; 11 is used then.
        mono.setPixelSize(caption2().pixelSize() > 0 ? caption2().pixelSize() : 11);
        m_ocrText = theme::makeLabel(visibleText(qstr(*m_result.ocrTextPreview)), mono, theme::black(0.55));
        m_ocrText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_ocrText->setWordWrap(true);
        m_ocrText->setContentsMargins(0, 6, 0, 0);
        m_ocrText->setAccessibleName(QStringLiteral("Texte OCR brut"));
        // Starts folded, in line with the unchecked toggle and its right arrow; the handler below
        // keeps all three together.
        m_ocrText->setVisible(false);
        ocr->addWidget(m_ocrText);
        connect(m_ocrToggle, &QToolButton::toggled, this, [this](bool open) {
            m_ocrToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            m_ocrText->setVisible(open);
        });
        column->addLayout(ocr);
    }

    auto* buttons = new QHBoxLayout;
    m_later = new QPushButton(QStringLiteral("Plus tard"));
    m_later->setAccessibleName(QStringLiteral("Plus tard"));
    buttons->addWidget(m_later);
    buttons->addStretch(1);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_save->setAccessibleName(QStringLiteral("Enregistrer"));
    buttons->addWidget(m_save);
    // Added to the outer layout, not to column, so the buttons stay put while the body scrolls.
    sheet->addLayout(buttons);

    // Closes through the view model without confirming the import.
    connect(m_later, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setActiveSheet(std::nullopt);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->pastInvoiceImport().confirmImportInvoice();
    });
    // Comes after the fields and the save button exist, since refresh() uses both without a null
    // check.
    m_fields->addFieldsTo(m_focus);
    refresh();
}

// Does nothing once the view model is gone. The parts built from m_result are not updated here, so
// a different analysis result needs a new sheet.
void ImportReviewSheet::refresh()
{
    if (!m_vm)
        return;
    m_fields->refresh();
    const PastInvoiceImportViewModel& import = m_vm->pastInvoiceImport();
    // Off while a save runs too: a double click sends one confirmation.
    m_save->setEnabled(!import.field(ReviewedField::customerName).isEmpty() && !import.isConfirming());
    m_focus.follow();
}

} // namespace vermix
