#pragma once

// The card of the last analysed invoice: its confidence, the recognised fields
// to check and correct, the entry the server proposes, the recognised text,
// and the button that saves the corrections and then posts the invoice. The
// fields are seeded afresh whenever another result is shown.

#include "Models/PurchaseModels.hpp"
#include "ViewModels/Purchases/InvoiceEditableFields.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class ActivityIndicator;
class ConfidenceBadge;
class GlassPrimaryButton;
class InvoiceEditFieldsGrid;
class PurchasesViewModel;

class AnalyzeResultCard : public QWidget {
    Q_OBJECT

public:
    explicit AnalyzeResultCard(PurchasesViewModel& vm, QWidget* parent = nullptr);

    // Shows the view model's result (reseeding the fields when it changed).
    void refresh();

    std::int64_t shownInvoiceId() const { return m_result.invoiceId; }
    bool isSaving() const { return m_isSaving; }
    bool isOcrExpanded() const;
    InvoiceEditFieldsGrid* grid() const { return m_grid; }
    ConfidenceBadge* badge() const { return m_badge; }
    QWidget* proposalBox() const { return m_proposal; }
    QToolButton* ocrToggle() const { return m_ocrToggle; }
    QPlainTextEdit* ocrText() const { return m_ocrText; }
    QPushButton* ignoreButton() const { return m_ignore; }
    GlassPrimaryButton* postButton() const { return m_post; }
    // The proposal's rows as shown: account, label, debit, credit.
    QStringList proposalRows() const { return m_proposalRows; }

private:
    void showResult();
    void rebuildProposal();
    QCoro::Task<> post();

    PurchasesViewModel& m_vm;
    FieldFocusFollower m_focus;
    PurchaseAnalyzeResultDto m_result;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
    bool m_isSaving = false;
    ConfidenceBadge* m_badge = nullptr;
    InvoiceEditFieldsGrid* m_grid = nullptr;
    QWidget* m_proposal = nullptr;
    QVBoxLayout* m_proposalLayout = nullptr;
    QStringList m_proposalRows;
    QWidget* m_ocr = nullptr;
    QToolButton* m_ocrToggle = nullptr;
    QPlainTextEdit* m_ocrText = nullptr;
    QPushButton* m_ignore = nullptr;
    ActivityIndicator* m_progress = nullptr;
    GlassPrimaryButton* m_post = nullptr;
};

} // namespace vermix
