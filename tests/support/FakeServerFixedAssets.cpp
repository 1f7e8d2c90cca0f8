/*
 * Answers the fixed-asset requests of the fake server from a register kept in memory, and books
 * their effect in the company's ledger. The register stores flat assets and the set of posted
 * (asset, year) pairs; schedules, book values, summary and tax annex are worked out again from
 * these on each request, so they follow a change at once. A write refuses a bad request before it
 * touches anything, then changes the register and, where values move, books the matching entry.
 * The routes and the FakeFixedAssets object handed to tests share one State, so a test sees what
 * the requests did.
 */
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerState.hpp"

#include "Models/ApiModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace vermix::testing {

// The one store behind both the routes and FakeFixedAssets. Schedules are absent on purpose:
// scheduleOf derives them from the asset and `posted`, so a corrected asset needs no second
// update.
struct FakeFixedAssets::State : WriteLog {
    // Locked by the public methods of FakeFixedAssets. The helpers that take a State do not lock
    // it themselves: a std::mutex must not be locked twice by the same thread.
    mutable std::mutex mutex;
    // Its year decides which lines count as the current year's in the summary, where a simulation
    // starts and which years are posted at loading.
    QDate today;
    std::vector<FixedAssetCategoryDto> categories;
    // Every asset, components included, flat; the tree is built when served.
    std::map<std::int64_t, FixedAssetDto> assets;
    // Holds the same ids as `assets`, each once. The loops call assets.at(id) on it, which throws
    // on an id that was erased from the map alone.
    std::vector<std::int64_t> order; // register order
    // A schedule has one line per asset and calendar year, so the pair is enough to identify a
    // posted line even though the lines are not stored.
    std::set<std::pair<std::int64_t, std::int64_t>> posted; // (asset id, fiscal year)
    // Raised above the highest loaded id by loadState, so a created asset does not overwrite a
    // sample one.
    std::int64_t nextId = 100;
};

