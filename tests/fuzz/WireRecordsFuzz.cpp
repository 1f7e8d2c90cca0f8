// Wire records from arbitrary bytes: the reader never crashes, its one-pass
// reading gives what the strict document reading gives (the same record, or
// the same failure and path), and a body it accepts is written and read back
// to the same text (decode, encode, decode stable), for flat records, nested
// records and lists, in both key modes.

#include "WireRoundTrip.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/AdminModels.hpp"
#include "Models/CoreModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/VatBoxes.hpp"

#include <map>
#include <string>
#include <vector>

using namespace vermix;
using vermix::fuzz::both;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body = vermix::fuzz::bytesOf(data, size);
    both<AccountingEntriesDto>(body);
    both<AccountingLedgerDto>(body);
    both<TreasuryGroupedDto>(body);
    both<CompanyDto>(body);
    both<TvaBoxesDto>(body);
    both<std::vector<KpiCard>>(body);
    both<std::vector<ChartBar>>(body);
    both<AppConfig>(body);
    both<std::map<std::string, std::string>>(body);
    both<std::vector<std::optional<double>>>(body);
    both<std::vector<std::vector<std::int64_t>>>(body);
    return 0;
}
