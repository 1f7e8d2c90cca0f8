/*
 * Plays the receiving end of the encrypted channel on top of OpenSSL. The constructor makes a
 * P-256 key pair, whose public half publicKeyBase64 gives out; open then takes the client's public
 * key, and directionKey combines the two by key agreement and passes the shared secret through
 * hkdfSha256 to get the AES key. The salt is fixed at construction, and without one no key is
 * derived, so open refuses. Unreadable input comes back as an empty optional or a failure text,
 * while a failure in key generation, public key encoding or HMAC throws.
 */
#include "support/FakeServerCrypto.hpp"

#include <QByteArray>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace vermix::testing {
namespace {

constexpr std::string_view kInfoClientToServer = "vermix-client-to-server-v1";

// Strict decoding: in abort mode one foreign character, such as a space or a line break, fails the
// whole text, where Qt's default mode would skip it and decode the rest.
std::optional<std::string> fromBase64(std::string_view text)
{
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded.toStdString();
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free);
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(mac ? EVP_MAC_CTX_new(mac.get()) : nullptr,
                                                                  &EVP_MAC_CTX_free);
    char digest[] = "SHA256";
    // The parameter points at `digest` and does not copy it, so the array must live until
    // EVP_MAC_init has read it. A length of 0 makes OpenSSL measure the string itself.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    unsigned char out[32];
    std::size_t length = 0;
    // HMAC accepts an empty key; OpenSSL wants a non-null pointer for it.
    static const unsigned char none = 0;
    const auto* keyBytes = key.empty() ? &none : reinterpret_cast<const unsigned char*>(key.data());
    if (!ctx || EVP_MAC_init(ctx.get(), keyBytes, key.size(), params) != 1
        || EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1
        || EVP_MAC_final(ctx.get(), out, &length, sizeof out) != 1)
        throw std::runtime_error("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char*>(out), length);
}

EVP_PKEY* readPublicKey(std::string_view base64)
{
    const auto der = fromBase64(base64);
    if (!der)
        return nullptr;
    // d2i_PUBKEY moves the pointer it is given past the bytes it read, hence a separate cursor.
    // The key returned belongs to the caller, who must free it; bytes that do not parse give null.
    const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
    return d2i_PUBKEY(nullptr, &cursor, long(der->size()));
}

} // namespace

ServerCrypto::ServerCrypto(std::optional<std::string> hkdfSalt)
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"))
    , m_salt(std::move(hkdfSalt))
{
    if (!m_key)
        throw std::runtime_error("P-256 key generation failed");
}

ServerCrypto::~ServerCrypto()
{
    EVP_PKEY_free(m_key);
}

std::string ServerCrypto::publicKeyBase64() const
{
    unsigned char* der = nullptr;
    // With `der` null, i2d_PUBKEY allocates the buffer itself, so it is copied into `bytes` and
    // then released with OPENSSL_free.
    const int length = i2d_PUBKEY(m_key, &der);
    if (length <= 0)
        throw std::runtime_error("public key encoding failed");
    const QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    return bytes.toBase64().toStdString();
}

std::string ServerCrypto::hkdfSha256(std::string_view ikm, std::string_view salt, std::string_view info,
                                     std::size_t length)
{
    const std::string prk = hmacSha256(salt, ikm);
    std::string okm;
    std::string previous;
    // Each round hashes the previous block, the info and a counter that starts at 1, and adds 32
    // bytes. A length of 32 takes one round; 42 takes two, and the 64 bytes are cut to 42. The
    // one-byte counter sets the ceiling: `length` must not exceed 255 × 32 = 8160.
    for (unsigned char counter = 1; okm.size() < length; ++counter) {
        std::string block = previous;
        block.append(info);
        block.push_back(char(counter));
        previous = hmacSha256(prk, block);
        okm += previous;
    }
    okm.resize(length);
    return okm;
}

std::optional<std::string> ServerCrypto::directionKey(std::string_view clientPubkeyBase64, std::string_view info) const
{
    if (!m_salt)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> peer(readPublicKey(clientPubkeyBase64), &EVP_PKEY_free);
    if (!peer)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    // The first derive call, with a null buffer, reports the size to reserve; the second writes
    // the secret. A peer key on another curve is refused at EVP_PKEY_derive_set_peer.
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1
        || EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1)
        return std::nullopt;
    std::string secret(length, '\0');
    if (EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) != 1)
        return std::nullopt;
    secret.resize(length);
    return hkdfSha256(secret, *m_salt, info, 32);
}

ServerCrypto::Opened ServerCrypto::open(std::string_view payloadBase64, std::string_view clientPubkeyBase64) const
{
    const auto key = directionKey(clientPubkeyBase64, kInfoClientToServer);
    if (!key)
        return {std::nullopt, "Clé publique du client illisible."};
    const auto sealed = fromBase64(payloadBase64);
    // 28 is the 12-byte nonce plus the 16-byte tag: a payload of 28 bytes is an empty body, one of
    // 33 carries 5 bytes of ciphertext. The check also keeps the offsets and the subtraction below
    // in range.
    if (!sealed || sealed->size() < 28)
        return {std::nullopt, "Charge chiffrée illisible."};

    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed->data());
    const unsigned char* nonce = bytes;
    // Copied out because the OSSL_PARAM below takes a writable pointer, while `sealed` is const.
    std::string tag = sealed->substr(12, 16);
    const unsigned char* ciphertext = bytes + 28;
    const int cipherLength = int(sealed->size() - 28);

    std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr),
                                                                   &EVP_CIPHER_free);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string plain(std::size_t(cipherLength) + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    int finalWritten = 0;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag.data(), tag.size()),
        OSSL_PARAM_construct_end(),
    };
    // The tag must be set before EVP_DecryptFinal_ex, the step that compares it. Until that
    // succeeds `plain` holds unverified bytes, which are dropped on failure. A wrong key and an
    // altered nonce, tag or ciphertext end here with the same message.
    if (!cipher || !ctx
        || EVP_DecryptInit_ex2(ctx.get(), cipher.get(), reinterpret_cast<const unsigned char*>(key->data()), nonce,
                               nullptr)
            != 1
        || EVP_DecryptUpdate(ctx.get(), out, &written, ciphertext, cipherLength) != 1
        || EVP_CIPHER_CTX_set_params(ctx.get(), params) != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + written, &finalWritten) != 1)
        return {std::nullopt, "Authentification du corps chiffré refusée."};
    plain.resize(std::size_t(written + finalWritten));
    return {std::move(plain), {}};
}

} // namespace vermix::testing
