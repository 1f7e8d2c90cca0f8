/*
 * Fills, checks and sends the customer form, and runs the deletions, account repairs, line moves
 * and register look-ups beside it. The lists, the line filter and the open sheet stay in the
 * owning billing view model: this code reads them there and asks the owner to reload after a
 * write. Each write builds its request and its steps first, with everything they need copied, then
 * hands both to runWrite() under a key. The look-up instead takes a load token, so a newer look-up
 * or a reopened form makes its answer stale. Its result reaches the form only through
 * applyCustomerSiretInfo().
 */
#include "ViewModels/Billing/CustomersViewModel.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Billing/BillingLines.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"
#include "ViewModels/SiretNumber.hpp"

#include <QStringList>

namespace vermix {

namespace {

const QString kCustomersPath = QStringLiteral("/api/v1/billing/customers");
const QString kRepairPath = QStringLiteral("/api/v1/billing/customers/repair-accounts");
const QString kBusinessLinesPath = QStringLiteral("/api/v1/billing/business-lines");

// The keys of these three writes serve twice: runWrite() receives them and isWriting() reads them,
// so the busy states below need no flags of their own.
const QString kSaveWrite = QStringLiteral("customer:save");
const QString kRepairWrite = QStringLiteral("customer:repair");
const QString kCreateLineWrite = QStringLiteral("businessLine:create");

// Register look-ups are latest-wins among themselves.
constexpr int kSiretLoad = 0;

QString idText(std::int64_t id)
{
    return qstr(numtext::integer(id));
}

// Customer 12 gives "/api/v1/billing/customers/12"; saving, deleting and moving a customer share
// this path and differ by verb and body.
QString customerPath(std::int64_t id)
{
    return kCustomersPath + QLatin1Char('/') + idText(id);
}

// An empty form field becomes an absent value in the body, not an empty string. Spaces alone count
// as text and are kept.
std::optional<std::string> unlessEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return stdstr(text);
}

// The way back from unlessEmpty(): an absent value and a stored empty one both show as an empty
// field.
QString text(const std::optional<std::string>& value)
{
    return value ? qstr(*value) : QString();
}

// Blank for the postal line: the space separators and the tab (line breaks are text).
bool isBlank(const QString& value)
{
    // Goes by code point category, so a no-break space counts as blank too. An empty text never
    // enters the loop and is blank.
    for (const char32_t point : value.toUcs4())
        if (point != U'\t' && QChar::category(point) != QChar::Separator_Space)
            return false;
    return true;
}

// Lists what lost its customer link, leaving out counts that are absent or zero. With 2 invoices,
// 0 quotes and 5 entry lines the suffix is " (2 facture(s), 5 écriture(s) déclassé(s))"; with none
// the parentheses go as well.
QString deletedMessage(const QString& name, const DeleteCustomerResult& result)
{
    QStringList items;
    const auto add = [&](const std::optional<std::int64_t>& count, const QString& what) {
        if (count && *count >= 1)
            items << idText(*count) + what;
    };
    add(result.invoicesDeclassified, QStringLiteral(" facture(s)"));
    add(result.quotesDeclassified, QStringLiteral(" devis"));
    add(result.entryLinesDeclassified, QStringLiteral(" écriture(s)"));
    const QString suffix = items.isEmpty() ? QString()
                                           : QStringLiteral(" (") + items.join(QStringLiteral(", ")) + QStringLiteral(" déclassé(s))");
    return QStringLiteral("Client \"") + name + QStringLiteral("\" supprimé") + suffix + QLatin1Char('.');
}

// Absent counts read as 0 here. For 3 repaired out of 40 checked the text is "3 compte(s) client
// corrigé(s) sur 40."; the collision sentence is added from one collision up.
QString repairedMessage(const RepairCustomerAccountsResult& result)
{
    QString message = idText(result.repairedCount.value_or(0)) + QStringLiteral(" compte(s) client corrigé(s) sur ")
        + idText(result.checkedCount.value_or(0)) + QLatin1Char('.');
    if (result.collisionsFixed && *result.collisionsFixed >= 1)
        message += QLatin1Char(' ') + idText(*result.collisionsFixed) + QStringLiteral(" collision(s) de compte corrigée(s).");
    return message;
}

} // namespace

