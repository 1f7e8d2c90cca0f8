#pragma once

// The balance files the fake server's opening-balance import reads: a FEC or a
// CSV with the columns CompteNum, CompteLib, Debit and Credit (tab, pipe,
// semicolon or comma separated, decimal comma or point), summed per account
// in cents, or the server's French refusal.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vermix::testing {

struct BalanceFile {
    struct Account {
        std::string label;
        std::int64_t debit = 0; // cents
        std::int64_t credit = 0;
    };
    std::map<std::string, Account> accounts; // by account number
    std::optional<std::string> refusal;      // the reason the file is refused
};

BalanceFile readBalanceFile(const std::string& content);

} // namespace vermix::testing
