#pragma once

// "Modifier l'affectation": the window-modal sheet that reassigns a booked
// bank entry. It copies the record's choices when it opens; the fields shown
// follow the party type ("Autre": the account; otherwise the third party and
// its creation switch), hidden fields keep their values. "Enregistrer" writes
// all four values back and awaits the view model, which closes the sheet on
// success; a refusal leaves it open with what was chosen.

#include "ViewModels/Treasury/BookedEntriesViewModel.hpp"

#include <QDialog>
#include <QPointer>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;

class ReclassifySheet : public QDialog {
    Q_OBJECT

public:
    ReclassifySheet(BookedEntriesViewModel& vm, const ReclassifySheetData& sheet, QWidget* parent = nullptr);

    std::int64_t identity() const { return m_identity; }
    // "Écriture #42 · 2025-03-18".
    static QString entryLine(const AccountingEntryDto& entry);

    QComboBox* partyTypePicker() const { return m_partyType; }
    QWidget* accountBlock() const { return m_accountBlock; }
    QComboBox* accountPicker() const { return m_account; }
    QWidget* partyBlock() const { return m_partyBlock; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* thirdPartyPicker() const { return m_thirdParty; }
    QCheckBox* createSwitch() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* confirmButton() const { return m_confirm; }
    bool isSaving() const { return m_isSaving; }

    // "Enregistrer".
    QCoro::Task<> confirm();

private:
    void syncFields();
    void setSaving(bool saving);

    QPointer<BookedEntriesViewModel> m_vm;
    std::int64_t m_identity = 0;
    bool m_isSaving = false;
    QComboBox* m_partyType = nullptr;
    QWidget* m_accountBlock = nullptr;
    QComboBox* m_account = nullptr;
    QWidget* m_partyBlock = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_thirdParty = nullptr;
    QCheckBox* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_confirm = nullptr;
};

} // namespace vermix
