/*
 * Holds the company record as editable texts and the shareholders with their add and edit forms,
 * and moves both between the server and the screen. A read takes a token for its kind, waits, and
 * drops its answer when the object is gone or a newer read of that kind has begun. A write checks
 * its form first, then gives runWrite() a request, the steps to run around it and a key that the
 * isSaving and isDeleting queries look up. Record texts come in through apply() and go out through
 * makeDto(), and the cancel snapshot takes the same two ways. startEdit() has to come before
 * save(), which does nothing outside edit mode.
 */
#include "ViewModels/Company/CompanyViewModel.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/SiretNumber.hpp"
#include "ViewModels/TypedAmount.hpp"
#include "ViewModels/Users/MemberRoles.hpp"

#include <QPointer>

#include <cmath>

namespace vermix {

namespace {

const QString kCompanyPath = QStringLiteral("/api/v1/company");
const QString kShareholdersPath = QStringLiteral("/api/v1/company/shareholders");
const QString kUsersPath = QStringLiteral("/api/v1/users");

// An add and an edit have separate keys, so isSavingShareholder() has to ask for both.
const QString kSaveWrite = QStringLiteral("company:save");
const QString kAddShareholderWrite = QStringLiteral("shareholder:add");
const QString kEditShareholderWrite = QStringLiteral("shareholder:edit");

// Reads are overtaken per kind: a shareholder reload does not make a company load or a SIRET check
// under way out of date.
enum LoadKind { kCompanyLoad, kShareholdersLoad, kMembersLoad, kSiretLoad };

using Field = CompanyViewModel::Field;

QString idText(std::int64_t id)
{
    return qstr(numtext::integer(id));
}

QString shareholderPath(std::int64_t id)
{
    return kShareholdersPath + QLatin1Char('/') + ApiService::pathSegment(idText(id));
}

// The id is part of the key, so two different shareholders can be removed at once while a second
// removal of the same one is ignored. Id 7 gives "shareholder:delete:7".
QString deleteShareholderWrite(std::int64_t id)
{
    return QStringLiteral("shareholder:delete:") + idText(id);
}

// The fallback stands in for an absent value, not for an empty one: a country sent as "" stays
// empty and does not become France.
QString text(const std::optional<std::string>& value, const QString& fallback = {})
{
    return value ? qstr(*value) : fallback;
}

// An empty text becomes no value instead of an empty string. Blanks are not trimmed here, so a
// text of spaces still counts as a value.
std::optional<std::string> unlessEmpty(const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    return stdstr(value);
}

// A whole capital as "%.0f" does ("500"); one with cents keeps them ("7622.45"),
// so that saving another field never rounds the capital away.
QString capitalText(double capital)
{
    // The finite test comes first because infinity equals its own truncation and would otherwise
    // pass for a whole number.
    if (std::isfinite(capital) && capital == std::trunc(capital))
        return qstr(numtext::noDecimals(capital));
    return qstr(numtext::shortest(capital));
}

// A whole number typed the French way ("12", "+12", "1 200"), through the
// shared whole-number reader; none when it does not read.
std::optional<std::int64_t> readWholeNumber(const QString& typed)
{
    const TypedNumber number = readTypedWhole(typed);
    // Empty and unreadable texts both end as nothing; the reader's own reason is dropped, which
    // suits a caller with one message for both.
    if (!number.value)
        return std::nullopt;
    return std::int64_t(*number.value);
}

} // namespace

// Until a record is read, the role and the country hold the same values that apply() falls back to
// when the answer leaves them out.
CompanyViewModel::CompanyViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_userRole(QString::fromLatin1(kViewerRole))
{
    m_fields[std::size_t(Field::country)] = QStringLiteral("France");
}

CompanyViewModel::~CompanyViewModel() = default;

// ---- Company record ------------------------------------------------------------------------------

bool CompanyViewModel::isBusy() const
{
    // load() keeps its flag up until the shareholders have been read too, so the screen counts as
    // busy through both reads.
    return m_isLoadingCompany || isSaving();
}

bool CompanyViewModel::isSaving() const
{
    return isWriting(kSaveWrite);
}

bool CompanyViewModel::canEdit() const
{
    return isManagingRole(m_userRole);
}

void CompanyViewModel::setField(Field which, const QString& value)
{
    // The enum value is the array index, so a new Field needs kFieldCount raised with it, or this
    // access runs past the end.
    QString& target = m_fields[std::size_t(which)];
    if (target == value)
        return;
    target = value;
    notify();
}

// This is a full replacement, not a merge: an absent value clears the text shown before. It does
// not call notify(); load() and cancelEdit() do so once the rest of their state is set.
void CompanyViewModel::apply(const CompanyDto& dto)
{
    const auto set = [this](Field which, QString value) { m_fields[std::size_t(which)] = std::move(value); };
    set(Field::companyName, text(dto.name));
    set(Field::legalForm, text(dto.legalForm));
    set(Field::siret, text(dto.siret));
    set(Field::siren, text(dto.siren));
    set(Field::vatNumber, text(dto.vatNumber));
    set(Field::rcs, text(dto.rcs));
    set(Field::address, text(dto.address));
    set(Field::postalCode, text(dto.postalCode));
    set(Field::city, text(dto.city));
    set(Field::country, text(dto.country, QStringLiteral("France")));
    set(Field::phone, text(dto.phone));
    set(Field::companyEmail, text(dto.email));
    set(Field::website, text(dto.website));
    set(Field::capital, dto.capital ? capitalText(*dto.capital) : QString());
    set(Field::employeeCount, dto.employeeCount ? idText(*dto.employeeCount) : QString());
    // The answer to a save passes here as well, so it can change who may edit. An answer without a
    // role does not keep the rights of the earlier record.
    m_userRole = text(dto.userRole, QString::fromLatin1(kViewerRole));
}

// Turns the texts back into a record and reports at most one refusal. save() stops on that
// refusal, while startEdit() takes the dto alone.
CompanyViewModel::Form CompanyViewModel::makeDto() const
{
    Form form;
    CompanyDto& dto = form.dto;
    dto.name = stdstr(field(Field::companyName));
    dto.legalForm = unlessEmpty(field(Field::legalForm));
    dto.siret = unlessEmpty(field(Field::siret));
    dto.siren = unlessEmpty(field(Field::siren));
    dto.vatNumber = unlessEmpty(field(Field::vatNumber));
    dto.rcs = unlessEmpty(field(Field::rcs));
    dto.address = unlessEmpty(field(Field::address));
    dto.postalCode = unlessEmpty(field(Field::postalCode));
    dto.city = unlessEmpty(field(Field::city));
    // Set even when empty, as the name is, unlike the optional texts around it. An emptied country
    // therefore goes out as an empty text.
    dto.country = stdstr(field(Field::country));
    dto.phone = unlessEmpty(field(Field::phone));
    dto.email = unlessEmpty(field(Field::companyEmail));
    dto.website = unlessEmpty(field(Field::website));
    const QString& capital = field(Field::capital);
    const TypedNumber amount = readTypedAmount(capital);
    // There are three cases: a number is taken, an empty text leaves the capital absent, and
    // anything else is refused.
    if (amount.value)
        dto.capital = *amount.value;
    else if (!amount.empty) {
        form.refusal = invalidFieldMessage(QStringLiteral("Capital social (€)"), amount);
        form.refused = Field::capital;
    }
    const TypedNumber count = readTypedWhole(field(Field::employeeCount));
    // The first refusal is kept. If neither the capital nor the head count reads, the message and
    // the keyboard go to the capital, and the head count is reported at the next attempt.
    if (count.value)
        dto.employeeCount = std::int64_t(*count.value);
    else if (count.invalid && !form.refusal) {
        form.refusal = invalidFieldMessage(QStringLiteral("Effectif"), count);
        form.refused = Field::employeeCount;
    }
    // The snapshot needs the role as well: without it, apply() in cancelEdit() would fall back to
    // the viewer role.
    dto.userRole = stdstr(m_userRole);
    return form;
}

QCoro::Task<> CompanyViewModel::load()
{
    // Becomes null if the view model is destroyed during a wait, so it is tested after both waits
    // before a member is touched.
    QPointer<CompanyViewModel> self(this);
    const LoadGuard::Token token = loads().begin(kCompanyLoad);
    m_isLoadingCompany = true;
    m_errorMessage.reset();
    // Edit mode ends at once, before the answer is there. The typed texts stay in the fields until
    // apply() replaces them, and remain if the read fails.
    m_isEditing = false;
    notify();
    Outcome<CompanyDto> result = co_await attempt(api().get<CompanyDto>(kCompanyPath));
    // An overtaken load leaves m_isLoadingCompany set, because the newer load has set it too and
    // clears it at its own end.
    if (!self || !loads().isCurrent(token, kCompanyLoad))
        co_return;
    // A failure keeps the earlier record on screen and does not stop the shareholder read below,
    // which reports its own failure as a toast.
    if (result.ok())
        apply(*result.value);
    else
        m_errorMessage = QStringLiteral("Impossible de charger les informations de la société : ") + result.error;
    // Shows the record before the shareholders are there. The second token test below keeps an
    // older load from ending the busy state of a newer one.
    notify();
    co_await loadShareholders();
    if (!self || !loads().isCurrent(token, kCompanyLoad))
        co_return;
    m_isLoadingCompany = false;
    notify();
}

void CompanyViewModel::startEdit()
{
    if (!canEdit())
        return; // the screen offers no edit button to the others either
    // Taken from the form rather than from the last answer, so cancelling brings back what was
    // shown when editing began. Numbers go through their value: a capital of 7622.45 returns as
    // "7622.45".
    m_snapshot = makeDto().dto;
    m_isEditing = true;
    notify();
}

void CompanyViewModel::cancelEdit()
{
    // The snapshot is kept after use and replaced by the next startEdit().
    if (m_snapshot)
        apply(*m_snapshot);
    m_isEditing = false;
    notify();
}

// Each check that fails sets the banner text and asks for the keyboard in the field at fault, and
// nothing is sent. On success the server's version of the record replaces the typed texts; on
// failure the texts and edit mode stay, so the user can try again.
QCoro::Task<> CompanyViewModel::save()
{
    if (!m_isEditing || isWriting(kSaveWrite))
        co_return; // only an open form is saved, and once at a time
    // The trim serves the test alone: a name of spaces is refused, while a real name is sent with
    // the outer blanks it was typed with.
    if (trimSpacesAndTabs(field(Field::companyName)).isEmpty()) {
        m_errorMessage = QStringLiteral("Le nom de la société est obligatoire.");
        focusField(QStringLiteral("company"), fieldKey(Field::companyName));
        co_return;
    }
    Form form = makeDto();
    if (form.refusal) {
        m_errorMessage = form.refusal;
        focusField(QStringLiteral("company"), fieldKey(form.refused));
        co_return;
    }
    m_errorMessage.reset();

    WriteSteps<CompanyDto> steps;
    // The banner already carries the failure, so a toast would say it twice.
    steps.toastOnFailure = false;
    steps.onFailure = [this](const QString& error) { m_errorMessage = QStringLiteral("Erreur lors de la sauvegarde : ") + error; };
    steps.onSuccess = [this](const CompanyDto& saved) {
        apply(saved);
        m_isEditing = false;
        // apply() has to run first, because the signal reads the name from the fields.
        emit companySaved(field(Field::companyName));
    };
    steps.successMessage = [](const CompanyDto&) { return QStringLiteral("Société mise à jour avec succès."); };
    // The record is moved into the closure, so typing during the request does not change what is
    // sent. The answer then overwrites that typing.
    std::function<QCoro::Task<CompanyDto>()> request = [this, dto = std::move(form.dto)] {
        return api().put<CompanyDto>(kCompanyPath, dto);
    };
    co_await runWrite<CompanyDto>(kSaveWrite, std::move(request), std::move(steps));
}

QCoro::Task<> CompanyViewModel::verifySiret()
{
    const QString& siret = field(Field::siret);
    // The SIREN is used when the SIRET is blank, not when it is wrong: a SIRET text that yields no
    // digits is refused below.
    const QString& source = trimSpacesAndTabs(siret).isEmpty() ? field(Field::siren) : siret;
    const SiretDigits typed = siretDigits(source);
    // This returns before a new token is taken, so a lookup already under way stays the latest one
    // and its answer still replaces the message.
    if (typed.hasForeignNumerals || typed.digits.isEmpty()) {
        // Nothing is sent; an earlier result stays beside the message.
        m_siretError = typed.hasForeignNumerals ? siretForeignNumeralsMessage()
                                                : QStringLiteral("Renseignez d'abord un SIRET ou un SIREN.");
        notify();
        co_return;
    }
    QPointer<CompanyViewModel> self(this);
    const LoadGuard::Token token = loads().begin(kSiretLoad);
    m_isVerifyingSiret = true;
    m_siretError.reset();
    m_siretResult.reset();
    notify();
    // The lookup works on the extracted digits; `source` refers to the form's own text, which may
    // change during the wait.
    SiretLookup lookup = co_await lookUpSiret(api(), typed.digits);
    if (!self || !loads().isCurrent(token, kSiretLoad))
        co_return;
    m_siretResult = std::move(lookup.result);
    m_siretError = std::move(lookup.error);
    m_isVerifyingSiret = false;
    notify();
}

// An absent or empty value leaves the typed text alone, where apply() would clear it. Nothing is
// sent: the texts stay in the form until save().
void CompanyViewModel::applyVerifiedSiretInfo()
{
    if (!m_siretResult || !m_siretResult->found)
        return;
    const SiretVerificationDto& found = *m_siretResult;
    // Writes to the fields directly instead of through setField(), so that up to six texts change
    // under one notify().
    const auto copy = [this](const std::optional<std::string>& value, Field which) {
        if (value && !value->empty())
            m_fields[std::size_t(which)] = qstr(*value);
    };
    copy(found.companyName, Field::companyName);
    copy(found.siret, Field::siret);
    copy(found.siren, Field::siren);
    copy(found.address, Field::address);
    copy(found.postalCode, Field::postalCode);
    copy(found.city, Field::city);
    notify();
}

// ---- Shareholders --------------------------------------------------------------------------------

bool CompanyViewModel::isSavingShareholder() const
{
    // addShareholder() and saveEditShareholder() both test this, so neither starts while the other
    // is being sent. Removals are not counted.
    return isWriting(kAddShareholderWrite) || isWriting(kEditShareholderWrite);
}

bool CompanyViewModel::isDeletingShareholder(std::int64_t id) const
{
    return isWriting(deleteShareholderWrite(id));
}

void CompanyViewModel::setNewShareholderName(const QString& value)
{
    if (m_newShareholderName != value) {
        m_newShareholderName = value;
        notify();
    }
}

void CompanyViewModel::setNewShareholderShares(const QString& value)
{
    if (m_newShareholderShares != value) {
        m_newShareholderShares = value;
        notify();
    }
}

void CompanyViewModel::setNewShareholderLinkedUserId(std::optional<std::int64_t> authUserId)
{
    if (m_newShareholderLinkedUserId != authUserId) {
        m_newShareholderLinkedUserId = authUserId;
        notify();
    }
}

void CompanyViewModel::setEditShareholderName(const QString& value)
{
    if (m_editShareholderName != value) {
        m_editShareholderName = value;
        notify();
    }
}

void CompanyViewModel::setEditShareholderShares(const QString& value)
{
    if (m_editShareholderShares != value) {
        m_editShareholderShares = value;
        notify();
    }
}

void CompanyViewModel::setEditShareholderLinkedUserId(std::optional<std::int64_t> authUserId)
{
    if (m_editShareholderLinkedUserId != authUserId) {
        m_editShareholderLinkedUserId = authUserId;
        notify();
    }
}

// Called by load() and by the reload step of the shareholder writes. The latest call wins, so a
// reload after a write overtakes a read that may have been answered before it. A failure keeps the
// list shown so far.
QCoro::Task<> CompanyViewModel::loadShareholders()
{
    QPointer<CompanyViewModel> self(this);
    const LoadGuard::Token token = loads().begin(kShareholdersLoad);
    m_isLoadingShareholders = true;
    notify();
    Outcome<std::vector<ShareholderDto>> result = co_await attempt(api().get<std::vector<ShareholderDto>>(kShareholdersPath));
    if (!self || !loads().isCurrent(token, kShareholdersLoad))
        co_return;
    if (result.ok()) {
        m_shareholders = std::move(*result.value);
        // Rises with each list taken over, so a reader can tell a new list from any other notify()
        // without comparing rows.
        ++m_shareholdersRevision;
    } else {
        showToast(QStringLiteral("Impossible de charger les associés : ") + result.error, ToastType::error);
    }
    m_isLoadingShareholders = false;
    notify();
}

QCoro::Task<> CompanyViewModel::loadTeamMembersForLinking()
{
    QPointer<CompanyViewModel> self(this);
    const LoadGuard::Token token = loads().begin(kMembersLoad);
    Outcome<std::optional<UsersListDto>> result = co_await attempt(api().get<std::optional<UsersListDto>>(kUsersPath));
    // A failure or a null answer keeps the members offered so far.
    if (!self || !loads().isCurrent(token, kMembersLoad) || !result.ok() || !*result.value)
        co_return;
    // A link holds the member's sign-in account id, so members without one cannot be offered. An
    // answer that has no user list empties the choice, unlike a null answer.
    std::vector<UserItemDto> linkable;
    if ((*result.value)->users)
        for (const UserItemDto& member : *(*result.value)->users)
            if (member.authUserId)
                linkable.push_back(member);
    m_teamMembersForLinking = std::move(linkable);
    notify();
}

void CompanyViewModel::toggleAddShareholderPanel()
{
    // Opening starts a read that is not awaited: the panel shows at once and the members follow.
    // Closing throws the draft away.
    m_isAddShareholderOpen = !m_isAddShareholderOpen;
    if (m_isAddShareholderOpen) {
        (void)loadTeamMembersForLinking();
    } else {
        m_newShareholderName.clear();
        m_newShareholderShares.clear();
        m_newShareholderLinkedUserId.reset();
    }
    notify();
}

// Serves the add and the edit form. The name is tested first, so one attempt raises one refusal
// even when both texts are wrong.
std::optional<std::int64_t> CompanyViewModel::checkShareholderForm(const QString& form, const QString& name,
                                                                   const QString& shares)
{
    if (trimSpacesAndTabs(name).isEmpty()) {
        refuseField(form, QStringLiteral("name"), QStringLiteral("Le nom de l'associé est requis."));
        return std::nullopt;
    }
    const auto count = readWholeNumber(trimSpacesAndTabs(shares));
    // Zero and negative counts get the same message as an unreadable text: "0" reads but is
    // refused, "1 200" passes as 1200.
    if (!count || *count < 1) {
        refuseField(form, QStringLiteral("shares"), QStringLiteral("Le nombre de parts doit être un nombre entier positif."));
        return std::nullopt;
    }
    return count;
}

QCoro::Task<> CompanyViewModel::addShareholder()
{
    if (isSavingShareholder())
        co_return;
    const auto shares = checkShareholderForm(QStringLiteral("newShareholder"), m_newShareholderName, m_newShareholderShares);
    if (!shares)
        co_return;
    NewShareholderBody body;
    body.name = stdstr(trimSpacesAndTabs(m_newShareholderName));
    body.sharesCount = *shares;
    body.linkedUserId = m_newShareholderLinkedUserId;
    // Built before sending, because the name field can change during the request and is cleared on
    // success.
    const QString announced = trimSpacesAndTabs(m_newShareholderName) + QStringLiteral(" ajouté(e) comme associé.");

    WriteSteps<ShareholderDto> steps;
    steps.failurePrefix = QStringLiteral("Erreur : ");
    steps.successMessage = [announced](const ShareholderDto&) { return announced; };
    steps.toastBeforeReload = true;
    // The draft is cleared and the panel closed on success alone; after a failure both stay for
    // another try.
    steps.onSuccess = [this](const ShareholderDto&) {
        m_newShareholderName.clear();
        m_newShareholderShares.clear();
        m_newShareholderLinkedUserId.reset();
        m_isAddShareholderOpen = false;
    };
    steps.reload = [this] { return loadShareholders(); };
    std::function<QCoro::Task<ShareholderDto>()> request = [this, body = std::move(body)] {
        return api().post<ShareholderDto>(kShareholdersPath, body);
    };
    co_await runWrite<ShareholderDto>(kAddShareholderWrite, std::move(request), std::move(steps));
}

// Copies the row into separate edit texts, so typing does not touch the list. Starting on another
// row replaces the earlier draft.
void CompanyViewModel::startEditShareholder(const ShareholderDto& shareholder)
{
    m_editingShareholderId = shareholder.id;
    m_editShareholderName = qstr(shareholder.name);
    m_editShareholderShares = idText(shareholder.sharesCount);
    m_editShareholderLinkedUserId = shareholder.linkedUserId;
    notify();
    (void)loadTeamMembersForLinking();
}

void CompanyViewModel::cancelEditShareholder()
{
    m_editingShareholderId.reset();
    m_editShareholderName.clear();
    m_editShareholderShares.clear();
    m_editShareholderLinkedUserId.reset();
    notify();
}

QCoro::Task<> CompanyViewModel::saveEditShareholder()
{
    if (!m_editingShareholderId || isSavingShareholder())
        co_return;
    const auto shares =
        checkShareholderForm(QStringLiteral("editShareholder"), m_editShareholderName, m_editShareholderShares);
    if (!shares)
        co_return;
    UpdateShareholderBody body;
    body.name = stdstr(trimSpacesAndTabs(m_editShareholderName));
    body.sharesCount = *shares;
    body.linkedUserId = m_editShareholderLinkedUserId;

    WriteSteps<ShareholderDto> steps;
    steps.failurePrefix = QStringLiteral("Erreur : ");
    steps.successMessage = [](const ShareholderDto&) { return QStringLiteral("Associé mis à jour."); };
    steps.toastBeforeReload = true;
    // Cancelling also serves as the clean-up after success: it ends the inline edit and clears its
    // draft.
    steps.onSuccess = [this](const ShareholderDto&) { cancelEditShareholder(); };
    steps.reload = [this] { return loadShareholders(); };
    // The path is fixed while the id is known to be set; cancelling or editing another row during
    // the request changes that id.
    std::function<QCoro::Task<ShareholderDto>()> request = [this, path = shareholderPath(*m_editingShareholderId),
                                                            body = std::move(body)] {
        return api().put<ShareholderDto>(path, body);
    };
    co_await runWrite<ShareholderDto>(kEditShareholderWrite, std::move(request), std::move(steps));
}

// Takes the shareholder by value: the reload replaces m_shareholders, and a reference into that
// list would not survive it.
QCoro::Task<> CompanyViewModel::deleteShareholder(ShareholderDto shareholder)
{
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Erreur : ");
    const QString announced = qstr(shareholder.name) + QStringLiteral(" retiré(e) des associés.");
    steps.successMessage = [announced](const EmptyResponse&) { return announced; };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return loadShareholders(); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path = shareholderPath(shareholder.id)] {
        return api().del<EmptyResponse>(path);
    };
    co_await runWrite<EmptyResponse>(deleteShareholderWrite(shareholder.id), std::move(request), std::move(steps));
}

} // namespace vermix
