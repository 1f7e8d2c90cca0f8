/*
 * Shows one supplier in a window-modal sheet: name and totals, an editable contact form and the
 * invoice history. The record passed to setDetail() fills the heading and the history, while the
 * form fields mirror the edit values kept in the view model. Typing writes to those values at
 * once, and refresh() copies them back to the widgets, so the view model remains the single source
 * for the form. The history goes through a list model whose lineTexts() serves both the painted
 * row and its accessible text.
 */
#include "Views/Purchases/SupplierDetailSheet.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "ViewModels/FrenchDates.hpp"
#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

namespace {

// The first string is the value exchanged with the view model, the second the text shown in the
// combo box.
const std::vector<std::pair<QString, QString>> kRegimes {
    {QStringLiteral("debits"), QStringLiteral("TVA sur les débits (facturation)")},
    {QStringLiteral("encaissements"), QStringLiteral("TVA sur les encaissements (paiement effectué)")},
};

// Three invoices give "3 facture(s) · ", then the amount in euros, then " dépensés".
QString detailCaption(const PurchaseSupplierDetailDto& detail)
{
    return qstr(numtext::integer(detail.invoiceCount)) + QStringLiteral(" facture(s) · ") + purchasetext::euros(detail.totalSpent)
        + QStringLiteral(" dépensés");
}

// One history line: number, flexible space, date, amount in an 80-point column.
class HistoryDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps a reference to the model, so the model must live as long as rows can be
    // painted. It reads the invoice itself because the model's display text joins all three parts
    // into one string.
    HistoryDelegate(const SupplierHistoryModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The constant height of 24 is what permits setUniformItemSizes() on the view; rows of
        // varying height would break that promise.
        return QSize(option.rect.width(), 24);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList texts = SupplierHistoryModel::lineTexts(m_model.invoice(index.row()));
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        painter->save();
        if (option.state & QStyle::State_HasFocus)
            painter->fillRect(option.rect, theme::accent(0.08));
        // QRect::right() is the last pixel inside, so 79 and not 80 is subtracted: with r.right()
        // at 399 the column covers 320 to 399.
        const QRect amount(r.right() - 79, r.top(), 80, r.height());
        const QFont small = theme::font(TextStyle::Caption2);
        // The date takes its measured width and the number gets what is left. With the amount at
        // 320 and a date 60 wide, the date starts at 250; a number starting at 4 then has 250 - 4
        // - 10 = 236 pixels.
        const int dateWidth = QFontMetrics(small).horizontalAdvance(texts[1]);
        const QRect date(amount.left() - 10 - dateWidth, r.top(), dateWidth, r.height());
        const QFont caption = theme::font(TextStyle::Caption);
        painter->setFont(caption);
        painter->setPen(theme::black(0.85));
        painter->drawText(QRect(r.left(), r.top(), date.left() - r.left() - 10, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fitText(QFontMetrics(caption), texts[0], date.left() - r.left() - 10));
        painter->setFont(small);
        painter->setPen(theme::black(0.4));
        painter->drawText(date, Qt::AlignRight | Qt::AlignVCenter, texts[1]);
        painter->setFont(theme::font(TextStyle::Caption, QFont::Bold));
        painter->setPen(theme::black(0.85));
        painter->drawText(amount, Qt::AlignRight | Qt::AlignVCenter, texts[2]);
        // The view uses one painter for many rows, so fonts and pens must not carry over to the
        // next.
        painter->restore();
    }

private:
    const SupplierHistoryModel& m_model;
};

// Adds the styled wrapper to `row` when one is given, otherwise to `into`, and returns the inner
// edit, which is what the sheet reads and connects.
QLineEdit* formField(const QString& hint, QVBoxLayout* into, QHBoxLayout* row = nullptr)
{
    QLineEdit* edit = makePlainLineEdit(hint);
    edit->setAccessibleName(hint);
    GlassField* field = glassFieldStyle(edit, false);
    if (row)
        row->addWidget(field, 1);
    else
        into->addWidget(field);
    return edit;
}

} // namespace

