#pragma once

// The client side of the end-to-end channel: a P-256 key pair, the two keys
// derived with the server's key (ECDH, then HKDF-SHA256 per direction), and
// the sealing of request bodies with AES-256-GCM.
//
// One instance lives for the process, shared by the API client (handshake and
// sealing) and the authentication service (clearSession at sign-out). Every
// member function may be called from any thread: a mutex guards the key state.

#include <array>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct evp_pkey_st; // OpenSSL's EVP_PKEY

namespace vermix {

// A failure of the crypto library or a server key that is not a P-256 key.
// The message is French and carries no key material.
class CryptoError : public std::exception {
public:
    explicit CryptoError(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// What seals request bodies for one key agreement: the client-to-server key
// and the client's public key the server derived it with. Shared, so that the
// sign-out of a session can still seal its own requests once the channel has
// moved on; the key is wiped when the last holder lets it go.
class ChannelSeal {
public:
    using Key = std::array<unsigned char, 32>;

    ChannelSeal(const Key& key, std::string publicKeyBase64);
    ~ChannelSeal();

    ChannelSeal(const ChannelSeal&) = delete;
    ChannelSeal& operator=(const ChannelSeal&) = delete;

    // Seals `plaintext` under a fresh random 12-byte nonce; returns Base64 of
    // nonce | tag | ciphertext. Throws CryptoError on a library failure.
    std::string encrypt(std::string_view plaintext) const;
    // Standard Base64 of the DER SubjectPublicKeyInfo of the client's key.
    const std::string& publicKeyBase64() const { return m_publicKey; }

private:
    Key m_key;
    std::string m_publicKey;
};

class CryptoService {
public:
    static constexpr std::size_t kSaltLength = 13;
    // Why a body cannot be sealed before a key agreement.
    static constexpr const char* kNotReady = "Session cryptographique non initialisée.";
    static constexpr std::string_view kInfoClientToServer = "vermix-client-to-server-v1";
    static constexpr std::string_view kInfoServerToClient = "vermix-server-to-client-v1";

    // `hkdfSalt` is the text agreed with the server (settings section "E2E",
    // "hkdfSalt"). There is no built-in value: without a salt of exactly 13
    // ASCII characters every key agreement fails. The key pair is made at its
    // first use.
    explicit CryptoService(std::optional<std::string> hkdfSalt = std::nullopt);
    ~CryptoService();

    CryptoService(const CryptoService&) = delete;
    CryptoService& operator=(const CryptoService&) = delete;

    void setHkdfSalt(std::optional<std::string> hkdfSalt);

    // Forgets both derived keys, then replaces the key pair by a fresh one.
    void clearSession();

    // True once a key agreement has succeeded and until clearSession().
    bool isReady() const;

    // Standard Base64 (padded, one line) of the DER SubjectPublicKeyInfo of
    // the current public key: 91 bytes, 124 characters.
    std::string publicKeyBase64() const;

    // Derives both keys from the server's key (strict standard Base64 of its
    // DER SubjectPublicKeyInfo). Throws ApiException(0, "Clé publique serveur
    // invalide") for text that is not Base64 and CryptoError for anything else
    // (not a P-256 key, no valid salt, library failure); on a throw the keys
    // and the key pair stay as they were.
    void establishSharedSecret(std::string_view serverPublicKeyBase64);

    // Seals `plaintext` with the client-to-server key under a fresh random
    // 12-byte nonce; returns Base64 of nonce | tag | ciphertext. Throws
    // ApiException(0, "Session cryptographique non initialisée.") before any
    // key agreement, CryptoError on a library failure.
    std::string encrypt(std::string_view plaintext) const;

    // The seal of the current key agreement; none before one and after clearSession().
    std::shared_ptr<const ChannelSeal> seal() const;

    // A seal agreed with the server's key under a key pair made for it alone:
    // the service's own keys and key pair stay as they are. Throws as
    // establishSharedSecret() does.
    std::shared_ptr<const ChannelSeal> sealApart(std::string_view serverPublicKeyBase64) const;

private:
    using Key = ChannelSeal::Key;

    void dropKeysLocked();
    // The key pair, made now when there is none yet; throws CryptoError when it cannot be made.
    evp_pkey_st* keyPairLocked() const;
    std::string publicKeyBase64Locked() const;

    mutable std::mutex m_mutex;
    mutable evp_pkey_st* m_keyPair = nullptr;
    std::shared_ptr<const ChannelSeal> m_seal; // client-to-server
    std::optional<Key> m_decryptKey; // server-to-client; kept, never used: replies travel in clear
    std::optional<std::string> m_salt;
};

namespace crypto {

// Strict standard Base64: the alphabet A-Z a-z 0-9 + /, length a multiple of
// four, "=" only as the last one or two characters; no white space. Returns
// nothing for any other text.
std::optional<std::string> decodeBase64Strict(std::string_view text);
std::string encodeBase64(std::string_view bytes);

} // namespace crypto

} // namespace vermix
