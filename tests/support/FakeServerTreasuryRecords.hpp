#pragma once

// The fake bank's records as tests/fixtures/treasury/bank-book.json holds them:
// the accounts, the transactions (with how each booked one was classified),
// the anomalies, the suggestions and what the next synchronisation brings.

#include "Models/TreasuryModels.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

namespace treasuryfake {

struct BookedRecord {
    std::string partyType;
    std::string thirdPartyName;
    std::string chargeFamily;
    std::string accountNumber;
};
BOOST_DESCRIBE_STRUCT(BookedRecord, (), (partyType, thirdPartyName, chargeFamily, accountNumber))

struct TransactionRecord {
    std::int64_t accountId = 0;
    std::int64_t id = 0;
    std::int64_t bridgeTransactionId = 0;
    std::string transactionDate;
    std::optional<std::string> description;
    double amount = 0;
    std::string currency;
    std::optional<std::string> categoryName;
    std::optional<BookedRecord> booked;
};
BOOST_DESCRIBE_STRUCT(TransactionRecord, (),
    (accountId, id, bridgeTransactionId, transactionDate, description, amount, currency, categoryName, booked))

struct AnomalyRecord {
    std::int64_t accountId = 0;
    std::string type;
    std::int64_t transactionId = 0;
    std::optional<std::string> message;
    std::string transactionDate;
    double amount = 0;
};
BOOST_DESCRIBE_STRUCT(AnomalyRecord, (), (accountId, type, transactionId, message, transactionDate, amount))

struct SuggestionRecord {
    std::string keyword;
    std::string partyType;
    std::string thirdPartyName;
    std::string chargeFamily;
    double suggestionConfidence = 0;
    std::string suggestionSource;
};
BOOST_DESCRIBE_STRUCT(SuggestionRecord, (),
    (keyword, partyType, thirdPartyName, chargeFamily, suggestionConfidence, suggestionSource))

struct BankBookRecord {
    std::string bridgeEmail;
    std::vector<BridgeAccountDto> accounts;
    std::vector<TransactionRecord> transactions;
    std::vector<AnomalyRecord> anomalies;
    std::vector<SuggestionRecord> suggestions;
    // What the aggregator delivers at the next synchronisation, and the
    // anomalies the service finds among those operations.
    std::optional<std::vector<TransactionRecord>> incoming;
    std::optional<std::vector<AnomalyRecord>> incomingAnomalies;
};
BOOST_DESCRIBE_STRUCT(BankBookRecord, (), (bridgeEmail, accounts, transactions, anomalies, suggestions, incoming, incomingAnomalies))

struct ConnectionSwitch {
    bool connected = true;
};
BOOST_DESCRIBE_STRUCT(ConnectionSwitch, (), (connected))

} // namespace treasuryfake

} // namespace vermix::testing
