#pragma once

// Texts and small choices of the expense-report screens, computed from the
// records alone: amounts ("%.2f €", a point, no grouping), kilometres, the
// labels that the configuration gives to category and fuel values, and the
// look of a report's status. Free functions, no widgets, no I/O.

#include "Models/ExpenseModels.hpp"

#include <QString>

#include <optional>

namespace vermix::expensetext {

// "1234.50 €"
QString euros(double value);
// "120 km · cumul annuel avant : 3450 km" for a mileage line with a distance; empty otherwise.
QString mileageCaption(const ExpenseLineDto& line);
// The configured label of a category value, else the value itself.
QString categoryLabel(const std::optional<ExpenseConfigDto>& config, const std::string& value);
// The configured label of a fuel value, else the value itself.
QString fuelLabel(const std::optional<ExpenseConfigDto>& config, const std::string& value);
// "5 CV · Diesel"
QString vehicleCaption(const std::optional<ExpenseConfigDto>& config, const ExpenseVehicleDto& vehicle);
// "bicycle" for exactly "moto", "car.side" for anything else.
QString vehicleSymbol(const std::string& vehicleType);

enum class Tone { green, red, orange, grey };

// The list badge's colour: approved green, rejected red, submitted orange, anything else grey.
Tone statusTone(const std::string& status);

// The detail sheet's status badge.
struct StatusBanner {
    QString text;
    QString symbol;
    Tone tone = Tone::grey;
};
StatusBanner statusBanner(const std::string& status);

} // namespace vermix::expensetext
