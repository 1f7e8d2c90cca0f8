#pragma once

// The fixed-assets endpoints of the fake server over Atelier Vert's register
// kept in memory (tests/fixtures/fixed-assets/assets.json): vehicles,
// computers, furniture, fittings, a building with a component, linear and
// declining methods, assets fully depreciated, disposed and not yet in
// service, inventory codes. Schedules, the summary, the tax annex and the
// simulation are computed from that state on a given day (the company's day
// by default); years before the current one are posted. The register is in
// the company's ledger as the balance sheet shows it: an asset's net book
// value is its value less the depreciation taken over with it and posted; an
// asset in progress is on the account of assets under construction (231000,
// or 232000 for an intangible one) until it is put in service. Adding,
// correcting, removing, putting in service or disposing of an asset and
// posting a depreciation book their entries there, and a year without an
// open fiscal year takes no depreciation. Every write is logged.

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
    // "yyyy-MM-dd": the day the register's figures are computed on; none:
    // the company's day of the server's books.
    std::optional<std::string> today;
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

    // An asset of the register, components included, with the depreciation
    // the books hold for it when `year` opens: what was taken over with it and
    // the years before (the register posts every year before the current one).
    struct AtYearStart {
        FixedAssetDto asset;
        double depreciated = 0;
    };
    std::vector<AtYearStart> atYearStart(int year) const;

    struct State;
    explicit FakeFixedAssets(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the fixed-assets endpoints on `server` (they win over the sample
// bodies), puts the register in the server's company books and returns it.
std::shared_ptr<FakeFixedAssets> installFixedAssets(FakeServer& server, FixedAssetsFakeOptions options = {});

// Books in the company's ledger what a change of the register moves besides
// the depreciation it posts: the asset's value on its account against
// `counterpart` (the fixed-asset suppliers by default) and the depreciation
// taken over with it against the retained earnings, on `date` when it falls
// in the company's year, else on the company's day. `before` is none for an
// asset added, `after` for one removed.
void bookRegisterChange(CompanyBooks& books, const std::string& date, const std::string& description,
                        const FixedAssetDto* before, const FixedAssetDto* after,
                        const std::string& counterpart = "404000");

// The register as the fixtures hold it on the company's day `today`, without routes.
std::shared_ptr<FakeFixedAssets> loadFixedAssets(const std::string& fixturesDir, const std::string& today);

} // namespace vermix::testing
