#pragma once

// The "Nouveau devis" sheet, 480 wide: customer, business line (when any is
// loaded), title, validity in days, the lines and the notes, then "Annuler"
// and "Créer le devis". Every field edits the view model's shared form; the
// sheet checks and computes nothing.

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vermix {

class BusinessLinePicker;
class GlassPrimaryButton;
class GrowingNotesField;
class LineEditorRows;

class QuoteFormSheet : public QWidget {
    Q_OBJECT

public:
    explicit QuoteFormSheet(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLineEdit* customerField() const { return m_customer; }
    BusinessLinePicker* businessLinePicker() const { return m_businessLine; }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* validityField() const { return m_validity; }
    LineEditorRows* lineEditor() const { return m_lines; }
    GrowingNotesField* notesField() const { return m_notes; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* createButton() const { return m_create; }

private:
    QPointer<BillingViewModel> m_vm;
    FieldFocusFollower m_focus;
    QLineEdit* m_customer = nullptr;
    BusinessLinePicker* m_businessLine = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_validity = nullptr;
    LineEditorRows* m_lines = nullptr;
    GrowingNotesField* m_notes = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_create = nullptr;
};

} // namespace vermix
