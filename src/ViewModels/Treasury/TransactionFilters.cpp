/*
 * Turns typed filter texts and received fields into query parameters, dates, id sets and
 * fiscal-year choices. The search and the bounds each go through one reader, trimmedSearch() and
 * readBound(), before they reach the query. fiscalYearOptions() builds the list from which
 * defaultFiscalYear() then picks, and the second relies on the all-years entry that the first puts
 * in front. Values that cannot be read are left out or replaced by a fallback.
 */
#include "ViewModels/Treasury/TransactionFilters.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/TypedAmount.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <QStringList>
#include <QUrl>

namespace vermix::treasury {

QString trimmedSearch(const QString& searchText)
{
    return trimSpacesAndTabs(searchText);
}

std::optional<double> readBound(const QString& boundText)
{
    return readTypedAmount(boundText).value;
}

QString filterQueryParams(const QString& searchText, const QString& minAmountText, const QString& maxAmountText)
{
    QStringList parameters;
    const QString search = trimmedSearch(searchText);
    // "a&b" is sent as "search=a%26b". Percent-encoded text is plain ASCII, so the Latin-1
    // conversion loses nothing.
    if (!search.isEmpty())
        parameters << QStringLiteral("search=") + QString::fromLatin1(QUrl::toPercentEncoding(search));
    // A bound that is empty or unreadable adds no parameter. The test is on the optional, so a
    // bound of 0 is still sent.
    if (const auto min = readBound(minAmountText))
        parameters << QStringLiteral("minAmount=") + qstr(numtext::shortest(*min));
    if (const auto max = readBound(maxAmountText))
        parameters << QStringLiteral("maxAmount=") + qstr(numtext::shortest(*max));
    if (parameters.isEmpty())
        return {};
    // The leading "&" lets the result be appended to a path that already has a query: a search for
    // "edf" alone gives "&search=edf".
    return QLatin1Char('&') + parameters.join(QLatin1Char('&'));
}

bool hasActiveFilters(const QString& searchText, const QString& minAmountText, const QString& maxAmountText)
{
    return !trimmedSearch(searchText).isEmpty() || !minAmountText.isEmpty() || !maxAmountText.isEmpty();
}

QString normalizedDate(const std::optional<std::string>& text, const QDate& today)
{
    if (!text || text->empty())
        return wireDate(today);
    const QString raw = qstr(*text);
    // Each format must match the whole text. "05/03/2025" fails here and is read by the second
    // format as 2025-03-05.
    QDate date = QDate::fromString(raw, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(raw, QStringLiteral("dd/MM/yyyy"));
    if (date.isValid())
        return wireDate(date);
    // "2025-03-05T10:00:00" matches neither format, and its first ten characters are "2025-03-05".
    return raw.left(10);
}

std::optional<std::int64_t> bookedTransactionId(const std::optional<std::string>& sourceRef)
{
    if (!sourceRef)
        return std::nullopt;
    std::string_view rest(*sourceRef);
    constexpr std::string_view prefix = "bridge:";
    // substr() stops at the end of a shorter text, so "12" is compared without error and goes on
    // unchanged.
    if (rest.substr(0, prefix.size()) == prefix)
        rest.remove_prefix(prefix.size());
    // Sign and digits only: the shared reader would also accept blanks around.
    if (rest.empty() || rest.find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    return numtext::parseInteger(rest);
}

std::unordered_set<std::int64_t> bookedTransactionIds(const std::vector<AccountingEntryRefDto>& entries)
{
    std::unordered_set<std::int64_t> ids;
    // References that give no id are skipped, and several entries for the same transaction leave
    // one id in the set.
    for (const auto& entry : entries)
        if (const auto id = bookedTransactionId(entry.sourceRef))
            ids.insert(*id);
    return ids;
}

std::vector<FiscalYearOption> fiscalYearOptions(const std::vector<FiscalYearDto>& years)
{
    std::vector<FiscalYearOption> options;
    options.reserve(years.size() + 1);
    // This entry must stay first: defaultFiscalYear() falls back on the front of the list, and it
    // keeps the list from being empty when no year was received.
    options.push_back({0, "Tous les exercices"});
    for (const auto& year : years)
        options.push_back({year.id, year.name.value_or("Exercice " + numtext::integer(year.id))});
    return options;
}

FiscalYearOption defaultFiscalYear(const std::vector<FiscalYearOption>& options, const std::vector<FiscalYearDto>& years)
{
    const FiscalYearDto* best = nullptr;
    for (const auto& year : years) {
        if (year.status != std::optional<std::string>("open"))
            continue;
        // Text order matches date order for ISO dates, so "2025-01-01" replaces "2024-01-01". A
        // year without a start date counts as empty text and loses to one that has a date.
        if (!best || year.startDate.value_or("") > best->startDate.value_or(""))
            best = &year;
    }
    if (best)
        for (const auto& option : options)
            if (option.id == best->id)
                return option;
    // Reached when no year is open or the chosen one is not among the options. The options must
    // not be empty, since front() on an empty vector is undefined.
    return options.front();
}

} // namespace vermix::treasury
