#pragma once

// The quote and invoice lines: one row of four fields (description, quantity,
// unit price before VAT, VAT rate) and a remove button per line, edited by the
// line's identity, then "+ Ajouter une ligne". The fields take any text: the
// form's rules apply when it is sent.

#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vermix {

class LineEditorRows : public QWidget {
    Q_OBJECT

public:
    explicit LineEditorRows(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    struct Row {
        QUuid lineId;
        QLineEdit* description = nullptr;
        QLineEdit* quantity = nullptr;
        QLineEdit* unitPrice = nullptr;
        QLineEdit* vatRate = nullptr;
        QToolButton* remove = nullptr;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // The field of a line named by lineFieldKey(), or null.
    QWidget* fieldOf(const QString& key) const;
    QPushButton* addButton() const { return m_add; }

private:
    void rebuild();

    QPointer<BillingViewModel> m_vm;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPushButton* m_add = nullptr;
    std::vector<Row> m_rows;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