QVariant SupplierHistoryModel::data(const QModelIndex& index, int role) const
{
    // The row is checked before invoice() is called with it; an index out of range yields an empty
    // value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return lineTexts(invoice(index.row())).join(QStringLiteral(", "));
    return {};
}

// The result has three entries in the order number, date, amount, and HistoryDelegate::paint()
// relies on those positions. An empty number counts as missing, but only an absent date gives the
// dash.
QStringList SupplierHistoryModel::lineTexts(const PurchaseSupplierInvoiceDto& invoice)
{
    const QString number = invoice.invoiceNumber && !invoice.invoiceNumber->empty() ? qstr(*invoice.invoiceNumber)
                                                                                     : QStringLiteral("(sans numéro)");
    const QString date = invoice.invoiceDate ? FrenchDateFormat::toDisplay(qstr(*invoice.invoiceDate)) : QStringLiteral("—");
    return {number, date, purchasetext::euros(invoice.amountTtc)};
}

SupplierDetailSheet::SupplierDetailSheet(PurchasesViewModel& vm, PurchaseSupplierDetailDto detail, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("supplier"))
{
    setWindowTitle(QStringLiteral("Fiche fournisseur"));
    setWindowModality(Qt::WindowModal);
    sheetframe::keepPlaced(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Name and caption start empty; setDetail() fills them at the end of the constructor.
    m_name = theme::makeLabel(QString(), theme::font(TextStyle::Title2, QFont::Bold), Qt::black);
    m_caption = theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::black(0.5));
    titles->addWidget(m_name);
    titles->addWidget(m_caption);
    header->addLayout(titles, 1);
    m_close = symbolButton(QStringLiteral("xmark.circle.fill"), theme::black(0.3), 18, QStringLiteral("Fermer la fiche"));
    // reject() ends in finished(), which PurchasesView uses to clear the supplier in the view
    // model.
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(14, 14, 14, 14);
    formLayout->setSpacing(8);
    formLayout->addWidget(theme::makeLabel(QStringLiteral("Coordonnées"), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.5)));
    m_email = formField(QStringLiteral("Email"), formLayout);
    m_phone = formField(QStringLiteral("Téléphone"), formLayout);
    m_address = formField(QStringLiteral("Adresse"), formLayout);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(8);
    // With `pair` given, these two fields share one line and the layout argument goes unused; the
    // line itself is added below.
    m_terms = formField(QStringLiteral("Délai de paiement (jours)"), formLayout, pair);
    m_iban = formField(QStringLiteral("IBAN"), formLayout, pair);
    // Each field shows its whole text: the terms' title, a grouped French IBAN.
    m_terms->setMinimumWidth(QFontMetrics(m_terms->font()).horizontalAdvance(m_terms->placeholderText()) + 16);
    m_iban->setMinimumWidth(QFontMetrics(m_iban->font()).horizontalAdvance(QStringLiteral("FR76 3000 4000 0312 3456 7890 143")) + 16);
    formLayout->addLayout(pair);
    auto* regimeRow = new QHBoxLayout;
    regimeRow->addWidget(theme::makeLabel(QStringLiteral("Régime de TVA"), theme::font(TextStyle::Body), theme::black(0.7)));
    m_regime = new QComboBox;
    m_regime->setAccessibleName(QStringLiteral("Régime de TVA"));
    for (const auto& [value, text] : kRegimes)
        m_regime->addItem(text, value);
    regimeRow->addWidget(m_regime, 1);
    formLayout->addLayout(regimeRow);
    m_save = new GlassPrimaryButton(QStringLiteral("Enregistrer"));
    m_save->setAccessibleName(QStringLiteral("Enregistrer"));
    formLayout->addWidget(m_save, 0, Qt::AlignLeft);
    layout->addWidget(glassPanel(form, 14, 0));

    layout->addWidget(theme::makeLabel(QStringLiteral("Historique des factures"), theme::font(TextStyle::Caption, QFont::Bold),
                            theme::black(0.5)));
    m_history = new SupplierHistoryModel(this);
    m_historyView = new QListView;
    m_historyView->setModel(m_history);
    m_historyView->setItemDelegate(new HistoryDelegate(*m_history, m_historyView));
    m_historyView->setUniformItemSizes(true);
    m_historyView->setFrameShape(QFrame::NoFrame);
    // At 24 pixels a row, 240 leaves room for ten invoices; longer histories scroll.
    m_historyView->setMaximumHeight(240);
    m_historyView->setAccessibleName(QStringLiteral("Historique des factures"));
    m_historyView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    styleSlimScrollBars(m_historyView, 6);
    m_historyView->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    layout->addWidget(m_historyView, 1);

    // 480 × 560, wider when the fields' texts need it.
    setFixedSize(std::max(480, layout->minimumSize().width()), 560);

    // textEdited() fires for user input only. With textChanged(), each setText() in refresh()
    // would be written back to the view model as an edit.
    connect(m_email, &QLineEdit::textEdited, &m_vm, &PurchasesViewModel::setEditSupplierEmail);
    connect(m_phone, &QLineEdit::textEdited, &m_vm, &PurchasesViewModel::setEditSupplierPhone);
    connect(m_address, &QLineEdit::textEdited, &m_vm, &PurchasesViewModel::setEditSupplierAddress);
    connect(m_terms, &QLineEdit::textEdited, &m_vm, &PurchasesViewModel::setEditSupplierPaymentTerms);
    connect(m_iban, &QLineEdit::textEdited, &m_vm, &PurchasesViewModel::setEditSupplierIban);
    // activated() likewise reports only a choice made by the user, not the setCurrentIndex() in
    // refresh().
    connect(m_regime, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_vm.setEditSupplierVatRegime(m_regime->itemData(index).toString());
    });
    connect(m_save, &QPushButton::clicked, this, [this] { m_vm.saveSupplierProfile(); });
    m_focus.add({{QStringLiteral("paymentTerms"), m_terms}});

    // Comes last because it fills the labels, history and fields created above.
    setDetail(std::move(detail));
}

