#pragma once

// The customers of the billing screen: the customer form and its register
// look-up, the customer writes (create, update, delete, account repair), the
// business lines and the moves of customers between them. Owned by the billing
// view model, whose lists, filter and sheet it reads and reloads; its
// changed() is forwarded to the owner's.
//
// Writes go through the shared write helper: a second start of the same save,
// deletion, repair, creation or move while it runs is ignored. A register
// look-up sends only ASCII digits; a newer look-up, or the form opened again,
// drops the answer of an older one.

#include "Models/AdminModels.hpp"
#include "Models/BillingModels.hpp"
// The base reaches the client through a QPointer, which needs the complete type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <cstdint>
#include <optional>

namespace vermix {

class BillingViewModel;

// The VAT regimes of a customer, as sent.
namespace vatregime {
inline const QString debits = QStringLiteral("debits");
inline const QString encaissements = QStringLiteral("encaissements");
} // namespace vatregime

class CustomersViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    CustomersViewModel(ApiService& api, ToastService& toast, BillingViewModel& owner);
    ~CustomersViewModel() override;

    // --- Customer form ------------------------------------------------------------
    // None while creating a customer.
    std::optional<std::int64_t> editingCustomerId() const { return m_editingCustomerId; }
    const QString& customerFormName() const { return m_name; }
    void setCustomerFormName(const QString& text);
    const QString& customerFormEmail() const { return m_email; }
    void setCustomerFormEmail(const QString& text);
    const QString& customerFormPhone() const { return m_phone; }
    void setCustomerFormPhone(const QString& text);
    const QString& customerFormAddress() const { return m_address; }
    void setCustomerFormAddress(const QString& text);
    const QString& customerFormPaymentTermsDays() const { return m_paymentTermsDays; }
    void setCustomerFormPaymentTermsDays(const QString& text);
    const QString& customerFormIban() const { return m_iban; }
    void setCustomerFormIban(const QString& text);
    const QString& customerFormSiret() const { return m_siret; }
    void setCustomerFormSiret(const QString& text);
    const QString& customerFormSiren() const { return m_siren; }
    void setCustomerFormSiren(const QString& text);
    const QString& customerFormVatNumber() const { return m_vatNumber; }
    void setCustomerFormVatNumber(const QString& text);
    bool customerFormIsCompany() const { return m_isCompany; }
    void setCustomerFormIsCompany(bool isCompany);
    // Sent as held, even a value the server sent that is neither regime.
    const QString& customerFormVatRegime() const { return m_vatRegime; }
    void setCustomerFormVatRegime(const QString& regime);
    std::optional<std::int64_t> customerFormBusinessLineId() const { return m_businessLineId; }
    void setCustomerFormBusinessLineId(std::optional<std::int64_t> lineId);
    bool isSavingCustomer() const;

    // --- Register look-up ----------------------------------------------------------
    bool isVerifyingCustomerSiret() const { return m_isVerifyingSiret; }
    const std::optional<SiretVerificationDto>& customerSiretResult() const { return m_siretResult; }
    const std::optional<QString>& customerSiretError() const { return m_siretError; }

    // --- Work in flight --------------------------------------------------------------
    bool isRepairingAccounts() const;
    bool isCreatingBusinessLine() const;

    // --- Customer operations -----------------------------------------------------------
    // Fills the form from `customer` (or a new customer's defaults, in the line
    // the list is filtered on), clears the register panel and opens the sheet.
    void openCustomerForm(const std::optional<BillingCustomerDto>& customer);
    // Creates, or updates the customer being edited; a failure keeps the sheet as typed.
    QCoro::Task<> confirmSaveCustomer();
    // The confirmation belongs to the row; this asks nothing.
    QCoro::Task<> deleteCustomer(BillingCustomerDto customer);
    QCoro::Task<> repairCustomerAccounts();

    // --- Register look-up ----------------------------------------------------------------
    QCoro::Task<> verifyCustomerSiret();
    // Copies the found company's name, SIRET and address into the form.
    void applyCustomerSiretInfo();
    // The address line a found result gives: its address, then postal code and
    // city; none when neither part has text.
    static std::optional<QString> composedAddress(const SiretVerificationDto& result);

    // --- Business lines -------------------------------------------------------------------
    // Answers whether the line was created (an empty name sends nothing).
    QCoro::Task<bool> createBusinessLine(QString name);
    // Filters the list on a line (none: every customer) and reloads it.
    void setCustomersLineFilter(std::optional<std::int64_t> lineId);
    // Moves a customer to a line, or to none.
    QCoro::Task<> reassignCustomer(BillingCustomerDto customer, std::optional<std::int64_t> lineId);
    // The loaded customer with this id, if the list holds one.
    std::optional<BillingCustomerDto> loadedCustomer(std::int64_t id) const;

private:
    void setText(QString& field, const QString& text);

    BillingViewModel& m_owner;

    std::optional<std::int64_t> m_editingCustomerId;
    QString m_name;
    QString m_email;
    QString m_phone;
    QString m_address;
    QString m_paymentTermsDays = QStringLiteral("30");
    QString m_iban;
    QString m_siret;
    QString m_siren;
    QString m_vatNumber;
    bool m_isCompany = true;
    QString m_vatRegime = vatregime::debits;
    std::optional<std::int64_t> m_businessLineId;

    bool m_isVerifyingSiret = false;
    std::optional<SiretVerificationDto> m_siretResult;
    std::optional<QString> m_siretError;
};

} // namespace vermix
