#pragma once

// Fixed assets records: the register with its components, depreciation
// schedules, the register's summary, disposals, the physical inventory, the
// tax annex and the tax-impact simulator. Every figure comes from the server.

#include "Models/RecordSupport.hpp"

namespace vermix {

// One line of an asset's depreciation schedule.
struct FixedAssetLineDto {
    std::int64_t id = 0;
    std::int64_t fiscalYear = 0;
    std::string periodStart;
    std::string periodEnd;
    double depreciationAmount = 0;
    double cumulativeDepreciation = 0;
    double netBookValue = 0;
    bool isOpening = false;
    bool isPosted = false;
    std::optional<std::int64_t> postedEntryId;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetLineDto, (),
    (id, fiscalYear, periodStart, periodEnd, depreciationAmount, cumulativeDepreciation, netBookValue, isOpening,
     isPosted, postedEntryId))

// One asset of the register. A component is a whole asset record, with
// components of its own, to any depth.
struct FixedAssetDto {
    std::int64_t id = 0;
    std::string name;
    std::string category;
    std::string categoryLabel;
    std::string assetAccount;
    std::string depreciationAccount;
    std::string expenseAccount;
    std::optional<std::string> supplierName;
    std::string acquisitionDate;
    std::string putInServiceDate;
    double acquisitionValueHt = 0;
    double residualValue = 0;
    std::int64_t durationMonths = 0;
    std::string method;
    bool isDepreciable = false;
    std::string status;
    std::optional<std::string> disposalDate;
    std::optional<double> disposalValue;
    std::optional<double> openingAccumulatedDepreciation;
    std::optional<std::string> openingDate;
    std::optional<std::string> notes;
    double accumulatedDepreciation = 0;
    double netBookValue = 0;
    bool isFullyDepreciated = false;
    double progressPercent = 0;
    std::optional<std::int64_t> parentAssetId;
    std::optional<std::string> inventoryTag;
    std::string inventoryStatus;
    std::optional<std::string> lastInventoryCheckDate;
    std::vector<FixedAssetDto> components;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetDto, (),
    (id, name, category, categoryLabel, assetAccount, depreciationAccount, expenseAccount, supplierName,
     acquisitionDate, putInServiceDate, acquisitionValueHt, residualValue, durationMonths, method, isDepreciable,
     status, disposalDate, disposalValue, openingAccumulatedDepreciation, openingDate, notes,
     accumulatedDepreciation, netBookValue, isFullyDepreciated, progressPercent, parentAssetId, inventoryTag,
     inventoryStatus, lastInventoryCheckDate, components))

// One asset with its depreciation schedule; also the answer of every asset write.
struct FixedAssetDetailDto {
    FixedAssetDto asset;
    std::vector<FixedAssetLineDto> schedule;
};
BOOST_DESCRIBE_STRUCT(FixedAssetDetailDto, (), (asset, schedule))

// A category of fixed assets with its accounts and the defaults the forms propose.
struct FixedAssetCategoryDto {
    std::string key;
    std::string label;
    std::string assetAccount;
    std::string depreciationAccount;
    std::int64_t defaultDurationMonths = 0;
    std::string defaultMethod;
    bool defaultIsDepreciable = false;

