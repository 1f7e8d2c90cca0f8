/*
 * Keeps the booked entries, the flips of their reconciliation marks and the one open
 * reclassification sheet. load() fills m_entries, and only the newest load may store its answer.
 * toggleReconciled() runs one sending loop per entry: m_reconcilingIds tells which entries have a
 * loop, and m_wantedMarks holds the mark each loop must reach. startReclassify() builds m_sheet
 * from two reads, applyReclassifyEdits() copies the typed values into it, and confirmReclassify()
 * sends what m_sheet holds, so edits must be applied before confirming. Coroutines that touch
 * members after a wait first check a QPointer to the object.
 */
#include "ViewModels/Treasury/BookedEntriesViewModel.hpp"

#include "Models/ApiModels.hpp"
#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"
#include "ViewModels/Treasury/BookedEntryRows.hpp"

namespace vermix {

namespace {

// The query string is already open here, so the filter text that load() appends must be empty or
// start with "&". One page of up to 200 entries is requested and no further page is read.
const QString kBookedEntriesPath = QStringLiteral("/api/v1/accounting/entries?sourceType=bank&perPage=200");
const QString kThirdPartiesPath = QStringLiteral("/api/v1/accounting/third-parties?limit=500");
const QString kChartPath = QStringLiteral("/api/v1/accounting/accounts");
const QString kReclassifyPath = QStringLiteral("/api/v1/accounting/bank/entries/");
const QString kReconciledPath = QStringLiteral("/api/v1/accounting/entries/");

// isConfirmingReclassify() in the header spells this key out again, so the two texts must stay
// equal.
const QString kReclassifyWrite = QStringLiteral("reclassify");

QString number(std::int64_t value)
{
    return qstr(numtext::integer(value));
}

} // namespace

BookedEntriesViewModel::BookedEntriesViewModel(ApiService& api, ToastService& toast, std::function<QString()> filterQuery,
                                               QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_filterQuery(std::move(filterQuery))
{
}

void BookedEntriesViewModel::touch()
{
    ++m_revision;
    notify();
}

// The pointer leads into m_entries and dies when a load replaces the list. Look the entry up again
// after each co_await instead of keeping it.
AccountingEntryDto* BookedEntriesViewModel::find(std::int64_t id)
{
    for (auto& entry : m_entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

QCoro::Task<> BookedEntriesViewModel::load()
{
    QPointer<BookedEntriesViewModel> self(this);
    const auto token = loads().begin();
    m_isLoading = true;
    touch();
    // An empty std::function would throw when called, so a missing filter source counts as no
    // filter.
    const QString path = kBookedEntriesPath + (m_filterQuery ? m_filterQuery() : QString());
    auto entries = co_await attempt(api().get<AccountingEntriesDto>(path));
    if (!self || !loads().isCurrent(token))
        co_return;
    // A failed read keeps the previous entries and shows a toast. A successful answer without an
    // entries array empties the list.
    if (entries.ok())
        m_entries = std::move(entries.value->entries).value_or(std::vector<AccountingEntryDto> {});
    else
        showToast(QStringLiteral("Impossible de charger les opérations classées : ") + entries.error, ToastType::error);
    m_isLoading = false;
    touch();
}

// ---------------------------------------------------------------------------------------------
// Reconciliation
// ---------------------------------------------------------------------------------------------

std::optional<bool> BookedEntriesViewModel::pendingMark(std::int64_t entryId) const
{
    // find() is used because operator[] would insert a false mark for an entry that has no running
    // flip.
    const auto it = m_wantedMarks.find(entryId);
    if (it == m_wantedMarks.end())
        return std::nullopt;
    return it->second;
}

QCoro::Task<> BookedEntriesViewModel::toggleReconciled(AccountingEntryDto entry)
{
    const std::int64_t id = entry.id;
    // The flip starts from what the user sees: the wish of a running flip, else
    // the list's mark (the entry as passed when it left the list).
    bool current = entry.isReconciled.value_or(false);
    if (const auto wanted = pendingMark(id))
        current = *wanted;
    else if (const AccountingEntryDto* listed = find(id))
        current = listed->isReconciled.value_or(false);
    // The wish is stored before the test for a running loop, so a click during a request still
    // counts. With a mark of false, the first click wants true and sends it; a second click reads
    // that wish and stores false, which the loop sends after the first answer.
    m_wantedMarks[id] = !current;
    touch();
    if (m_reconcilingIds.contains(id))
        co_return; // the running flip sends this wish when its answer arrives

    QPointer<BookedEntriesViewModel> self(this);
    // No suspension lies between the test above and this insert, so a second call cannot start
    // another loop for the same entry in between.
    m_reconcilingIds.insert(id);
    const QString path = kReconciledPath + number(id) + QStringLiteral("/reconciled");
    while (true) {
        ReconciledBody body;
        // Read afresh on each turn. The copy in body records what was sent, to be compared with
        // the wish once the answer is in.
        body.reconciled = m_wantedMarks[id];
        auto sent = co_await attempt(api().put<EmptyResponse>(path, body));
        if (!self)
            co_return;
        if (!sent.ok()) {
            // Dropping the wish makes the list's own mark count again. A newer wish recorded
            // during the refused request goes with it.
            m_wantedMarks.erase(id);
            showToast(QStringLiteral("Impossible de mettre à jour le pointage : ") + sent.error, ToastType::error);
            break;
        }
        // The lookup is repeated because a load() may have replaced the list during the request,
        // or left this entry out.
        if (AccountingEntryDto* listed = find(id))
            listed->isReconciled = body.reconciled;
        // Equal values mean there is nothing left to send: either no click came, or an even number
        // did. After sending true, two more clicks go to false and back to true, so the loop ends.
        if (m_wantedMarks[id] == body.reconciled) {
            m_wantedMarks.erase(id);
            break;
        }
        // Announces the accepted mark before the next request, while pendingMark() still gives the
        // newer wish.
        touch();
    }
    m_reconcilingIds.erase(id);
    touch();
}

// ---------------------------------------------------------------------------------------------
// Reclassification
// ---------------------------------------------------------------------------------------------

QCoro::Task<> BookedEntriesViewModel::startReclassify(AccountingEntryDto entry)
{
    const std::int64_t id = entry.id;
    if (m_reclassifyingIds.contains(id))
        co_return;
    QPointer<BookedEntriesViewModel> self(this);
    // Ids are kept in a set because several entries can be preparing their sheet at once. Only a
    // repeated call for the same entry is ignored.
    m_reclassifyingIds.insert(id);
    touch();

    // The two reads run one after the other. If either fails, the sheet still opens, with that
    // list of choices empty.
    auto parties = co_await attempt(api().get<std::optional<AccountingThirdPartyListDto>>(kThirdPartiesPath));
    if (!self)
        co_return;
    auto chart = co_await attempt(api().get<std::optional<AccountingAccountListDto>>(kChartPath));
    if (!self)
        co_return;

    ReclassifySheetData sheet;
    const AccountingEntryLineDto* party = treasury::assignedLine(entry);
    const std::string partyAccount = party ? party->accountNumber.value_or("") : std::string();
    sheet.partyType = treasury::partyTypeForAccount(partyAccount);
    sheet.thirdPartyName = party ? party->thirdPartyName.value_or("") : std::string();
    sheet.createThirdParty = true;
    // The account is prefilled only when no supplier or customer type applies. An entry booked to
    // 626 gives "other" and "626", while one booked to 401 gives "supplier" and an empty account.
    sheet.accountNumber = sheet.partyType == "other" ? partyAccount : std::string();
    if (parties.ok() && *parties.value)
        sheet.thirdParties = (*parties.value)->thirdParties.value_or(std::vector<AccountingThirdPartyItemDto> {});
    if (chart.ok() && *chart.value)
        sheet.accounts = (*chart.value)->accounts.value_or(std::vector<AccountingAccountItemDto> {});
    // The move must come after the last read through party, which points into the lines of entry.
    sheet.entry = std::move(entry);
    // This replaces a sheet already open, so when two entries are being prepared the one that
    // finishes last is shown.
    m_sheet = std::move(sheet);
    m_reclassifyingIds.erase(id);
    touch();
}

void BookedEntriesViewModel::applyReclassifyEdits(const ReclassifyEdits& edits)
{
    // Edits that arrive after the sheet has closed are dropped.
    if (!m_sheet)
        return;
    m_sheet->partyType = stdstr(edits.partyType);
    m_sheet->thirdPartyName = stdstr(edits.thirdPartyName);
    m_sheet->createThirdParty = edits.createThirdParty;
    m_sheet->accountNumber = stdstr(edits.accountNumber);
    // The revision stays as it is because sheet edits do not change the list.
    notify();
}

void BookedEntriesViewModel::closeReclassifySheet()
{
    m_sheet.reset();
    notify();
}

QCoro::Task<> BookedEntriesViewModel::confirmReclassify()
{
    if (!m_sheet)
        co_return;
    // The id and the values are copied out of the sheet, so closing or replacing it during the
    // request does not alter what is sent.
    const std::int64_t id = m_sheet->identity();
    ReclassifyBody body;
    body.partyType = m_sheet->partyType;
    body.thirdPartyName = m_sheet->thirdPartyName;
    body.createThirdParty = m_sheet->createThirdParty;
    body.accountNumber = m_sheet->accountNumber;
    const QString path = kReclassifyPath + number(id) + QStringLiteral("/reclassify");

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Modification impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Affectation mise à jour."); };
    steps.toastBeforeReload = true;
    // Only this entry's sheet closes: one opened since for another stays.
    steps.onSuccess = [this, id](const EmptyResponse&) {
        if (m_sheet && m_sheet->identity() == id)
            m_sheet.reset();
    };
    // The answer carries no entry, so the new assignment reaches the list through a fresh load().
    steps.reload = [this]() { return load(); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] {
        return api().put<EmptyResponse>(path, body);
    };
    auto write = runWrite<EmptyResponse>(kReclassifyWrite, std::move(request), std::move(steps));
    co_await std::move(write);
}

} // namespace vermix
