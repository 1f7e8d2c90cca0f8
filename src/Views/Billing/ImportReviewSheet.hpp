#pragma once

// "Facture importée", 460 wide: what the server recognised in an imported
// file, to check and correct before saving. The confidence badge, whether
// the customer was matched, the reviewed fields (InvoiceFieldsBlock), the
// entry the server proposes (its lines on a list model, drawn by a delegate),
// the recognised raw text folded under "Texte OCR brut", then "Plus tard" and
// "Enregistrer" (off while the customer is empty or a save runs).

#include "Models/BillingModels.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QToolButton;

namespace vermix {

class BillingViewModel;
class ConfidenceBadge;
class GlassPrimaryButton;
class InvoiceFieldsBlock;

class ProposalLinesModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setLines(std::vector<PurchaseProposalLineDto> lines);
    const PurchaseProposalLineDto& line(int row) const { return m_lines.at(std::size_t(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<PurchaseProposalLineDto> m_lines;
};

// Account, label, then the debit and credit cells (70 wide, right-aligned).
class ProposalLineDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int rowHeight();
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class ImportReviewSheet : public QWidget {
    Q_OBJECT

public:
    ImportReviewSheet(BillingViewModel& vm, SalesInvoiceAnalyzeResultDto result, QWidget* parent = nullptr);

    void refresh();
    const SalesInvoiceAnalyzeResultDto& result() const { return m_result; }

    ConfidenceBadge* confidenceBadge() const { return m_badge; }
    QLabel* matchLabel() const { return m_match; }
    InvoiceFieldsBlock* fields() const { return m_fields; }
    QWidget* preview() const { return m_preview; }
    QLabel* previewTitle() const { return m_previewTitle; }
    ProposalLinesModel* proposalModel() const { return m_proposal; }
    QToolButton* ocrToggle() const { return m_ocrToggle; }
    QLabel* ocrText() const { return m_ocrText; }
    QPushButton* laterButton() const { return m_later; }
    GlassPrimaryButton* saveButton() const { return m_save; }

private:
    QPointer<BillingViewModel> m_vm;
    FieldFocusFollower m_focus;
    SalesInvoiceAnalyzeResultDto m_result;
    ConfidenceBadge* m_badge = nullptr;
    QLabel* m_match = nullptr;
    InvoiceFieldsBlock* m_fields = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_previewTitle = nullptr;
    ProposalLinesModel* m_proposal = nullptr;
    QToolButton* m_ocrToggle = nullptr;
    QLabel* m_ocrText = nullptr;
    QPushButton* m_later = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