namespace {

using State = FakeFixedAssets::State;

// Rounds an amount in euros to two decimals and stays in euros: 333.3333 gives 333.33. The
// ledger's whole cents are computed apart, with llround(x * 100).
double cents(double v)
{
    return std::round(v * 100) / 100;
}

// Nothing is returned for a text of the wrong length or a day that does not exist, such as
// 2025-02-30; callers test the result before they dereference it.
std::optional<QDate> isoDate(const std::string& text)
{
    if (text.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Inverse of isoDate. The year comes first, so these texts sort and compare in date order, which
// closedYearRefusal relies on.
std::string iso(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Reads the number at a zero-based position of the path. For
// "/api/v1/fixed-assets/7/lines/7026/post", segment 3 is 7 and segment 5 is 7026. A missing or
// non-numeric segment gives nothing, which the handlers turn into an error reply.
std::optional<std::int64_t> idSegment(const RecordedRequest& request, std::size_t index)
{
    std::vector<std::string> segments;
    // Starts after the leading slash; from 0 the first segment would be empty and the positions
    // would shift by one.
    std::size_t start = 1;
    const std::string& path = request.path;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        segments.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (segments.size() <= index)
        return std::nullopt;
    const std::string& text = segments[index];
    // At most 15 digits, so stoll below cannot overflow, and digits only, so it cannot throw on a
    // sign or a letter.
    if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

// "/api/v1/fixed-assets/{id}/…": segment 3 is the asset id.
std::optional<std::int64_t> assetId(const RecordedRequest& request)
{
    return idSegment(request, 3);
}

FakeReply notFound()
{
    return FakeReply::error(404, "Immobilisation introuvable.");
}

// Declining-balance coefficient of the French tax rules, by duration in years.
double decliningCoefficient(double years)
{
    // The bounds are inclusive: 48 months is 4 years and gives 1.25, 60 months gives 1.75, 84
    // months gives 2.25.
    if (years <= 4)
        return 1.25;
    if (years <= 6)
        return 1.75;
    return 2.25;
}

// The schedule of one asset: one line per calendar year from its putting in
// service (or its takeover) until it is depreciated or disposed of.
std::vector<FixedAssetLineDto> scheduleOf(const State& s, const FixedAssetDto& a)
{
    // An empty schedule is a normal answer: for an asset that does not depreciate, is still in
    // progress, has no duration or service date, or has nothing left to depreciate.
    std::vector<FixedAssetLineDto> lines;
    if (!a.isDepreciable || a.status == "in_progress" || a.durationMonths <= 0)
        return lines;
    const auto service = isoDate(a.putInServiceDate);
    if (!service)
        return lines;
    // Depreciation counts by whole months, so the month of service counts in full whatever the
    // day: service on 17 March gives ten months in the first year.
    QDate start(service->year(), service->month(), 1);
    const double opening = a.openingAccumulatedDepreciation.value_or(0);
    int monthsLeft = int(a.durationMonths);
    if (a.openingDate) {
        if (const auto takeover = isoDate(*a.openingDate)) {
            const int elapsed = (takeover->year() - start.year()) * 12 + takeover->month() - start.month();
            // The months elapsed before the takeover are taken off: 60 months in service since
            // January 2022 and taken over in January 2024 leave 36. At least one month stays, so
            // that a value still open after the full duration gets a line to be written off on.
            monthsLeft = std::max(1, monthsLeft - std::max(0, elapsed));
            start = QDate(takeover->year(), takeover->month(), 1);
        }
    }
    // What is still to depreciate: 10 000 acquired, 1 000 residual and 2 000 already depreciated
    // leave 7 000. Without the last term, the depreciation taken over would be charged a second
    // time.
    const double base = a.acquisitionValueHt - a.residualValue - opening;
    if (base <= 0)
        return lines;
    std::optional<QDate> disposal;
    // The date matters only together with the status, so dispose must set both before it asks for
    // the shortened schedule.
    if (a.status == "disposed" && a.disposalDate)
        disposal = isoDate(*a.disposalDate);

    // Chosen by the full duration, not by the months left, so a takeover does not change the
    // coefficient.
    const double coefficient = decliningCoefficient(a.durationMonths / 12.0);
    double remaining = base;
    double cumulative = opening;
    int year = start.year();
    int month = start.month();
    // `remaining` is rounded to cents at each turn, so less than half a cent is floating-point
    // noise and counts as zero.
    while (monthsLeft > 0 && remaining > 0.004) {
        // 13 − month counts the months to December with the current one included: 10 from March,
        // 12 from January. The last year may need fewer.
        int months = std::min(13 - month, monthsLeft);
        bool cut = false;
        if (disposal && disposal->year() == year) {
            // The month of the disposal counts in full: from January to a disposal in June is 6
            // months. A disposal earlier in the year than the first month gives 0 months, not a
            // negative number.
            months = std::min(months, std::max(0, disposal->month() - month + 1));
            cut = true;
        }
        double amount;
        // The last line takes whatever is left, which absorbs the rounding of the earlier ones: 1
        // 000 over 36 months from January gives 333.33, 333.33, then 333.34. A year cut by a
        // disposal is excluded, since the rest must stay undepreciated.
        if (months >= monthsLeft && !cut) {
            amount = remaining;
        } else if (a.method == "declining") {
            // The higher of the declining charge and the remainder spread over the months left.
            // For 10 000 over 60 months from January (coefficient 1.75): 3 500 against 2 000, then
            // 2 275 against 1 625, then 1 478.75 against 1 408.33; in the fourth year the spread
            // wins, 1 373.13 against 961.19.
            const double declining = remaining * coefficient * 12.0 / a.durationMonths * months / 12.0;
            const double straight = remaining * months / monthsLeft;
            amount = std::min(remaining, std::max(declining, straight));
        } else {
            amount = std::min(remaining, base * months / a.durationMonths);
        }
        // Rounded before it is subtracted, so that the amounts shown add up exactly to the
        // cumulative figure.
        amount = cents(amount);
        remaining = cents(remaining - amount);
        cumulative = cents(cumulative + amount);
        FixedAssetLineDto line;
        // Rebuilt the same at each call, which lets postLine find a line by its id: asset 7 in
        // 2026 gives 7026. Ids stay distinct between assets for the years 2000 to 2999.
        line.id = a.id * 1000 + (year - 2000);
        line.fiscalYear = year;
        line.periodStart = iso(QDate(year, month, 1));
        // The last day of the year even when the depreciation ends earlier. Posting is dated on
        // it, and closedYearRefusal checks that same day.
        line.periodEnd = iso(QDate(year, 12, 31));
        line.depreciationAmount = amount;
        line.cumulativeDepreciation = cumulative;
        line.netBookValue = cents(a.acquisitionValueHt - cumulative);
        line.isPosted = s.posted.count({a.id, year}) > 0;
        // A number from 3000 to 3999 worked out from the asset and the year, so it is stable
        // without being stored: asset 7 in 2026 gives 3000 + 2075 % 1000 = 3075.
        if (line.isPosted)
            line.postedEntryId = 3000 + (a.id * 7 + year) % 1000;
        lines.push_back(line);
        // Nothing is depreciated after the disposal, even with months and value left.
        if (cut)
            break;
        monthsLeft -= months;
        month = 1;
        ++year;
    }
    return lines;
}

// The depreciation the ledger holds for an asset: what was taken over with
// it and the schedule lines posted (all of them once it is disposed of).
double bookedDepreciation(const State& s, const FixedAssetDto& a)
{
    // A disposed asset counts its whole schedule because scheduleOf already stops it at the
    // disposal. The opening depreciation has no line of its own and is therefore added first.
    double accumulated = a.openingAccumulatedDepreciation.value_or(0);
    for (const auto& line : scheduleOf(s, a))
        if (line.isPosted || a.status == "disposed")
            accumulated += line.depreciationAmount;
    return cents(accumulated);
}

// The asset with its book figures and its components: its net book value is
// the one of the balance sheet, so the depreciation of a year counts once posted.
FixedAssetDto served(const State& s, const FixedAssetDto& stored)
{
    // Works on a copy: the stored asset keeps its raw figures and an empty component list, and
    // nothing computed here flows back into the register.
    FixedAssetDto a = stored;
    const double accumulated = bookedDepreciation(s, a);
    a.accumulatedDepreciation = cents(accumulated);
    // A disposed asset has left the balance sheet, so it shows 0 even if it was sold before being
    // fully depreciated.
    a.netBookValue = a.status == "disposed" ? 0 : cents(a.acquisitionValueHt - accumulated);
    const double base = a.acquisitionValueHt - a.residualValue;
    // Half a cent of tolerance, so a sum of rounded amounts that falls a hair short of the base
    // still counts as complete.
    a.isFullyDepreciated = a.isDepreciable && base > 0 && accumulated >= base - 0.005;
    // The share of the depreciable base, the residual value left out: 10 000 with a residual of 1
    // 000 and 4 500 depreciated is 50 %. A base of zero would divide by zero and gives 0 instead.
    a.progressPercent = a.isDepreciable && base > 0 ? cents(accumulated / base * 100) : 0;
    a.components.clear();
    // Children are found by their parentAssetId and served in turn, so components of components
    // nest too. A parent's own amounts do not include those of its components.
    for (const auto id : s.order) {
        const auto& other = s.assets.at(id);
        if (other.parentAssetId == a.id)
            a.components.push_back(served(s, other));
    }
    return a;
}

// Lists only the assets without a parent; components come nested inside them through served, so
// they do not appear twice.
std::vector<FixedAssetDto> registerOf(const State& s)
{
    std::vector<FixedAssetDto> out;
    for (const auto id : s.order)
        if (!s.assets.at(id).parentAssetId)
            out.push_back(served(s, s.assets.at(id)));
    return out;
}

// The id must be in the register, since at() throws otherwise; callers check it or have just added
// it.
FixedAssetDetailDto detailOf(const State& s, std::int64_t id)
{
    FixedAssetDetailDto detail;
    detail.asset = served(s, s.assets.at(id));
    detail.schedule = scheduleOf(s, s.assets.at(id));
    return detail;
}

// Walks the flat register, so each component counts as an asset of its own. Parents do not carry
// their components' amounts, hence nothing is added twice.
FixedAssetSummaryDto summaryOf(const State& s)
{
    FixedAssetSummaryDto out;
    const int year = s.today.year();
    std::map<int, FixedAssetYearSummaryDto> years;
    // Last, current and next year are created at zero, so they are served in order even when no
    // asset depreciates in them. Lines of other years find no slot and are left out of byYear.
    for (int y = year - 1; y <= year + 1; ++y)
        years[y] = FixedAssetYearSummaryDto {y, 0, 0};
    int missing = 0;
    int inProgress = 0;
    for (const auto id : s.order) {
        const FixedAssetDto a = served(s, s.assets.at(id));
        ++out.assetCount;
        // A disposed asset counts in the number of assets and of disposals only; the totals,
        // categories, years and alerts describe what the company still holds.
        if (a.status == "disposed") {
            ++out.disposedCount;
            continue;
        }
        if (a.status == "in_service")
            ++out.inServiceCount;
        if (a.status == "in_progress")
            ++inProgress;
        if (a.isFullyDepreciated)
            ++out.fullyDepreciatedCount;
        if (a.inventoryStatus == "missing")
            ++missing;
        out.totalAcquisitionValue += a.acquisitionValueHt;
        out.totalAccumulatedDepreciation += a.accumulatedDepreciation;
        out.totalNetBookValue += a.netBookValue;
        auto category = std::find_if(out.byCategory.begin(), out.byCategory.end(),
                                     [&](const auto& c) { return c.category == a.category; });
        // Categories appear in the order the register first meets them. The iterator is taken from
        // insert because growing the vector may invalidate the old one.
        if (category == out.byCategory.end())
            category = out.byCategory.insert(out.byCategory.end(), {a.category, a.categoryLabel, 0, 0, 0});
        category->count += 1;
        category->acquisitionValue = cents(category->acquisitionValue + a.acquisitionValueHt);
        category->netBookValue = cents(category->netBookValue + a.netBookValue);
        for (const auto& line : scheduleOf(s, s.assets.at(id))) {
            if (line.fiscalYear == year && !line.isPosted)
                out.currentYearUnpostedDepreciation += line.depreciationAmount;
            const auto slot = years.find(int(line.fiscalYear));
            if (slot == years.end())
                continue;
            slot->second.amount = cents(slot->second.amount + line.depreciationAmount);
            if (line.isPosted)
                slot->second.posted = cents(slot->second.posted + line.depreciationAmount);
        }
    }
    out.totalAcquisitionValue = cents(out.totalAcquisitionValue);
    out.totalAccumulatedDepreciation = cents(out.totalAccumulatedDepreciation);
    out.totalNetBookValue = cents(out.totalNetBookValue);
    out.currentYearUnpostedDepreciation = cents(out.currentYearUnpostedDepreciation);
    for (const auto& [y, entry] : years)
        out.byYear.push_back(entry);
    // The threshold drops a remainder of a cent or less, which is not worth an alert.
    if (out.currentYearUnpostedDepreciation > 0.01)
        out.alerts.push_back({"unposted_depreciation", "warning",
                              frenchAmount(out.currentYearUnpostedDepreciation) + " de dotations " + std::to_string(year)
                                  + " restent à comptabiliser."});
    if (missing > 0)
        out.alerts.push_back({"inventory_missing", "warning",
                              std::to_string(missing) + (missing > 1 ? " immobilisations sont déclarées manquantes"
                                                                     : " immobilisation est déclarée manquante")
                                  + " à l'inventaire."});
    if (inProgress > 0)
        out.alerts.push_back({"assets_in_progress", "info",
                              std::to_string(inProgress) + (inProgress > 1 ? " immobilisations en cours ne sont"
                                                                           : " immobilisation en cours n'est")
                                  + " pas encore mise en service."});
    return out;
}

// The raw stored assets are enough here, as no book figure is shown. Components are listed on
// their own rows, since each one is checked separately.
std::vector<FixedAssetInventoryItemDto> inventoryOf(const State& s)
{
    std::vector<FixedAssetInventoryItemDto> out;
    for (const auto id : s.order) {
        const auto& a = s.assets.at(id);
        if (a.status == "disposed")
            continue;
        out.push_back({a.id, a.name, a.category, a.categoryLabel, a.inventoryTag, a.inventoryStatus,
                       a.lastInventoryCheckDate, a.acquisitionValueHt});
    }
    return out;
}

// Builds one row per category from the assets held at some time in the year. Depreciation comes
// from the schedule whether posted or not, unlike the book values of served.
FixedAssetTaxAnnexDto annexOf(const State& s, int year)
{
    FixedAssetTaxAnnexDto out;
    out.year = year;
    const QDate first(year, 1, 1);
    const QDate last(year, 12, 31);
    for (const auto id : s.order) {
        const auto& a = s.assets.at(id);
        const auto acquired = isoDate(a.acquisitionDate);
        // Acquired after the year's end: not part of this year yet. An asset disposed before the
        // first day is left out in the same way below.
        if (!acquired || *acquired > last)
            continue;
        const auto disposed = a.disposalDate ? isoDate(*a.disposalDate) : std::nullopt;
        if (disposed && *disposed < first)
            continue;
        auto row = std::find_if(out.rows.begin(), out.rows.end(), [&](const auto& r) { return r.category == a.category; });
        if (row == out.rows.end()) {
            FixedAssetTaxAnnexRowDto fresh;
            fresh.category = a.category;
            fresh.categoryLabel = a.categoryLabel;
            row = out.rows.insert(out.rows.end(), fresh);
        }
        // Depreciation taken over with the asset belongs to the years before, so it opens the row
        // along with the earlier lines.
        double before = a.openingAccumulatedDepreciation.value_or(0);
        double during = 0;
        for (const auto& line : scheduleOf(s, a)) {
            if (line.fiscalYear < year)
                before += line.depreciationAmount;
            else if (line.fiscalYear == year)
                during += line.depreciationAmount;
        }
        // A disposal in a later year does not count: at the end of this one the asset was still
        // held.
        const bool outThisYear = disposed && *disposed <= last;
        if (*acquired < first)
            row->grossValueStart += a.acquisitionValueHt;
        else
            row->increases += a.acquisitionValueHt;
        row->depreciationStart += before;
        row->dotations += during;
        // The asset leaves with all its depreciation. With 10 000 gross, 4 000 depreciated before
        // and 1 000 in the year, the decreases are 10 000 and 5 000, so its gross and its
        // depreciation both end at 0.
        if (outThisYear) {
            row->decreases += a.acquisitionValueHt;
            row->depreciationDecreases += before + during;
        }
    }
    FixedAssetTaxAnnexTotalsDto& t = out.totals;
    // Each row is rounded before it joins the totals, so the totals equal the sum of the rows as
    // shown.
    for (auto& r : out.rows) {
        r.grossValueStart = cents(r.grossValueStart);
        r.increases = cents(r.increases);
        r.decreases = cents(r.decreases);
        r.grossValueEnd = cents(r.grossValueStart + r.increases - r.decreases);
        r.depreciationStart = cents(r.depreciationStart);
        r.dotations = cents(r.dotations);
        r.depreciationDecreases = cents(r.depreciationDecreases);
        r.depreciationEnd = cents(r.depreciationStart + r.dotations - r.depreciationDecreases);
        r.netValueEnd = cents(r.grossValueEnd - r.depreciationEnd);
        t.grossValueStart = cents(t.grossValueStart + r.grossValueStart);
        t.increases = cents(t.increases + r.increases);
        t.decreases = cents(t.decreases + r.decreases);
        t.grossValueEnd = cents(t.grossValueEnd + r.grossValueEnd);
        t.depreciationStart = cents(t.depreciationStart + r.depreciationStart);
        t.dotations = cents(t.dotations + r.dotations);
        t.depreciationDecreases = cents(t.depreciationDecreases + r.depreciationDecreases);
        t.depreciationEnd = cents(t.depreciationEnd + r.depreciationEnd);
        t.netValueEnd = cents(t.netValueEnd + r.netValueEnd);
    }
    return out;
}

// Runs the real schedule on an asset that is not stored, so a simulation follows the same rules as
// the register. The rate is a percentage: 2 000 depreciated at 25 saves 500.
FixedAssetSimulateMethodResultDto simulated(const State& s, const FixedAssetSimulateBody& body, const char* method)
{
    FixedAssetDto probe;
    probe.id = 0;
    probe.acquisitionValueHt = body.acquisitionValueHt;
    probe.residualValue = body.residualValue;
    probe.durationMonths = body.durationMonths;
    probe.method = method;
    probe.isDepreciable = true;
    probe.status = "in_service";
    // Service on 1 January makes the first year a full one, so both methods compare over whole
    // years.
    probe.putInServiceDate = iso(QDate(s.today.year(), 1, 1));
    FixedAssetSimulateMethodResultDto out;
    for (const auto& line : scheduleOf(s, probe)) {
        const double saving = cents(line.depreciationAmount * body.corporateTaxRate / 100);
        out.schedule.push_back({line.fiscalYear, line.depreciationAmount, saving, line.cumulativeDepreciation});
        out.totalDepreciation = cents(out.totalDepreciation + line.depreciationAmount);
        out.totalTaxSaving = cents(out.totalTaxSaving + saving);
    }
    return out;
}

// Points into s.categories, or is null for an unknown key; the pointer holds as long as that list
// is left unchanged.
const FixedAssetCategoryDto* categoryOf(const State& s, const std::string& key)
{
    for (const auto& c : s.categories)
        if (c.key == key)
            return &c;
    return nullptr;
}

// The refusal of a date of putting in service before the asset was acquired, or nothing.
std::optional<std::string> serviceBeforeAcquisition(const QDate& service, const QDate& acquired)
{
    // Service on the very day of acquisition is accepted.
    if (service >= acquired)
        return std::nullopt;
    const auto french = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")).toStdString(); };
    return "La date de mise en service (" + french(service) + ") précède la date d'acquisition (" + french(acquired) + ").";
}

// The checks of the service on a created or updated asset; the French refusal, or nothing.
std::optional<std::string> refusalOf(const State& s, const FixedAssetBody& body, std::optional<std::int64_t> self)
{
    // The first failed check gives the answer. The order matters: later checks and applyBody
    // dereference what the earlier ones have established.
    if (body.name.empty())
        return "Le nom est obligatoire.";
    // applyBody uses the category without a null check and depends on this one.
    if (!categoryOf(s, body.category))
        return "Catégorie d'immobilisation inconnue : « " + body.category + " ».";
    // Both dates must be readable before the next check dereferences them.
    if (!isoDate(body.acquisitionDate) || !isoDate(body.putInServiceDate))
        return "Date invalide.";
    if (auto refusal = serviceBeforeAcquisition(*isoDate(body.putInServiceDate), *isoDate(body.acquisitionDate)))
        return refusal;
    if (body.acquisitionValueHt <= 0)
        return "La valeur d'acquisition doit être positive.";
    if (body.isDepreciable && body.durationMonths.value_or(0) <= 0)
        return "La durée d'amortissement est obligatoire.";
    if (body.openingAccumulatedDepreciation && *body.openingAccumulatedDepreciation > body.acquisitionValueHt)
        return "Les amortissements déjà pratiqués dépassent la valeur d'acquisition.";
    if (body.openingDate && !isoDate(*body.openingDate))
        return "Date de reprise invalide.";
    // An asset cannot be its own parent, which would make served recurse without end. On creation
    // `self` is empty and equals no given id.
    if (body.parentAssetId && (!s.assets.count(*body.parentAssetId) || body.parentAssetId == self))
        return "Immobilisation parente introuvable.";
    return std::nullopt;
}

// The account an asset of the category is booked on: while it is in progress,
// the account of assets under construction (232… for an intangible one, else
// 231…), from its putting in service on the category's own.
std::string assetAccountOf(const FixedAssetCategoryDto& category, const std::string& status)
{
    // An account 205000 gives 232000 while in progress, an account 218300 gives 231000. The "20"
    // prefix alone decides.
    if (status != "in_progress")
        return category.assetAccount;
    return category.assetAccount.starts_with("20") ? "232000" : "231000";
}

// Copies an accepted body onto the asset; refusalOf must have passed first, as the category is
// dereferenced here. The id, the inventory fields and the disposal fields are left as they were.
void applyBody(const State& s, FixedAssetDto& a, const FixedAssetBody& body)
{
    const auto* category = categoryOf(s, body.category);
    a.name = body.name;
    a.category = category->key;
    a.categoryLabel = category->label;
    a.depreciationAccount = category->depreciationAccount;
    a.expenseAccount = "681120";
    a.supplierName = body.supplierName;
    a.acquisitionDate = body.acquisitionDate;
    a.putInServiceDate = body.putInServiceDate;
    a.acquisitionValueHt = body.acquisitionValueHt;
    a.residualValue = body.residualValue;
    a.durationMonths = body.durationMonths.value_or(0);
    a.method = body.method;
    a.isDepreciable = body.isDepreciable;
    a.openingAccumulatedDepreciation = body.openingAccumulatedDepreciation;
    a.openingDate = body.openingDate;
    // Editing a disposed asset does not bring it back in service, whatever status the body
    // carries.
    if (a.status != "disposed")
        a.status = body.status;
    // Must come after the status is settled, and reads the asset's status rather than the body's,
    // which may have been ignored just above.
    a.assetAccount = assetAccountOf(*category, a.status);
    a.parentAssetId = body.parentAssetId;
    a.notes = body.notes;
}

// The depreciation of one schedule line booked in the company's ledger on
// `date` (the last day of its period, or the day of a disposal): the charge
// against the asset's depreciation account; a negative amount takes back
// depreciation posted beyond a disposal.
void bookDepreciation(CompanyBooks& books, const FixedAssetDto& a, const FixedAssetLineDto& line, const std::string& date)
{
    FakeAccountingBook::NewEntry entry;
    entry.date = date;
    entry.journalCode = "OD";
    entry.journalLabel = "Opérations diverses";
    // Signed whole cents: 1 000 € is 100000 on the expense account and −100000 on the depreciation
    // account. A negative amount swaps the two sides, and the entry still sums to zero.
    const std::int64_t amount = std::llround(line.depreciationAmount * 100);
    entry.description = std::string(amount < 0 ? "Reprise sur amortissements " : "Dotation aux amortissements ")
        + std::to_string(line.fiscalYear) + " — " + a.name;
    entry.sourceType = "fixed_asset";
    entry.sourceRef = std::to_string(a.id);
    entry.lines = {FakeAccountingBook::Line::of(a.expenseAccount.empty() ? "681120" : a.expenseAccount, amount, a.name),
                   FakeAccountingBook::Line::of(a.depreciationAccount, -amount, a.name)};
    books.ledger()->book(entry);
}

// Books `moves` (account → debit − credit) for the asset; answers the entry's id.
std::optional<std::int64_t> bookLines(CompanyBooks& books, const std::string& date, const std::string& description,
                                      const FixedAssetDto& a, const std::map<std::string, std::int64_t>& moves)
{
    FakeAccountingBook::NewEntry entry;
    entry.date = date;
    entry.journalCode = "OD";
    entry.journalLabel = "Opérations diverses";
    entry.description = description + " — " + a.name;
    entry.sourceType = "fixed_asset";
    entry.sourceRef = std::to_string(a.id);
    // Accounts whose movements cancelled out get no line. With no line left nothing is booked, and
    // the caller gets no entry id.
    for (const auto& [account, amount] : moves)
        if (amount != 0)
            entry.lines.push_back(FakeAccountingBook::Line::of(account, amount, a.name));
    return entry.lines.empty() ? std::nullopt : books.ledger()->book(entry);
}

} // namespace

// Books the difference between two states of an asset: `before` is reversed, `after` is added, and
// what did not change cancels out. Raising a value from 1 000 to 1 200 leaves 20000 cents on the
// asset account and −20000 on the counterpart. With `before` null it is an acquisition, with
// `after` null a removal; at least one must be given, since the entry takes its name from it.
void bookRegisterChange(CompanyBooks& books, const std::string& date, const std::string& description,
                        const FixedAssetDto* before, const FixedAssetDto* after, const std::string& counterpart)
{
    // A day of another year than the company's is booked on the company's day, in its open year.
    const std::string day = date.substr(0, 4) == books.today().substr(0, 4) ? date : books.today();
    std::map<std::string, std::int64_t> moves; // account → debit − credit
    // One state of the asset adds four movements that sum to zero. For 10 000 with 4 000 taken
    // over: asset account +10 000, counterpart −10 000, depreciation account −4 000, 110000 +4
    // 000.
    const auto move = [&](const FixedAssetDto& a, std::int64_t sign) {
        const std::int64_t gross = std::llround(a.acquisitionValueHt * 100) * sign;
        const std::int64_t opening = std::llround(a.openingAccumulatedDepreciation.value_or(0) * 100) * sign;
        moves[a.assetAccount] += gross;
        moves[counterpart] -= gross;
        moves[a.depreciationAccount] -= opening;
        moves["110000"] += opening; // taken over with the asset: past years' depreciation
    };
    if (before)
        move(*before, -1);
    if (after)
        move(*after, 1);
    bookLines(books, day, description, after ? *after : *before, moves);
}

namespace {

// The id is drawn only once the checks have passed, so a refused request uses up none and leaves
// the register as it was.
FakeReply create(State& s, const RecordedRequest& request, CompanyBooks& books)
{
    const auto body = readBody<FixedAssetBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    if (const auto refusal = refusalOf(s, *body, std::nullopt))
        return FakeReply::error(422, *refusal);
    FixedAssetDto a;
    a.id = s.nextId++;
    applyBody(s, a, *body);
    char tag[32];
    // Pads the id to four digits: 100 becomes AV-IMMO-0100.
    std::snprintf(tag, sizeof tag, "AV-IMMO-%04lld", static_cast<long long>(a.id));
    a.inventoryTag = tag;
    a.inventoryStatus = "located";
    // Stored and listed before detailOf, which looks the asset up in the register.
    s.assets[a.id] = a;
    s.order.push_back(a.id);
    bookRegisterChange(books, a.acquisitionDate, "Acquisition", nullptr, &a);
    return FakeReply::json(200, wire::writeRecord(detailOf(s, a.id)));
}

// Replaces the asset's editable fields and books only what the correction changes; a new name or
// note alone moves no account and books nothing.
FakeReply update(State& s, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = assetId(request);
    if (!id || !s.assets.count(*id))
        return notFound();
    const auto body = readBody<FixedAssetBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    if (const auto refusal = refusalOf(s, *body, id))
        return FakeReply::error(422, *refusal);
    // A copy, not a reference: applyBody changes the stored asset in place, and the old figures
    // are needed to reverse them.
    const FixedAssetDto before = s.assets[*id];
    applyBody(s, s.assets[*id], *body);
    bookRegisterChange(books, books.today(), "Correction de la fiche", &before, &s.assets[*id]);
    return FakeReply::json(200, wire::writeRecord(detailOf(s, *id)));
}

// Removes an asset as if it had not been acquired, which is possible only while nothing else
// depends on it; otherwise the answer is 409.
FakeReply remove(State& s, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = assetId(request);
    if (!id || !s.assets.count(*id))
        return notFound();
    // Components left behind would point to a missing parent, and registerOf would no longer list
    // them.
    for (const auto& [other, a] : s.assets)
        if (a.parentAssetId == *id)
            return FakeReply::error(409, "Supprimez d'abord les composants de cette immobilisation.");
    // bookRegisterChange takes back the value and the opening depreciation, but not posted lines,
    // which would stay in the ledger without their asset.
    for (const auto& [asset, year] : s.posted)
        if (asset == *id)
            return FakeReply::error(409, "Des dotations de cette immobilisation sont déjà comptabilisées : cédez-la plutôt.");
    // Booked before the erase, because the entry is built from the stored asset.
    bookRegisterChange(books, books.today(), "Suppression", &s.assets.at(*id), nullptr);
    s.assets.erase(*id);
    // Goes together with the erase from the map: an id left here would make the next assets.at(id)
    // throw.
    s.order.erase(std::remove(s.order.begin(), s.order.end(), *id), s.order.end());
    return FakeReply::json(200, "{}");
}

// The refusal of posting a year's depreciation when no open fiscal year
// holds its last day, the day it is booked on; nothing when one does.
std::optional<FakeReply> closedYearRefusal(CompanyBooks& books, std::int64_t year)
{
    // Dates compare as text because the year comes first. A fiscal year without a start date
    // counts as started; one without an end date does not match.
    const std::string last = std::to_string(year) + "-12-31";
    for (const auto& fiscalYear : books.ledger()->fiscalYears())
        if (fiscalYear.status == std::optional<std::string>("open") && fiscalYear.startDate.value_or("") <= last
            && last <= fiscalYear.endDate.value_or(""))
            return std::nullopt;
    return FakeReply::error(422, "Aucun exercice ouvert pour " + std::to_string(year)
                                     + " : les dotations ne peuvent pas être comptabilisées.");
}

// Looks for the line in a schedule computed afresh, so an id from before a correction matches only
// if that year still has a line.
FakeReply postLine(State& s, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = assetId(request);
    const auto lineId = idSegment(request, 5);
    if (!id || !lineId || !s.assets.count(*id))
        return notFound();
    for (const auto& line : scheduleOf(s, s.assets.at(*id))) {
        if (line.id != *lineId)
            continue;
        if (line.isPosted)
            return FakeReply::error(409, "Cette dotation est déjà comptabilisée.");
        if (auto refusal = closedYearRefusal(books, line.fiscalYear))
            return *refusal;
        // Marks the year before booking; from then on the line shows as posted and a second
        // request gets 409.
        s.posted.insert({*id, line.fiscalYear});
        bookDepreciation(books, s.assets.at(*id), line, line.periodEnd);
        return FakeReply::json(200, "{}");
    }
    return FakeReply::error(404, "Ligne d'amortissement introuvable.");
}

// Posts the year's open line of each asset, components included. Lines already posted are skipped,
// so repeating the request books nothing more and answers a count of 0.
FakeReply postYear(State& s, const RecordedRequest& request, CompanyBooks& books)
{
    const auto year = idSegment(request, 4);
    if (!year)
        return FakeReply::error(400, "Année invalide.");
    if (auto refusal = closedYearRefusal(books, *year))
        return *refusal;
    FixedAssetPostYearResultDto out;
    for (const auto id : s.order)
        for (const auto& line : scheduleOf(s, s.assets.at(id)))
            if (line.fiscalYear == *year && !line.isPosted) {
                s.posted.insert({id, *year});
                bookDepreciation(books, s.assets.at(id), line, line.periodEnd);
                ++out.postedCount;
            }
    return FakeReply::json(200, wire::writeRecord(out));
}

// The asset leaves the account of assets under construction for its
// category's, where its depreciation starts.
FakeReply putInService(State& s, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = assetId(request);
    if (!id || !s.assets.count(*id))
        return notFound();
    const auto body = readBody<FixedAssetPutInServiceBody>(request);
    if (!body || !isoDate(body->putInServiceDate))
        return FakeReply::error(422, "Date de mise en service invalide.");
    auto& a = s.assets[*id];
    // Only an asset in progress can be put in service. A second call would otherwise move the
    // start of a schedule that may already have posted lines.
    if (a.status != "in_progress")
        return FakeReply::error(409, "Cette immobilisation est déjà en service.");
    if (const auto acquired = isoDate(a.acquisitionDate))
        if (const auto refusal = serviceBeforeAcquisition(*isoDate(body->putInServiceDate), *acquired))
            return FakeReply::error(422, *refusal);
    // Keeps the old account: the change of account is booked as the old state reversed and the new
    // one added.
    const FixedAssetDto before = a;
    // The status is set before the account is chosen, since assetAccountOf reads it. It also makes
    // scheduleOf start giving lines.
    a.status = "in_service";
    a.putInServiceDate = body->putInServiceDate;
    if (const auto* category = categoryOf(s, a.category))
        a.assetAccount = assetAccountOf(*category, a.status);
    // The value moves from 231000 or 232000 to the category's account; the counterpart gets the
    // same amount both ways, nets to zero and is dropped.
    bookRegisterChange(books, a.putInServiceDate, "Mise en service", &before, &a);
    char tag[32];
    std::snprintf(tag, sizeof tag, "AV-IMMO-%04lld", static_cast<long long>(a.id));
    // An asset that already has a tag keeps it, so labels in use stay valid.
    if (!a.inventoryTag)
        a.inventoryTag = tag;
    return FakeReply::json(200, wire::writeRecord(detailOf(s, *id)));
}

// Takes the asset out of the books in two steps: depreciation is brought to the day of disposal,
// then value, depreciation, sale and VAT are booked in one entry. The steps depend on their order,
// as the schedule changes when the status does.
FakeReply dispose(State& s, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = assetId(request);
    if (!id || !s.assets.count(*id))
        return notFound();
    const auto body = readBody<FixedAssetDisposeBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    auto& a = s.assets[*id];
    const auto date = isoDate(body->disposalDate);
    if (!date)
        return FakeReply::error(422, "Date de cession invalide.");
    if (a.status == "disposed")
        return FakeReply::error(409, "Cette immobilisation est déjà cédée.");
    if (*date < *isoDate(a.acquisitionDate))
        return FakeReply::error(422, "La date de cession précède la date d'acquisition.");
    if (auto refusal = closedYearRefusal(books, date->year()))
        return *refusal;
    // The depreciation the ledger holds, year by year, before the schedule stops at the disposal.
    std::map<std::int64_t, double> held;
    // Read while the status is still the old one; after the change the schedule is cut and the
    // full posted amounts could no longer be recovered.
    for (const auto& line : scheduleOf(s, a))
        if (line.isPosted)
            held[line.fiscalYear] = line.depreciationAmount;
    // Status and date together make scheduleOf stop at the disposal, so both are set before the
    // next loop.
    a.status = "disposed";
    a.disposalDate = body->disposalDate;
    a.disposalValue = body->disposalValue;
    // The depreciation up to the disposal is posted first (a year posted whole
    // gives back what follows the disposal), then the asset leaves the books.
    for (FixedAssetLineDto line : scheduleOf(s, a)) {
        // Books only the difference with what the ledger holds. A year posted at 2 000 but cut to
        // 1 000 gives −1 000, a reversal; a year not posted has 0 held and is booked whole.
        line.depreciationAmount = cents(line.depreciationAmount - held[line.fiscalYear]);
        s.posted.insert({a.id, line.fiscalYear});
        // Years already posted at the right amount differ by zero and get no entry.
        if (std::abs(line.depreciationAmount) > 0.004)
            bookDepreciation(books, a, line, body->disposalDate);
    }
    // Read after the loop, so it covers the opening depreciation and the whole schedule up to the
    // disposal.
    const double depreciated = bookedDepreciation(s, a);
    FixedAssetDisposeResultDto out;
    out.disposalDate = body->disposalDate;
    out.disposalValue = body->disposalValue;
    out.vatRate = body->vatRate.value_or(0);
    // Example: sold for 5 000 at 20 % gives 1 000 of VAT and 6 000 with it. With 10 000 acquired
    // and 6 000 depreciated, the net book value is 4 000 and the gain 1 000. VAT stays out of the
    // gain; without a rate it is 0.
    out.vatAmount = cents(body->disposalValue * out.vatRate / 100);
    out.disposalValueTtc = cents(body->disposalValue + out.vatAmount);
    out.netBookValueAtDisposal = cents(a.acquisitionValueHt - depreciated);
    out.gainLoss = cents(body->disposalValue - out.netBookValueAtDisposal);
    const auto amount = [](double euros) { return std::llround(euros * 100); };
    // The movements sum to zero because depreciation plus net book value equals the acquisition
    // value. With the figures above: +6 000 − 10 000 + 4 000 + 6 000 − 5 000 − 1 000 = 0. An asset
    // given up for nothing has no sale or VAT lines, as bookLines drops zeros.
    std::map<std::string, std::int64_t> moves;
    moves[a.depreciationAccount] += amount(depreciated);
    moves[a.assetAccount] -= amount(a.acquisitionValueHt);
    moves["675000"] += amount(out.netBookValueAtDisposal);
    moves["462000"] += amount(out.disposalValueTtc);
    moves["775000"] -= amount(out.disposalValue);
    moves["445710"] -= amount(out.vatAmount);
    out.entryId = bookLines(books, body->disposalDate, "Cession", a, moves).value_or(0);
    return FakeReply::json(200, wire::writeRecord(out));
}

// Changes only the inventory status and date. It moves no value, so it needs no access to the
// company's books.
FakeReply checkInventory(State& s, const RecordedRequest& request)
{
    const auto id = assetId(request);
    if (!id || !s.assets.count(*id))
        return notFound();
    const auto body = readBody<FixedAssetInventoryCheckBody>(request);
    static const std::set<std::string> statuses {"located", "missing", "to_be_reformed"};
    if (!body || !statuses.count(body->status))
        return FakeReply::error(422, "Statut d'inventaire invalide.");
    auto& a = s.assets[*id];
    a.inventoryStatus = body->status;
    // Without a date in the request, the check counts as made on the company's day.
    a.lastInventoryCheckDate = body->checkedDate.value_or(iso(s.today));
    return FakeReply::json(200, "{}");
}

// Computes both methods from the same input and stores nothing. The limit of 600 months keeps the
// schedules to 50 years.
FakeReply simulate(State& s, const RecordedRequest& request)
{
    const auto body = readBody<FixedAssetSimulateBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    if (body->acquisitionValueHt <= 0 || body->durationMonths <= 0 || body->durationMonths > 600)
        return FakeReply::error(422, "Paramètres de simulation invalides.");
    FixedAssetSimulateResponseDto out;
    out.corporateTaxRate = body->corporateTaxRate;
    out.linear = simulated(s, *body, "linear");
    out.declining = simulated(s, *body, "declining");
    return FakeReply::json(200, wire::writeRecord(out));
}

} // namespace

FakeFixedAssets::FakeFixedAssets(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

// Returns a copy made under the lock, so the caller can read it while requests go on adding to the
// log.
std::vector<std::string> FakeFixedAssets::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

// Gives the computed figures and the components, not the raw stored record; an unknown id gives
// nothing.
std::optional<FixedAssetDto> FakeFixedAssets::asset(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->assets.find(id);
    if (found == m_state->assets.end())
        return std::nullopt;
    return served(*m_state, found->second);
}

// Counts the flat register, so components and disposed assets are included; it can be higher than
// the size of assets().
std::size_t FakeFixedAssets::assetCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->assets.size();
}

std::vector<FixedAssetDto> FakeFixedAssets::assets() const
{
    std::lock_guard lock(m_state->mutex);
    return registerOf(*m_state);
}

// Checks the id first, because detailOf throws on an unknown one.
std::optional<FixedAssetDetailDto> FakeFixedAssets::detail(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->assets.count(id))
        return std::nullopt;
    return detailOf(*m_state, id);
}

FixedAssetSummaryDto FakeFixedAssets::summary() const
{
    std::lock_guard lock(m_state->mutex);
    return summaryOf(*m_state);
}

// Puts an asset in the register as it is given, apart from its id and components. Unlike the
// creation route, it checks nothing and books nothing in the ledger.
FixedAssetDetailDto FakeFixedAssets::add(FixedAssetDto asset)
{
    std::lock_guard lock(m_state->mutex);
    asset.id = m_state->nextId++;
    // Components live in the register as assets of their own, linked by parentAssetId; a nested
    // list would not be counted anywhere.
    asset.components.clear();
    m_state->assets[asset.id] = asset;
    m_state->order.push_back(asset.id);
    return detailOf(*m_state, asset.id);
}

// Gives each asset with its depreciation up to 31 December of the year before, posted or not. No
// asset is filtered out, so those acquired later or already disposed come too and the caller must
// choose.
std::vector<FakeFixedAssets::AtYearStart> FakeFixedAssets::atYearStart(int year) const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<AtYearStart> out;
    for (const auto id : m_state->order) {
        const FixedAssetDto& a = m_state->assets.at(id);
        double depreciated = a.openingAccumulatedDepreciation.value_or(0);
        for (const auto& line : scheduleOf(*m_state, a))
            if (line.fiscalYear < year)
                depreciated += line.depreciationAmount;
        out.push_back({a, cents(depreciated)});
    }
    return out;
}

namespace {

// Builds the State from the sample files, their dates moved by `shift`. It marks past years as
// posted but books nothing itself.
std::shared_ptr<State> loadState(const std::string& fixturesDir, const std::string& today, const SampleShift& shift)
{
    auto state = std::make_shared<State>();
    state->today = QDate::fromString(QString::fromStdString(today), QStringLiteral("yyyy-MM-dd"));
    const std::filesystem::path root(fixturesDir);
    const auto text = [&root, &shift](const char* name) {
        return readSample(root / "fixed-assets" / name, shift).value_or(std::string());
    };
    state->categories = wire::readList<FixedAssetCategoryDto>(text("categories.json"));

    // A std::function rather than a plain lambda, because it calls itself for the nested
    // components.
    const std::function<void(const std::vector<FixedAssetDto>&)> flatten = [&](const std::vector<FixedAssetDto>& list) {
        for (auto a : list) {
            // Taken out before the asset is stored, so the register stays flat. A parent enters
            // the order before its components; the link between them is the parentAssetId that the
            // samples carry.
            const auto components = std::move(a.components);
            a.components.clear();
            state->assets[a.id] = a;
            state->order.push_back(a.id);
            // Keeps the next id above the ids met so far, and not below 100.
            state->nextId = std::max(state->nextId, a.id + 1);
            flatten(components);
        }
    };
    flatten(wire::readList<FixedAssetDto>(text("assets.json")));
    // The years before the current one are posted; so is the disposed asset's last year.
    for (const auto id : state->order)
        for (const auto& line : scheduleOf(*state, state->assets.at(id)))
            if (line.fiscalYear < state->today.year() || state->assets.at(id).status == "disposed")
                state->posted.insert({id, line.fiscalYear});
    return state;
}

} // namespace

// For use without a server: the register can be read and added to, but no routes are installed and
// no ledger is attached.
std::shared_ptr<FakeFixedAssets> loadFixedAssets(const std::string& fixturesDir, const std::string& today)
{
    return std::make_shared<FakeFixedAssets>(loadState(fixturesDir, today, SampleShift(kSampleToday, today)));
}

// Loads the register, installs its routes and hands the same state back as an object for tests.
// The company's day is used unless the options give another.
std::shared_ptr<FakeFixedAssets> installFixedAssets(FakeServer& server, FixedAssetsFakeOptions options)
{
    auto state = loadState(options.fixturesDir, options.today.value_or(server.books()->today()), server.books()->shift());
    state->writeLog = options.writeLog;
    const auto books = server.books();
    const StateRoutes<State> routes(server, state);
    // Later routes win: the named sub-paths come after "{id}".
    routes.read("GET", "/api/v1/fixed-assets/{id}", [](State& s, const RecordedRequest& request) {
        const auto id = assetId(request);
        if (!id || !s.assets.count(*id))
            return notFound();
        return FakeReply::json(200, wire::writeRecord(detailOf(s, *id)));
    });
    routes.read("GET", "/api/v1/fixed-assets", [](State& s, const RecordedRequest&) {
        return FakeReply::json(200, wire::writeRecord(registerOf(s)));
    });
    // Named paths go after "{id}": the newest route that matches answers.
    routes.read("GET", "/api/v1/fixed-assets/categories", [](State& s, const RecordedRequest&) {
        return FakeReply::json(200, wire::writeRecord(s.categories));
    });
    routes.read("GET", "/api/v1/fixed-assets/summary", [](State& s, const RecordedRequest&) {
        return FakeReply::json(200, wire::writeRecord(summaryOf(s)));
    });
    routes.read("GET", "/api/v1/fixed-assets/inventory", [](State& s, const RecordedRequest&) {
        return FakeReply::json(200, wire::writeRecord(inventoryOf(s)));
    });
    routes.read("GET", "/api/v1/fixed-assets/tax-annex", [](State& s, const RecordedRequest& request) {
        const auto year = request.queryParam("year");
        // Exactly four digits, so that stoi can neither throw nor overflow.
        if (!year || year->size() != 4 || !std::all_of(year->begin(), year->end(), [](char c) { return c >= '0' && c <= '9'; }))
            return FakeReply::error(400, "Année invalide.");
        return FakeReply::json(200, wire::writeRecord(annexOf(s, std::stoi(*year))));
    });

    // Wraps a handler that needs the ledger into the two-argument form the routes take. `books` is
    // captured by value, because the routes outlive this function. Handlers that book nothing are
    // registered directly.
    const auto withBooks = [books](FakeReply (*answer)(State&, const RecordedRequest&, CompanyBooks&)) {
        return [books, answer](State& s, const RecordedRequest& request) { return answer(s, request, *books); };
    };
    routes.write("POST", "/api/v1/fixed-assets", withBooks(create));
    routes.write("PUT", "/api/v1/fixed-assets/{id}", withBooks(update));
    routes.write("DELETE", "/api/v1/fixed-assets/{id}", withBooks(remove));
    routes.write("POST", "/api/v1/fixed-assets/{id}/lines/{line}/post", withBooks(postLine));
    routes.write("POST", "/api/v1/fixed-assets/post-year/{year}", withBooks(postYear));
    routes.write("POST", "/api/v1/fixed-assets/{id}/put-in-service", withBooks(putInService));
    routes.write("POST", "/api/v1/fixed-assets/{id}/dispose", withBooks(dispose));
    routes.write("PUT", "/api/v1/fixed-assets/{id}/inventory", checkInventory);
    routes.write("POST", "/api/v1/fixed-assets/simulate", simulate);

    // Built on the same state as the routes, so changes made through requests show in it, and
    // assets added through it are served.
    auto assets = std::make_shared<FakeFixedAssets>(state);
    books->attach(assets);
    return assets;
}

} // namespace vermix::testing