// No parent is given to the base, because the owner holds this object in a unique_ptr and destroys
// it. The owner must outlive it, since the methods here read its lists.
CustomersViewModel::CustomersViewModel(ApiService& api, ToastService& toast, BillingViewModel& owner)
    : ModuleViewModel(api, toast)
    , m_owner(owner)
{
}

CustomersViewModel::~CustomersViewModel() = default;

// ---- Form ----------------------------------------------------------------------------------

void CustomersViewModel::setText(QString& field, const QString& value)
{
    // An unchanged value raises no notification, so a view writing back the text it has just been
    // given does not start another round.
    if (field == value)
        return;
    field = value;
    notify();
}

void CustomersViewModel::setCustomerFormName(const QString& value) { setText(m_name, value); }
void CustomersViewModel::setCustomerFormEmail(const QString& value) { setText(m_email, value); }
void CustomersViewModel::setCustomerFormPhone(const QString& value) { setText(m_phone, value); }
void CustomersViewModel::setCustomerFormAddress(const QString& value) { setText(m_address, value); }
void CustomersViewModel::setCustomerFormPaymentTermsDays(const QString& value) { setText(m_paymentTermsDays, value); }
void CustomersViewModel::setCustomerFormIban(const QString& value) { setText(m_iban, value); }
void CustomersViewModel::setCustomerFormSiret(const QString& value) { setText(m_siret, value); }
void CustomersViewModel::setCustomerFormSiren(const QString& value) { setText(m_siren, value); }
void CustomersViewModel::setCustomerFormVatNumber(const QString& value) { setText(m_vatNumber, value); }
void CustomersViewModel::setCustomerFormVatRegime(const QString& regime) { setText(m_vatRegime, regime); }

void CustomersViewModel::setCustomerFormIsCompany(bool isCompany)
{
    if (m_isCompany == isCompany)
        return;
    m_isCompany = isCompany;
    notify();
}

void CustomersViewModel::setCustomerFormBusinessLineId(std::optional<std::int64_t> lineId)
{
    if (m_businessLineId == lineId)
        return;
    m_businessLineId = lineId;
    notify();
}

bool CustomersViewModel::isSavingCustomer() const
{
    return isWriting(kSaveWrite);
}

bool CustomersViewModel::isRepairingAccounts() const
{
    return isWriting(kRepairWrite);
}

bool CustomersViewModel::isCreatingBusinessLine() const
{
    return isWriting(kCreateLineWrite);
}

// Looks only in the list the owner holds now, so an id outside that list gives nothing. The copy
// returned stays valid when the list is replaced.
std::optional<BillingCustomerDto> CustomersViewModel::loadedCustomer(std::int64_t id) const
{
    for (const BillingCustomerDto& customer : m_owner.customers())
        if (customer.id == id)
            return customer;
    return std::nullopt;
}

// ---- Customer operations ---------------------------------------------------------------------

