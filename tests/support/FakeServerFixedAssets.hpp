#pragma once

// The fixed-assets endpoints of the fake server over Atelier Vert's register
// kept in memory (tests/fixtures/fixed-assets/register.json): vehicles,
// computers, furniture, fittings, a building with a component, linear and
// declining methods, assets fully depreciated, disposed and not yet in
// service, inventory codes. Schedules, the summary, the tax annex and the
// simulation are computed from that state on a given day; years before the
// current one are posted. Every write is logged.

#include "Models/FixedAssetModels.hpp"
#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

struct FixedAssetsFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // "yyyy-MM-dd"; empty: the real current day.
    std::string today;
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

    struct State;
    explicit FakeFixedAssets(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the fixed-assets endpoints on `server` (they win over the sample
// bodies; the categories stay a sample body) and returns their state.
std::shared_ptr<FakeFixedAssets> installFixedAssets(FakeServer& server, FixedAssetsFakeOptions options = {});

} // namespace vermix::testing
