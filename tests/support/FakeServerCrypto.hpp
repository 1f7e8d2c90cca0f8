#pragma once

// The server's side of the encrypted channel, for the fake server and the
// tests: its own P-256 key, and the opening of sealed bodies with the
// client-to-server key. Written apart from the client's CryptoService (HKDF is
// built here from HMAC as RFC 5869 states it, Base64 comes from Qt) so that a
// fault in one side shows up as a failure to open.

#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace vermix::testing {

class ServerCrypto {
public:
    explicit ServerCrypto(std::optional<std::string> hkdfSalt);
    ~ServerCrypto();
    ServerCrypto(const ServerCrypto&) = delete;
    ServerCrypto& operator=(const ServerCrypto&) = delete;

    // Standard Base64 of the DER SubjectPublicKeyInfo of the server's key.
    std::string publicKeyBase64() const;

    struct Opened {
        std::optional<std::string> plaintext; // set when the body opened
        std::string failure;                  // why it did not (French, for the 400 reply)
    };
    // Opens a sealed payload (Base64 of nonce(12) | tag(16) | ciphertext) sent
    // by the client whose public key is `clientPubkeyBase64`.
    Opened open(std::string_view payloadBase64, std::string_view clientPubkeyBase64) const;

    // The key of one direction for a given client key (raw 32 bytes).
    std::optional<std::string> directionKey(std::string_view clientPubkeyBase64, std::string_view info) const;

    // HKDF-SHA256 (extract then expand) of RFC 5869, built on HMAC.
    static std::string hkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info,
                                  std::size_t length);

private:
    evp_pkey_st* m_key = nullptr;
    std::optional<std::string> m_salt;
};

} // namespace vermix::testing