void CustomersViewModel::openCustomerForm(const std::optional<BillingCustomerDto>& customer)
{
    // This id later decides between creation and update: confirmSaveCustomer() posts when it is
    // empty and puts to the customer's own path when it is set.
    m_editingCustomerId = customer ? std::optional<std::int64_t>(customer->id) : std::nullopt;
    m_name = customer ? text(customer->name) : QString();
    m_email = customer ? text(customer->email) : QString();
    m_phone = customer ? text(customer->phone) : QString();
    m_address = customer ? text(customer->address) : QString();
    // Stored terms of 45 show as "45"; a new customer, or one without terms, starts at "30".
    m_paymentTermsDays = customer && customer->paymentTermsDays ? idText(*customer->paymentTermsDays) : QStringLiteral("30");
    m_iban = customer ? text(customer->iban) : QString();
    m_siret = customer ? text(customer->siret) : QString();
    m_siren = customer ? text(customer->siren) : QString();
    m_vatNumber = customer ? text(customer->vatNumber) : QString();
    // A customer whose flag is absent is treated as a company, as is a new one.
    m_isCompany = customer ? customer->isCompany.value_or(true) : true;
    m_vatRegime = customer && customer->vatRegime ? qstr(*customer->vatRegime) : vatregime::debits;
    // Without a line of its own, the form starts on the line the customer list is filtered by, or
    // on none when there is no filter.
    m_businessLineId = customer && customer->businessLineId ? customer->businessLineId : m_owner.selectedCustomersLineFilter();
    // A look-up still running belongs to the form as it was: its answer is dropped.
    loads().begin(kSiretLoad);
    // Has to be cleared here: the dropped look-up returns before it reaches its own reset, and the
    // form would go on showing a check in progress.
    m_isVerifyingSiret = false;
    m_siretResult.reset();
    m_siretError.reset();
    notify();
    // Comes last, so the sheet opens on fields already filled.
    m_owner.setActiveSheet(BillingSheetKind::customerForm());
}

QCoro::Task<> CustomersViewModel::confirmSaveCustomer()
{
    // Tested ahead of the field checks, so a second click during a save brings up no refusal for a
    // form already sent.
    if (isSavingCustomer())
        co_return;
    if (m_name.isEmpty()) {
        refuseField(QStringLiteral("customer"), QStringLiteral("name"), customerNameRequiredMessage());
        co_return;
    }
    // The terms are read before any body is built. A refusal ends the save here, with the field's
    // label put in front of the reason.
    const IntegerReading terms = readFormInteger(m_paymentTermsDays);
    if (terms.refusal) {
        refuseField(QStringLiteral("customer"), QStringLiteral("paymentTermsDays"),
                    QStringLiteral("Délai paiement (j) — ") + *terms.refusal);
        co_return;
    }

    // A private person's registry numbers are never sent, even when filled.
    const auto registry = [this](const QString& value) { return m_isCompany ? unlessEmpty(value) : std::nullopt; };
    // Copied because the success message is built after the answer, when the form may already hold
    // another customer.
    const QString name = m_name;
    const std::optional<std::int64_t> editing = m_editingCustomerId;

    // Both branches answer with the same type, so one function can carry either request. The
    // bodies are filled now and captured by value: typing during the send does not alter what goes
    // out.
    std::function<QCoro::Task<EmptyResponse>()> request;
    if (editing) {
        UpdateCustomerBody body;
        body.name = stdstr(m_name);
        body.email = unlessEmpty(m_email);
        body.phone = unlessEmpty(m_phone);
        body.address = unlessEmpty(m_address);
        body.paymentTermsDays = terms.value;
        body.iban = unlessEmpty(m_iban);
        body.businessLineId = m_businessLineId;
        body.isCompany = m_isCompany;
        body.vatRegime = stdstr(m_vatRegime);
        body.siret = registry(m_siret);
        body.siren = registry(m_siren);
        body.vatNumber = registry(m_vatNumber);
        const QString path = customerPath(*editing);
        request = [this, path, body] { return api().put<EmptyResponse>(path, body); };
    } else {
        CreateCustomerBody body;
        body.name = stdstr(m_name);
        body.email = unlessEmpty(m_email);
        body.phone = unlessEmpty(m_phone);
        body.address = unlessEmpty(m_address);
        body.paymentTermsDays = terms.value;
        body.iban = unlessEmpty(m_iban);
        body.siret = registry(m_siret);
        body.siren = registry(m_siren);
        body.vatNumber = registry(m_vatNumber);
        body.businessLineId = m_businessLineId;
        body.isCompany = m_isCompany;
        body.vatRegime = stdstr(m_vatRegime);
        request = [this, body] { return api().post<EmptyResponse>(kCustomersPath, body); };
    }

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    steps.successMessage = [name, editing](const EmptyResponse&) {
        return QStringLiteral("Client \"") + name + (editing ? QStringLiteral("\" mis à jour.") : QStringLiteral("\" créé."));
    };
    steps.toastBeforeReload = true;
    // Closing the sheet is tied to success, so after a failure the form stays open with its texts
    // for another try.
    steps.onSuccess = [this](const EmptyResponse&) { m_owner.setActiveSheet(std::nullopt); };
    steps.reload = [this] { return m_owner.loadCustomers(); };
    co_await runWrite<EmptyResponse>(kSaveWrite, std::move(request), std::move(steps));
}