// Replaces the heading and the history. The form is not filled from `detail`: refresh() takes its
// values from the view model, which must hold the matching edit values by then.
void SupplierDetailSheet::setDetail(PurchaseSupplierDetailDto detail)
{
    m_detail = std::move(detail);
    m_name->setText(m_detail.name ? qstr(*m_detail.name) : QStringLiteral("—"));
    m_caption->setText(detailCaption(m_detail));
    m_history->setRecords(m_detail.invoices.value_or(std::vector<PurchaseSupplierInvoiceDto> {}));
    refresh();
}

void SupplierDetailSheet::refresh()
{
    // setText() moves the cursor to the end and drops the undo history, so it is skipped when the
    // text already matches, as it does right after a keystroke.
    const auto show = [](QLineEdit* edit, const QString& text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    show(m_email, m_vm.editSupplierEmail());
    show(m_phone, m_vm.editSupplierPhone());
    show(m_address, m_vm.editSupplierAddress());
    show(m_terms, m_vm.editSupplierPaymentTerms());
    show(m_iban, m_vm.editSupplierIban());
    // A regime the server sent that is neither option shows no choice.
    m_regime->setCurrentIndex(m_regime->findData(m_vm.editSupplierVatRegime()));
    const bool saving = m_vm.isSavingSupplier();
    // The spinner takes the place of the label while saving, and the minimum width of 90 keeps the
    // empty button from shrinking. The accessible name was set separately, so it remains
    // "Enregistrer".
    m_save->setText(saving ? QString() : QStringLiteral("Enregistrer"));
    m_save->setProgressVisible(saving);
    m_save->setMinimumWidth(saving ? 90 : 0);
    // "Enregistrer" stays enabled while the save runs; the keyboard goes back to the field.
    if (saving)
        focus::leaveButton(*m_save);
    m_focus.follow();
}

} // namespace vermix
