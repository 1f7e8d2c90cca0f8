#pragma once

// Whether a secret crossed the wire readable: the bytes of each request as
// sent (a sealed body holds the secret only once opened).

#include "support/FakeServer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vermix::testing {

inline void expectNoSecretInClear(const std::vector<RecordedRequest>& sent, const std::vector<std::string>& secrets)
{
    for (const RecordedRequest& request : sent)
        for (const std::string& secret : secrets)
            EXPECT_EQ(request.body.find(secret), std::string::npos) << request.method << ' ' << request.path;
}

} // namespace vermix::testing