// The customer is taken by value: a coroutine keeps its own copy of such a parameter, while a
// reference into the list could dangle once the list is reloaded.
QCoro::Task<> CustomersViewModel::deleteCustomer(BillingCustomerDto customer)
{
    const QString name = text(customer.name);
    const QString path = customerPath(customer.id);
    WriteSteps<DeleteCustomerResult> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.successMessage = [name](const DeleteCustomerResult& result) { return deletedMessage(name, result); };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return m_owner.loadCustomers(); };
    std::function<QCoro::Task<DeleteCustomerResult>()> request = [this, path] {
        return api().del<DeleteCustomerResult>(path);
    };
    // The key carries the id, as in "customer:delete:12", so deleting one customer does not block
    // deleting another.
    const QString key = QStringLiteral("customer:delete:") + idText(customer.id);
    co_await runWrite<DeleteCustomerResult>(key, std::move(request), std::move(steps));
}

// Works on the accounts as a whole, hence one fixed key and an empty body. The customers are
// reloaded afterwards because the list may show the accounts just corrected.
QCoro::Task<> CustomersViewModel::repairCustomerAccounts()
{
    WriteSteps<RepairCustomerAccountsResult> steps;
    steps.failurePrefix = QStringLiteral("Réparation impossible : ");
    steps.successMessage = [](const RepairCustomerAccountsResult& result) { return repairedMessage(result); };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return m_owner.loadCustomers(); };
    std::function<QCoro::Task<RepairCustomerAccountsResult>()> request = [this] {
        return api().post<RepairCustomerAccountsResult>(kRepairPath, EmptyResponse {});
    };
    co_await runWrite<RepairCustomerAccountsResult>(kRepairWrite, std::move(request), std::move(steps));
}

// ---- Register look-up --------------------------------------------------------------------------

QCoro::Task<> CustomersViewModel::verifyCustomerSiret()
{
    // Foreign numerals are tested first, so they get their own message even when no usable digit
    // is left.
    const SiretDigits typed = siretDigits(m_siret);
    if (typed.hasForeignNumerals || typed.digits.isEmpty()) {
        // Nothing is sent; an earlier result stays beside the message.
        m_siretError = typed.hasForeignNumerals ? siretForeignNumeralsMessage()
                                                : QStringLiteral("Renseignez d'abord un SIRET.");
        notify();
        co_return;
    }
    // The view model can be destroyed while the register answers. The pointer turns null in that
    // case, and it must be tested before loads(), which is itself a member call.
    QPointer<CustomersViewModel> self(this);
    const LoadGuard::Token token = loads().begin(kSiretLoad);
    m_isVerifyingSiret = true;
    m_siretError.reset();
    m_siretResult.reset();
    notify();
    SiretLookup lookup = co_await lookUpSiret(api(), typed.digits);
    // A stale answer leaves everything alone, the busy flag included: the look-up or the form that
    // replaced it has already set those fields.
    if (!self || !loads().isCurrent(token, kSiretLoad))
        co_return;
    // Result and error are both replaced, so nothing from an earlier look-up remains beside the
    // new answer.
    m_siretResult = std::move(lookup.result);
    m_siretError = std::move(lookup.error);
    m_isVerifyingSiret = false;
    notify();
}

