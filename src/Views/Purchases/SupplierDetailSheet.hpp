#pragma once

// A supplier's record sheet: name and totals, the contact form (e-mail,
// telephone, address, payment terms, IBAN, VAT regime) with its save button,
// and the history of its invoices. The form edits the view model's texts.

#include "Views/DesignSystem/RecordListModel.hpp"
#include "Models/PurchaseModels.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QAbstractListModel>
#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace vermix {

class GlassPrimaryButton;
class PurchasesViewModel;

class SupplierHistoryModel : public RecordListModel<PurchaseSupplierInvoiceDto> {
    Q_OBJECT

public:
    using RecordListModel::RecordListModel;

    const PurchaseSupplierInvoiceDto& invoice(int row) const { return record(row); }
    QVariant data(const QModelIndex& index, int role) const override;
    // The three texts of a line: number, date, amount.
    static QStringList lineTexts(const PurchaseSupplierInvoiceDto& invoice);

};

class SupplierDetailSheet : public QDialog {
    Q_OBJECT

public:
    SupplierDetailSheet(PurchasesViewModel& vm, PurchaseSupplierDetailDto detail, QWidget* parent = nullptr);

    // Shows another (or a refreshed) record.
    void setDetail(PurchaseSupplierDetailDto detail);
    // Redraws the form from the view model's texts.
    void refresh();

    const PurchaseSupplierDetailDto& detail() const { return m_detail; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* captionLabel() const { return m_caption; }
    QToolButton* closeButton() const { return m_close; }
    QLineEdit* emailEdit() const { return m_email; }
    QLineEdit* phoneEdit() const { return m_phone; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* termsEdit() const { return m_terms; }
    QLineEdit* ibanEdit() const { return m_iban; }
    QComboBox* regimePicker() const { return m_regime; }
    GlassPrimaryButton* saveButton() const { return m_save; }
    SupplierHistoryModel* history() const { return m_history; }

private:
    PurchasesViewModel& m_vm;
    FieldFocusFollower m_focus;
    PurchaseSupplierDetailDto m_detail;
    QLabel* m_name = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_close = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_terms = nullptr;
    QLineEdit* m_iban = nullptr;
    QComboBox* m_regime = nullptr;
    GlassPrimaryButton* m_save = nullptr;
    SupplierHistoryModel* m_history = nullptr;
    QListView* m_historyView = nullptr;
};

} // namespace vermix
