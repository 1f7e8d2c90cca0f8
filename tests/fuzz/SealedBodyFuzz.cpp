// Sealed bodies: an envelope of arbitrary bytes is refused without a crash; a
// body the client seals opens to the same bytes; a sealed payload with one
// byte changed never opens; Base64 decoding is strict and round-trips.

#include "FuzzSupport.hpp"

#include "Models/ApiModels.hpp"
#include "Models/WireReader.hpp"
#include "Services/CryptoService.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerCrypto.hpp"

#include <memory>
#include <string>

namespace {

using vermix::fuzz::check;
using namespace vermix;

struct Channel {
    testing::ServerCrypto server {std::string(testing::FakeServer::kTestSalt)};
    CryptoService client {std::string(testing::FakeServer::kTestSalt)};
    Channel() { client.establishSharedSecret(server.publicKeyBase64()); }
};

Channel& channel()
{
    static Channel shared;
    return shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0] % 4;
    const std::string_view rest = vermix::fuzz::bytesOf(data + 1, size - 1);
    Channel& c = channel();

    switch (mode) {
    case 0: {
        // A whole envelope as the server receives it.
        try {
            const auto envelope = wire::readRecord<E2EEnvelope>(rest);
            (void)c.server.open(envelope.payload, envelope.clientPubkey);
        } catch (const wire::WireReadError&) {
        }
        break;
    }
    case 1: {
        // An arbitrary payload under this client's real key.
        (void)c.server.open(rest, c.client.publicKeyBase64());
        break;
    }
    case 2: {
        // Sealed by the client, opened by the server; then one byte changed.
        const std::string sealed = c.client.encrypt(rest);
        const auto opened = c.server.open(sealed, c.client.publicKeyBase64());
        check(opened.plaintext && *opened.plaintext == rest, "a sealed body does not open to itself");
        auto raw = crypto::decodeBase64Strict(sealed);
        check(raw.has_value(), "the sealed payload is not strict Base64");
        const std::size_t at = rest.empty() ? 0 : std::uint8_t(rest[0]) % raw->size();
        (*raw)[at] = char((*raw)[at] ^ 0x01);
        const auto tampered = c.server.open(crypto::encodeBase64(*raw), c.client.publicKeyBase64());
        check(!tampered.plaintext, "a changed payload opened");
        break;
    }
    default: {
        if (const auto decoded = crypto::decodeBase64Strict(rest)) {
            const std::string again = crypto::encodeBase64(*decoded);
            check(crypto::decodeBase64Strict(again) == decoded, "Base64 does not round-trip");
        }
        break;
    }
    }
    return 0;
}
