/*
 * Builds the French captions, symbols and tones of the expense screens from single values and
 * records, without state. The category and fuel labels share one lookup in the optional
 * configuration and fall back to the raw value. vehicleCaption() builds on the fuel label, while
 * the status functions compare exact status strings and end in a draft look.
 */
#include "ViewModels/Expenses/ExpenseTexts.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"

namespace vermix::expensetext {

namespace {

// Scans in list order, so the first option wins if two share a value. A value that the
// configuration does not list is shown as it is instead of leaving a blank.
template <class Options>
QString labelOf(const Options& options, const std::string& value)
{
    for (const auto& option : options)
        if (option.value == value)
            return qstr(option.label);
    return qstr(value);
}

} // namespace

QString euros(double value)
{
    return qstr(numtext::twoDecimals(value)) + QStringLiteral(" €");
}

QString mileageCaption(const ExpenseLineDto& line)
{
    if (line.category != "mileage" || !line.distanceKm)
        return {};
    // A missing cumulative distance counts as zero: a distance of 120 with no earlier total gives
    // "120 km · cumul annuel avant : 0 km".
    return qstr(numtext::noDecimals(*line.distanceKm)) + QStringLiteral(" km · cumul annuel avant : ")
           + qstr(numtext::noDecimals(line.cumulativeKmBefore.value_or(0))) + QStringLiteral(" km");
}

QString categoryLabel(const std::optional<ExpenseConfigDto>& config, const std::string& value)
{
    return config ? labelOf(config->categories, value) : qstr(value);
}

QString fuelLabel(const std::optional<ExpenseConfigDto>& config, const std::string& value)
{
    return config ? labelOf(config->fuelTypes, value) : qstr(value);
}

QString vehicleCaption(const std::optional<ExpenseConfigDto>& config, const ExpenseVehicleDto& vehicle)
{
    return qstr(numtext::integer(vehicle.fiscalPower)) + QStringLiteral(" CV · ") + fuelLabel(config, vehicle.fuelType);
}

QString vehicleSymbol(const std::string& vehicleType)
{
    return vehicleType == "moto" ? QStringLiteral("bicycle") : QStringLiteral("car.side");
}

Tone statusTone(const std::string& status)
{
    if (status == "approved")
        return Tone::green;
    if (status == "rejected")
        return Tone::red;
    if (status == "submitted")
        return Tone::orange;
    return Tone::grey;
}

StatusBanner statusBanner(const std::string& status)
{
    // The tones here repeat those of statusTone(); change both together, or a report's list badge
    // and its detail badge would differ in colour.
    if (status == "approved")
        return {QStringLiteral("Approuvée et comptabilisée"), QStringLiteral("checkmark.seal.fill"), Tone::green};
    if (status == "rejected")
        return {QStringLiteral("Rejetée"), QStringLiteral("xmark.seal.fill"), Tone::red};
    if (status == "submitted")
        return {QStringLiteral("En attente de validation"), QStringLiteral("hourglass"), Tone::orange};
    return {QStringLiteral("Brouillon"), QStringLiteral("pencil.circle"), Tone::grey};
}

} // namespace vermix::expensetext
