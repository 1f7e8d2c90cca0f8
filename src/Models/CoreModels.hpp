#pragma once

// Records shared by the whole application: the signed-in user, the outcome of
// a sign-in step, the settings, the sidebar entries and the home dashboard.

#include "Models/RecordSupport.hpp"
#include "Models/Wire.hpp"

namespace vermix {

struct UserInfo {
    std::int64_t id = 0;
    std::string firstName;
    std::string lastName;
    std::string email;

    bool operator==(const UserInfo&) const = default;
};
BOOST_DESCRIBE_STRUCT(UserInfo, (), (id, firstName, lastName, email))

// Built by the sign-in steps; never travels as JSON.
struct LoginResult {
    bool success = false;
    std::optional<UserInfo> user;
    std::optional<std::string> error;
    bool requiresTwoFactor = false;
    std::optional<std::string> challengeToken;
};

struct AppConfig {
    struct Api {
        std::string baseUrl;
        std::int64_t timeoutSeconds = 0;
    };
    struct Updates {
        std::string feedUrl;
    };

    Api api;
    Updates updates;
};
BOOST_DESCRIBE_STRUCT(AppConfig::Api, (), (baseUrl, timeoutSeconds))
BOOST_DESCRIBE_STRUCT(AppConfig::Updates, (), (feedUrl))
BOOST_DESCRIBE_STRUCT(AppConfig, (), (api, updates))

struct NavItem {
    std::string id;
    std::string label;
    std::string icon;

    const std::string& identity() const { return id; }
    bool operator==(const NavItem&) const = default;
};
BOOST_DESCRIBE_STRUCT(NavItem, (), (id, label, icon))

struct KpiCard {
    std::string label;
    std::string value;
    std::optional<std::string> delta;

    const std::string& identity() const { return label; }
};
BOOST_DESCRIBE_STRUCT(KpiCard, (), (label, value, delta))

// The three heights are computed by the dashboard and never travel: they are
// left out of the description, so reading leaves them at 0 and writing skips them.
struct ChartBar {
    std::string month;
    double revenue = 0;
    double expenses = 0;
    double plannedDepreciation = 0;
    double revenueBarHeight = 0;
    double expensesBarHeight = 0;
    double barHeight = 0;

    const std::string& identity() const { return month; }
};
BOOST_DESCRIBE_STRUCT(ChartBar, (), (month, revenue, expenses, plannedDepreciation))

struct FiscalYearDto {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> status;
    std::optional<std::string> startDate;
};
BOOST_DESCRIBE_STRUCT(FiscalYearDto, (), (id, name, status, startDate))

// An entry of the fiscal-year pickers; built on the client.
struct FiscalYearOption {
    std::int64_t id = 0;
    std::string name;

    std::int64_t identity() const { return id; }
    bool operator==(const FiscalYearOption&) const = default;
};
BOOST_DESCRIBE_STRUCT(FiscalYearOption, (), (id, name))

// Records of this header that travel as JSON.
using CoreRecords = boost::mp11::mp_list<UserInfo, AppConfig, KpiCard, ChartBar, FiscalYearDto>;

} // namespace vermix

namespace vermix::wire {
// The settings sections are spelt with capitals in the resource.
template <>
struct KeyOverride<AppConfig> {
    static constexpr std::string_view key(std::string_view fieldName)
    {
        if (fieldName == "api")
            return "Api";
        if (fieldName == "updates")
            return "Updates";
        return fieldName;
    }
};
} // namespace vermix::wire
