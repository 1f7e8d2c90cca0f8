#pragma once

// The fixed-assets endpoints of the fake server over Atelier Vert's register
// kept in memory (tests/fixtures/fixed-assets/assets.json): vehicles,
// computers, furniture, fittings, a building with a component, linear and
// declining methods, assets fully depreciated, disposed and not yet in
// service, inventory codes. Schedules, the summary, the tax annex and the
// simulation are computed from that state on a given day (the company's day
// by default); years before the current one are posted, and posting a
// depreciation books it in the company's ledger. Every write is logged.

#include "Models/FixedAssetModels.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerBooks.hpp"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

struct FixedAssetsFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // "yyyy-MM-dd": the day the register's figures are computed on.
    std::string today = CompanyBooks::kToday;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

class FakeFixedAssets {
public:
    // One line per write: "POST /api/v1/fixed-assets {…} → 200".
    std::vector<std::string> writes() const;
    std::optional<FixedAssetDto> asset(std::int64_t id) const;
    std::size_t assetCount() const;
    // The register as served, and one asset's detail.
    std::vector<FixedAssetDto> assets() const;
    std::optional<FixedAssetDetailDto> detail(std::int64_t id) const;
    // The totals that GET /api/v1/fixed-assets/summary answers.
    FixedAssetSummaryDto summary() const;
    // Adds an asset to the register (a new id); answers its detail.
    FixedAssetDetailDto add(FixedAssetDto asset);

    struct State;
    explicit FakeFixedAssets(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the fixed-assets endpoints on `server` (they win over the sample
// bodies), puts the register in the server's company books and returns it.
std::shared_ptr<FakeFixedAssets> installFixedAssets(FakeServer& server, FixedAssetsFakeOptions options = {});

// The register as the fixtures hold it on the company's day, without routes.
std::shared_ptr<FakeFixedAssets> loadFixedAssets(const std::string& fixturesDir);

} // namespace vermix::testing
