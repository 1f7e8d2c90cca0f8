#pragma once

// The "Nouveau client" / "Modifier le client" sheet, 460 wide: company or
// private person, name, the register block (SIRET with "Vérifier", SIREN, VAT
// number, the register's message and card) for a company, the business line,
// the VAT regime, contact fields, IBAN and payment terms, then "Annuler" and
// the save button. Every field edits the view model's customer form; the
// sheet checks nothing beyond enabling its buttons.

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class BusinessLinePicker;
class GlassPrimaryButton;

class CustomerFormSheet : public QWidget {
    Q_OBJECT

public:
    explicit CustomerFormSheet(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    // The sheet's title for the form's mode.
    static QString titleFor(const BillingViewModel& vm);

    QLabel* titleLabel() const { return m_title; }
    QPushButton* companySegment() const { return m_company; }
    QPushButton* privateSegment() const { return m_private; }
    QLineEdit* nameField() const { return m_name; }
    QWidget* registryBlock() const { return m_registry; }
    QLineEdit* siretField() const { return m_siret; }
    QPushButton* verifyButton() const { return m_verify; }
    QLineEdit* sirenField() const { return m_siren; }
    QLineEdit* vatNumberField() const { return m_vatNumber; }
    QLabel* registryMessage() const { return m_message; }
    QWidget* registryCard() const { return m_card; }
    QLabel* cardTitle() const { return m_cardTitle; }
    QLabel* cardAddress() const { return m_cardAddress; }
    QLabel* cardClosedWarning() const { return m_cardClosed; }
    QPushButton* useRegistryButton() const { return m_useRegistry; }
    QWidget* businessLineBlock() const { return m_lineBlock; }
    BusinessLinePicker* businessLinePicker() const { return m_businessLine; }
    QComboBox* vatRegimePicker() const { return m_regime; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* addressField() const { return m_address; }
    QLineEdit* ibanField() const { return m_iban; }
    QLineEdit* paymentTermsField() const { return m_terms; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* saveButton() const { return m_save; }

private:
    QPointer<BillingViewModel> m_vm;
    FieldFocusFollower m_focus;
    QLabel* m_title = nullptr;
    QPushButton* m_company = nullptr;
    QPushButton* m_private = nullptr;
    QLineEdit* m_name = nullptr;
    QWidget* m_registry = nullptr;
    QLineEdit* m_siret = nullptr;
    QPushButton* m_verify = nullptr;
    QLineEdit* m_siren = nullptr;
    QLineEdit* m_vatNumber = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_card = nullptr;
    QLabel* m_cardTitle = nullptr;
    QLabel* m_cardAddress = nullptr;
    QLabel* m_cardClosed = nullptr;
    QPushButton* m_useRegistry = nullptr;
    QWidget* m_lineBlock = nullptr;
    BusinessLinePicker* m_businessLine = nullptr;
    QComboBox* m_regime = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_iban = nullptr;
    QLineEdit* m_terms = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
