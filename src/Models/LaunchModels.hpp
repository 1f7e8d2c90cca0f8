#pragma once

// Launch centre records: the readiness score, the set-up checklist, the
// notifications, the product-quality signals and the counters, all computed
// by the server and sent in one response.

#include "Models/RecordSupport.hpp"

namespace vermix {

struct LaunchCheckDto {
    std::string id;
    std::string title;
    std::string description;
    bool done = false;
    std::string actionLabel;
    std::string route;

    const std::string& identity() const { return id; }
    bool operator==(const LaunchCheckDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(LaunchCheckDto, (), (id, title, description, done, actionLabel, route))

struct LaunchNotificationDto {
    std::string level;
    std::string title;
    std::string body;
    std::string route;

    // The text takes no part: two notifications differing only in their body
    // are the same row.
    std::string identity() const { return level + "-" + title + "-" + route; }
    bool operator==(const LaunchNotificationDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(LaunchNotificationDto, (), (level, title, body, route))

struct LaunchQualitySignalDto {
    std::string label;
    std::string status;
    std::string detail;

    const std::string& identity() const { return label; }
    bool operator==(const LaunchQualitySignalDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(LaunchQualitySignalDto, (), (label, status, detail))

struct LaunchStatsDto {
    bool twoFactorEnabled = false;
    std::int64_t activeBankAccounts = 0;
    std::int64_t fiscalYears = 0;
    std::int64_t openFiscalYears = 0;
    std::int64_t customers = 0;
    std::int64_t suppliers = 0;
    std::int64_t quotes = 0;
    std::int64_t salesInvoices = 0;
    std::int64_t postedSalesInvoices = 0;
    std::int64_t unpaidSalesInvoices = 0;
    std::int64_t overdueSalesInvoices = 0;
    std::int64_t purchaseDrafts = 0;
    std::int64_t secureDocuments = 0;
    std::int64_t e2eDocuments = 0;
    std::int64_t auditEvents = 0;
    std::int64_t activeEmployees = 0;
    std::int64_t activeContracts = 0;
    std::int64_t pendingLeaves = 0;
    std::int64_t users = 0;

    bool operator==(const LaunchStatsDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(LaunchStatsDto, (),
    (twoFactorEnabled, activeBankAccounts, fiscalYears, openFiscalYears, customers, suppliers, quotes, salesInvoices,
     postedSalesInvoices, unpaidSalesInvoices, overdueSalesInvoices, purchaseDrafts, secureDocuments, e2eDocuments,
     auditEvents, activeEmployees, activeContracts, pendingLeaves, users))

// GET /api/v1/commercialization/launch-center, read as an optional record.
struct LaunchCenterDto {
    std::int64_t score = 0;
    std::string readinessLabel;
    std::string companyName;
    std::vector<LaunchCheckDto> checklist;
    std::vector<LaunchNotificationDto> notifications;
    std::vector<LaunchQualitySignalDto> qualitySignals;
    LaunchStatsDto stats;
};
BOOST_DESCRIBE_STRUCT(LaunchCenterDto, (), (score, readinessLabel, companyName, checklist, notifications, qualitySignals, stats))

// Records of this header that travel as JSON.
using LaunchRecords = boost::mp11::mp_list<LaunchCenterDto, LaunchCheckDto, LaunchNotificationDto, LaunchQualitySignalDto,
                                           LaunchStatsDto>;

} // namespace vermix