// Joins the street part and the postal line: "1 rue Haute", "75001" and "Paris" give "1 rue Haute,
// 75001 Paris". A missing part leaves no stray comma, and with no part at all the answer is empty,
// which lets the caller keep the typed address.
std::optional<QString> CustomersViewModel::composedAddress(const SiretVerificationDto& result)
{
    QStringList parts;
    if (result.address && !result.address->empty())
        parts << qstr(*result.address);
    QStringList postal;
    if (result.postalCode)
        postal << qstr(*result.postalCode);
    if (result.city)
        postal << qstr(*result.city);
    const QString postalLine = postal.join(QLatin1Char(' '));
    // A postal code and a city that are both present but empty join into a single space, which
    // isEmpty() would let through.
    if (!isBlank(postalLine))
        parts << postalLine;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

// Does nothing unless the register found the company. Values that are absent or empty leave the
// typed text in place, and fields other than name, SIRET and address are not touched.
void CustomersViewModel::applyCustomerSiretInfo()
{
    if (!m_siretResult || !m_siretResult->found)
        return;
    const SiretVerificationDto& result = *m_siretResult;
    if (result.companyName && !result.companyName->empty())
        m_name = qstr(*result.companyName);
    if (result.siret && !result.siret->empty())
        m_siret = qstr(*result.siret);
    if (const auto address = composedAddress(result))
        m_address = *address;
    notify();
}

// ---- Business lines ------------------------------------------------------------------------------

QCoro::Task<bool> CustomersViewModel::createBusinessLine(QString name)
{
    // An empty name is turned down without a message; the caller learns of it from the false
    // result.
    if (name.isEmpty())
        co_return false;
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Création impossible : ");
    steps.successMessage = [name](const EmptyResponse&) {
        return QStringLiteral("Activité \"") + name + QStringLiteral("\" créée.");
    };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return m_owner.loadBusinessLines(); };
    CreateBusinessLineBody body {stdstr(name)};
    std::function<QCoro::Task<EmptyResponse>()> request = [this, body] {
        return api().post<EmptyResponse>(kBusinessLinesPath, body);
    };
    // Awaited for its outcome, so the caller can tell a created line from a failed one.
    const Outcome<EmptyResponse> result = co_await runWrite<EmptyResponse>(kCreateLineWrite, std::move(request), std::move(steps));
    co_return result.ok();
}

void CustomersViewModel::setCustomersLineFilter(std::optional<std::int64_t> lineId)
{
    // Stored before the reload because loadCustomers() takes no argument and has to find the new
    // filter in the owner.
    m_owner.setSelectedCustomersLineFilter(lineId);
    // Not awaited: a QCoro task starts running when called and goes on after its handle is
    // dropped, so this method returns at once.
    m_owner.loadCustomers();
}

QCoro::Task<> CustomersViewModel::reassignCustomer(BillingCustomerDto customer, std::optional<std::int64_t> lineId)
{
    // An unnamed customer appears as "Client" in the message, which would otherwise begin with a
    // blank.
    const QString name = customer.name ? qstr(*customer.name) : QStringLiteral("Client");
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Déplacement impossible : ");
    // The line's name as the list holds it when the answer arrives.
    steps.successMessage = [this, name, lineId](const EmptyResponse&) {
        // This label stands for a move out of every line, and also for a line id that the loaded
        // list does not hold.
        QString lineName = QStringLiteral("Non catégorisé");
        if (lineId) {
            for (const BusinessLineDto& line : m_owner.businessLines()) {
                if (line.id == *lineId) {
                    lineName = qstr(line.name);
                    break;
                }
            }
        }
        return name + QStringLiteral(" déplacé vers \"") + lineName + QStringLiteral("\" — compte 411 mis à jour.");
    };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return m_owner.loadCustomers(); };
    // An empty lineId asks for no line. The request uses the same path and verb as a form save,
    // but its body is built from the line alone.
    ReassignCustomerBody body {lineId};
    const QString path = customerPath(customer.id);
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] {
        return api().put<EmptyResponse>(path, body);
    };
    // The same move twice sends once; a move elsewhere still goes.
    const QString key = QStringLiteral("customer:move:") + idText(customer.id) + QLatin1Char(':')
        + (lineId ? idText(*lineId) : QStringLiteral("none"));
    co_await runWrite<EmptyResponse>(key, std::move(request), std::move(steps));
}

} // namespace vermix