    const std::string& identity() const { return key; }
    bool operator==(const FixedAssetCategoryDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(FixedAssetCategoryDto, (),
    (key, label, assetAccount, depreciationAccount, defaultDurationMonths, defaultMethod, defaultIsDepreciable))

struct FixedAssetCategorySummaryDto {
    std::string category;
    std::string categoryLabel;
    std::int64_t count = 0;
    double acquisitionValue = 0;
    double netBookValue = 0;

    const std::string& identity() const { return category; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetCategorySummaryDto, (), (category, categoryLabel, count, acquisitionValue, netBookValue))

struct FixedAssetYearSummaryDto {
    std::int64_t year = 0;
    double amount = 0;
    double posted = 0;

    std::int64_t identity() const { return year; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetYearSummaryDto, (), (year, amount, posted))

// An alert about the register, worded by the server.
struct FixedAssetAlertDto {
    std::string type;
    std::string severity;
    std::string message;

    const std::string& identity() const { return type; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetAlertDto, (), (type, severity, message))

// The figures of the whole register.
struct FixedAssetSummaryDto {
    std::int64_t assetCount = 0;
    std::int64_t inServiceCount = 0;
    std::int64_t disposedCount = 0;
    std::int64_t fullyDepreciatedCount = 0;
    double totalAcquisitionValue = 0;
    double totalAccumulatedDepreciation = 0;
    double totalNetBookValue = 0;
    double currentYearUnpostedDepreciation = 0;
    std::vector<FixedAssetCategorySummaryDto> byCategory;
    std::vector<FixedAssetYearSummaryDto> byYear;
    std::vector<FixedAssetAlertDto> alerts;
};
BOOST_DESCRIBE_STRUCT(FixedAssetSummaryDto, (),
    (assetCount, inServiceCount, disposedCount, fullyDepreciatedCount, totalAcquisitionValue,
     totalAccumulatedDepreciation, totalNetBookValue, currentYearUnpostedDepreciation, byCategory, byYear, alerts))

// The outcome of a disposal.
struct FixedAssetDisposeResultDto {
    std::string disposalDate;
    double disposalValue = 0;
    double vatRate = 0;
    double vatAmount = 0;
    double disposalValueTtc = 0;
    double netBookValueAtDisposal = 0;
    double gainLoss = 0;
    std::int64_t entryId = 0;
};
BOOST_DESCRIBE_STRUCT(FixedAssetDisposeResultDto, (),
    (disposalDate, disposalValue, vatRate, vatAmount, disposalValueTtc, netBookValueAtDisposal, gainLoss, entryId))

// An asset of the physical-inventory list; `id` is the asset's id.
struct FixedAssetInventoryItemDto {
    std::int64_t id = 0;
    std::string name;
    std::string category;
    std::string categoryLabel;
    std::optional<std::string> inventoryTag;
    std::string inventoryStatus;
    std::optional<std::string> lastInventoryCheckDate;
    double acquisitionValueHt = 0;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetInventoryItemDto, (),
    (id, name, category, categoryLabel, inventoryTag, inventoryStatus, lastInventoryCheckDate, acquisitionValueHt))

// One category's row of the tax annex (tables 2054 and 2055).
struct FixedAssetTaxAnnexRowDto {
    std::string category;
    std::string categoryLabel;
    double grossValueStart = 0;
    double increases = 0;
    double decreases = 0;
    double grossValueEnd = 0;
    double depreciationStart = 0;
    double dotations = 0;
    double depreciationDecreases = 0;
    double depreciationEnd = 0;
    double netValueEnd = 0;

    const std::string& identity() const { return category; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetTaxAnnexRowDto, (),
    (category, categoryLabel, grossValueStart, increases, decreases, grossValueEnd, depreciationStart, dotations,
     depreciationDecreases, depreciationEnd, netValueEnd))

// The totals line of the annex: the nine amounts of a row, without a category.
struct FixedAssetTaxAnnexTotalsDto {
    double grossValueStart = 0;
    double increases = 0;
    double decreases = 0;
    double grossValueEnd = 0;
    double depreciationStart = 0;
    double dotations = 0;
    double depreciationDecreases = 0;
    double depreciationEnd = 0;
    double netValueEnd = 0;
};
BOOST_DESCRIBE_STRUCT(FixedAssetTaxAnnexTotalsDto, (),
    (grossValueStart, increases, decreases, grossValueEnd, depreciationStart, dotations, depreciationDecreases,
     depreciationEnd, netValueEnd))

struct FixedAssetTaxAnnexDto {
    std::int64_t year = 0;
    std::vector<FixedAssetTaxAnnexRowDto> rows;
    FixedAssetTaxAnnexTotalsDto totals;
};
BOOST_DESCRIBE_STRUCT(FixedAssetTaxAnnexDto, (), (year, rows, totals))

// One year of a simulated depreciation schedule.
struct FixedAssetSimulateYearRowDto {
    std::int64_t year = 0;
    double depreciationAmount = 0;
    double taxSaving = 0;
    double cumulativeDepreciation = 0;

    std::int64_t identity() const { return year; }
};
BOOST_DESCRIBE_STRUCT(FixedAssetSimulateYearRowDto, (), (year, depreciationAmount, taxSaving, cumulativeDepreciation))

struct FixedAssetSimulateMethodResultDto {
    double totalDepreciation = 0;
    double totalTaxSaving = 0;
    std::vector<FixedAssetSimulateYearRowDto> schedule;
};
BOOST_DESCRIBE_STRUCT(FixedAssetSimulateMethodResultDto, (), (totalDepreciation, totalTaxSaving, schedule))

// The tax-impact simulation of one investment under both depreciation methods.
struct FixedAssetSimulateResponseDto {
    double corporateTaxRate = 0;
    FixedAssetSimulateMethodResultDto linear;
    FixedAssetSimulateMethodResultDto declining;
};
BOOST_DESCRIBE_STRUCT(FixedAssetSimulateResponseDto, (), (corporateTaxRate, linear, declining))

// ---- Request bodies (absent optionals are left out of the JSON object) ----

// POST /api/v1/fixed-assets and PUT /api/v1/fixed-assets/{id}.
struct FixedAssetBody {
    std::string name;
    std::string category;
    std::optional<std::string> supplierName;
    std::string acquisitionDate;
    std::string putInServiceDate;
    double acquisitionValueHt = 0;
    double residualValue = 0;
    std::optional<std::int64_t> durationMonths;
    std::string method;
    bool isDepreciable = true;
    std::optional<double> openingAccumulatedDepreciation;
    std::optional<std::string> openingDate;
    std::string status;
    std::optional<std::int64_t> parentAssetId;
    std::optional<std::string> notes;
};
BOOST_DESCRIBE_STRUCT(FixedAssetBody, (),
    (name, category, supplierName, acquisitionDate, putInServiceDate, acquisitionValueHt, residualValue,
     durationMonths, method, isDepreciable, openingAccumulatedDepreciation, openingDate, status, parentAssetId, notes))

// POST /api/v1/fixed-assets/{id}/put-in-service
struct FixedAssetPutInServiceBody {
    std::string putInServiceDate;
};
BOOST_DESCRIBE_STRUCT(FixedAssetPutInServiceBody, (), (putInServiceDate))

// POST /api/v1/fixed-assets/{id}/dispose: the rate is a percentage.
struct FixedAssetDisposeBody {
    std::string disposalDate;
    double disposalValue = 0;
    std::optional<double> vatRate;
};
BOOST_DESCRIBE_STRUCT(FixedAssetDisposeBody, (), (disposalDate, disposalValue, vatRate))

// The answer of POST /api/v1/fixed-assets/post-year/{year}.
struct FixedAssetPostYearResultDto {
    std::int64_t postedCount = 0;
};
BOOST_DESCRIBE_STRUCT(FixedAssetPostYearResultDto, (), (postedCount))

// PUT /api/v1/fixed-assets/{id}/inventory: "located", "missing" or "to_be_reformed".
struct FixedAssetInventoryCheckBody {
    std::string status;
    std::optional<std::string> checkedDate;
};
BOOST_DESCRIBE_STRUCT(FixedAssetInventoryCheckBody, (), (status, checkedDate))

// POST /api/v1/fixed-assets/simulate: the tax rate is a percentage such as 25.
struct FixedAssetSimulateBody {
    double acquisitionValueHt = 0;
    double residualValue = 0;
    std::int64_t durationMonths = 0;
    double corporateTaxRate = 0;
};
BOOST_DESCRIBE_STRUCT(FixedAssetSimulateBody, (), (acquisitionValueHt, residualValue, durationMonths, corporateTaxRate))

// Records of this header that travel as JSON.
using FixedAssetRecords = boost::mp11::mp_list<FixedAssetDetailDto, FixedAssetDto, FixedAssetLineDto,
    FixedAssetCategoryDto, FixedAssetSummaryDto, FixedAssetCategorySummaryDto, FixedAssetYearSummaryDto,
    FixedAssetAlertDto, FixedAssetDisposeResultDto, FixedAssetInventoryItemDto, FixedAssetTaxAnnexDto,
    FixedAssetTaxAnnexRowDto, FixedAssetTaxAnnexTotalsDto, FixedAssetSimulateResponseDto,
    FixedAssetSimulateMethodResultDto, FixedAssetSimulateYearRowDto, FixedAssetBody, FixedAssetPutInServiceBody,
    FixedAssetDisposeBody, FixedAssetPostYearResultDto, FixedAssetInventoryCheckBody, FixedAssetSimulateBody>;

} // namespace vermix
