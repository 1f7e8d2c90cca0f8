#pragma once

// The "Nouvelle facture" sheet, 520 wide: the kind picker (Standard, Acompte,
// Solde, Situation), customer, business line, group reference, then the lines
// for a standard invoice or the contract figures for the other kinds, payment
// terms and notes. A field the kind hides keeps its text.

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QPointer>
#include <QWidget>

#include <map>

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace vermix {

class BusinessLinePicker;
class GlassPrimaryButton;
class GrowingNotesField;
class LineEditorRows;

class InvoiceFormSheet : public QWidget {
    Q_OBJECT

public:
    explicit InvoiceFormSheet(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    // The kind picker's segments, in order, with the value each stands for.
    static const std::vector<std::pair<QString, QString>>& kinds();
    QPushButton* kindSegment(const QString& kind) const { return m_kinds.at(kind); }
    QLineEdit* customerField() const { return m_customer; }
    BusinessLinePicker* businessLinePicker() const { return m_businessLine; }
    QLineEdit* groupRefField() const { return m_groupRef; }
    LineEditorRows* lineEditor() const { return m_lines; }
    QWidget* contractRow() const { return m_contractRow; }
    QWidget* depositRow() const { return m_depositRow; }
    QWidget* progressRow() const { return m_progressRow; }
    QWidget* vatRow() const { return m_vatRow; }
    QLineEdit* contractField() const { return m_contract; }
    QLineEdit* depositField() const { return m_deposit; }
    QLineEdit* progressField() const { return m_progress; }
    QLineEdit* vatField() const { return m_vat; }
    QLineEdit* termsField() const { return m_terms; }
    GrowingNotesField* notesField() const { return m_notes; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* createButton() const { return m_create; }

private:
    QPointer<BillingViewModel> m_vm;
    FieldFocusFollower m_focus;
    std::map<QString, QPushButton*> m_kinds;
    QLineEdit* m_customer = nullptr;
    BusinessLinePicker* m_businessLine = nullptr;
    QLineEdit* m_groupRef = nullptr;
    LineEditorRows* m_lines = nullptr;
    QWidget* m_contractRow = nullptr;
    QWidget* m_depositRow = nullptr;
    QWidget* m_progressRow = nullptr;
    QWidget* m_vatRow = nullptr;
    QLineEdit* m_contract = nullptr;
    QLineEdit* m_deposit = nullptr;
    QLineEdit* m_progress = nullptr;
    QLineEdit* m_vat = nullptr;
    QLineEdit* m_terms = nullptr;
    GrowingNotesField* m_notes = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_create = nullptr;
};

} // namespace vermix
