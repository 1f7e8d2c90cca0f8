#pragma once

// The release feed of the fake server: a small appcast at the path the
// application reads it from, with a release older and one newer than the
// running version, so that "Rechercher des mises à jour…" finds a newer one.

#include "support/FakeServer.hpp"

namespace vermix::testing {

inline constexpr const char* kReleaseFeedPath = "/desktop-mac/appcast.xml";
inline constexpr const char* kOlderRelease = "0.9.0";
inline constexpr const char* kNewerRelease = "1.1.0";
// Where the feed says the newer release can be had.
inline constexpr const char* kReleaseHost = "updates.vermix.fr";

// The appcast's bytes (RSS with Sparkle version fields, newest first).
std::string releaseFeed();

// Serves the feed at kReleaseFeedPath.
void installReleaseFeed(FakeServer& server);

} // namespace vermix::testing
