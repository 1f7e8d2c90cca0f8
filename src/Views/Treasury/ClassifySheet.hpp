#pragma once

// "Classer l'opération": the window-modal sheet that turns one bank
// transaction into an accounting entry. It copies the record's editable
// fields when it opens, shows the server's suggestion, and on "Classer"
// hands its choices and typed amounts to the view model, which checks the
// amounts, sends the classification and closes the sheet on success. A
// refusal leaves the sheet open with what was typed.

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;

class ClassifySheet : public QDialog {
    Q_OBJECT

public:
    ClassifySheet(TreasuryViewModel& vm, const ClassifySheetData& sheet, QWidget* parent = nullptr);

    std::int64_t identity() const { return m_identity; }

    // The banner's sentence for a confidence and a source.
    static QString suggestionBannerText(double confidence, const std::optional<std::string>& source);
    // Whether the record's suggestion shows a banner.
    static bool showsBanner(const ClassifySheetData& sheet);

    QComboBox* partyTypePicker() const { return m_partyType; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* thirdPartyPicker() const { return m_thirdParty; }
    QCheckBox* createSwitch() const { return m_create; }
    QLineEdit* familyField() const { return m_family; }
    QComboBox* accountPicker() const { return m_account; }
    QLineEdit* grossField() const { return m_gross; }
    QLineEdit* feeField() const { return m_fee; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* confirmButton() const { return m_confirm; }
    QLabel* bannerLabel() const { return m_banner; }
    QLabel* errorLabel() const { return m_error; }
    bool isSaving() const { return m_isSaving; }

    // "Classer": writes the choices back and awaits the view model.
    QCoro::Task<> confirm();

private:
    void syncThirdPartyPicker();
    void setSaving(bool saving);

    QPointer<TreasuryViewModel> m_vm;
    FieldFocusFollower m_focus;
    std::int64_t m_identity = 0;
    bool m_isSaving = false;
    QComboBox* m_partyType = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_thirdParty = nullptr;
    QCheckBox* m_create = nullptr;
    QLineEdit* m_family = nullptr;
    QComboBox* m_account = nullptr;
    QLineEdit* m_gross = nullptr;
    QLineEdit* m_fee = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_confirm = nullptr;
    QLabel* m_banner = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace vermix
