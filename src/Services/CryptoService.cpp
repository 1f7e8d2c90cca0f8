/*
 * Runs the client's half of a key agreement and seals text with the result. A server key in Base64
 * is parsed and checked, combined with an own P-256 key into a shared secret, and HKDF turns that
 * secret into one key per direction. The client-to-server key goes into an immutable ChannelSeal
 * that callers hold by shared pointer, so sealing needs no lock. The service guards its key pair,
 * seal, other key and salt with one mutex; helpers ending in Locked expect the caller to hold it.
 * An agreement must succeed before the service can encrypt.
 */
#include "Services/CryptoService.hpp"

#include "Models/ApiException.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <QByteArray>

#include <memory>
#include <vector>

namespace vermix {
namespace {

// These lengths fix the layout of a sealed text: nonce in bytes 0 to 11, tag in bytes 12 to 27,
// ciphertext from byte 28.
constexpr std::size_t kNonceLength = 12;
constexpr std::size_t kTagLength = 16;

// An OpenSSL object, freed by the library's own function.
template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

// Wipes a buffer of key material when it goes out of scope.
template <class Buffer>
struct Wiper {
    // Held by reference, so declare the Wiper after its buffer: destruction runs in reverse order,
    // and the wipe then happens while the buffer still exists.
    Buffer& buffer;
    ~Wiper() { OPENSSL_cleanse(buffer.data(), buffer.size()); }
};
// Clang 14 does not deduce the argument of an aggregate by itself.
template <class Buffer>
Wiper(Buffer&) -> Wiper<Buffer>;

// The caller owns the returned key and must free it with EVP_PKEY_free; it is never null, since a
// failure throws.
EVP_PKEY* generateKeyPair()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key)
        throw CryptoError("Impossible de créer la clé du canal chiffré.");
    return key;
}

bool isP256(EVP_PKEY* key)
{
    if (EVP_PKEY_is_a(key, "EC") != 1)
        return false;
    char group[64] = {};
    std::size_t length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1)
        return false;
    // OpenSSL names the P-256 curve "prime256v1", even for a key that was asked for as "P-256".
    return std::string_view(group, length) == "prime256v1";
}

// Derives in two calls: the first, without an output buffer, asks for the length, the second fills
// the buffer. A P-256 secret is the 32-byte x coordinate of the shared point, so another length
// counts as failure. The caller must wipe the result.
std::vector<unsigned char> deriveSharedSecret(EVP_PKEY* own, EVP_PKEY* peer)
{
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr), EVP_PKEY_CTX_free);
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1
        || EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1 || length != 32)
        throw CryptoError("Accord de clé impossible avec la clé publique du serveur.");
    std::vector<unsigned char> secret(length);
    if (EVP_PKEY_derive(ctx.get(), secret.data(), &length) != 1 || length != 32) {
        // The vector's destructor frees its memory without clearing it, so this path wipes it
        // before throwing.
        OPENSSL_cleanse(secret.data(), secret.size());
        throw CryptoError("Accord de clé impossible avec la clé publique du serveur.");
    }
    return secret;
}

// Extracts and expands in one derivation. The same secret and salt give unrelated keys for
// different `info` texts, which is what separates the two directions.
std::array<unsigned char, 32> hkdfSha256(const std::vector<unsigned char>& secret,
                                         std::string_view salt, std::string_view info)
{
    Owned<EVP_KDF> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    Owned<EVP_KDF_CTX> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr, EVP_KDF_CTX_free);
    if (!ctx)
        throw CryptoError("Dérivation de clé indisponible.");
    // A writable array because the parameter constructor takes a non-const char pointer; the
    // length 0 passed with it makes OpenSSL measure the string.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(secret.data()),
                                              secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    std::array<unsigned char, 32> out {};
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
        throw CryptoError("Dérivation de clé impossible.");
    return out;
}

bool isValidSalt(const std::optional<std::string>& salt)
{
    if (!salt || salt->size() != CryptoService::kSaltLength)
        return false;
    // Read as unsigned char so that bytes above 0x7F compare as large values even where plain char
    // is signed.
    for (unsigned char c : *salt) {
        if (c > 0x7F)
            return false;
    }
    return true;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::string publicKeyText(EVP_PKEY* key)
{
    // Starting from null makes i2d_PUBKEY allocate the buffer itself, which is why it is released
    // with OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0)
        throw CryptoError("Impossible de lire la clé publique du canal chiffré.");
    std::string text = crypto::encodeBase64(std::string_view(reinterpret_cast<const char*>(der), std::size_t(length)));
    OPENSSL_free(der);
    return text;
}

// The server's key from strict standard Base64 of its DER SubjectPublicKeyInfo.
Owned<EVP_PKEY> readServerKey(std::string_view base64)
{
    const std::optional<std::string> der = crypto::decodeBase64Strict(base64);
    if (!der)
        throw ApiException(0, "Clé publique serveur invalide");
    const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
    Owned<EVP_PKEY> peer(d2i_PUBKEY(nullptr, &cursor, long(der->size())), EVP_PKEY_free);
    // d2i_PUBKEY moves the cursor past what it parsed. Comparing it with the end refuses a valid
    // key followed by extra bytes.
    if (!peer || cursor != reinterpret_cast<const unsigned char*>(der->data()) + der->size())
        throw CryptoError("Clé publique du serveur illisible.");
    if (!isP256(peer.get()))
        throw CryptoError("La clé publique du serveur n'est pas une clé P-256.");
    return peer;
}

// Both keys of one agreement; the server-to-client key is wiped with it.
struct Agreement {
    std::shared_ptr<const ChannelSeal> seal;
    ChannelSeal::Key toClient {};
    ~Agreement() { OPENSSL_cleanse(toClient.data(), toClient.size()); }
};

// Touches no member of the service, so it serves both the shared key pair and a throwaway one. The
// secret and the local copy of the client-to-server key are wiped on every way out, throws
// included.
Agreement agree(EVP_PKEY* own, EVP_PKEY* peer, const std::optional<std::string>& salt)
{
    std::vector<unsigned char> secret = deriveSharedSecret(own, peer);
    Wiper wipeSecret {secret};
    if (!isValidSalt(salt))
        throw CryptoError("Le sel de dérivation du canal chiffré est absent ou invalide.");
    ChannelSeal::Key toServer = hkdfSha256(secret, *salt, CryptoService::kInfoClientToServer);
    Wiper wipeToServer {toServer};
    Agreement agreed;
    agreed.toClient = hkdfSha256(secret, *salt, CryptoService::kInfoServerToClient);
    agreed.seal = std::make_shared<const ChannelSeal>(toServer, publicKeyText(own));
    return agreed;
}

} // namespace

namespace crypto {

// Checks the whole text first, then decodes groups of four. For "TQ==", T is 19 and Q is 16, which
// gives the 24-bit value 0x4D0000; with two characters counted, only the first byte, "M", is
// output. Empty text gives an empty string, not nullopt.
std::optional<std::string> decodeBase64Strict(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    // An "=" before the counted padding has no Base64 value and is refused here: "A=B=" counts one
    // padding character and fails at index 1.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (base64Value(text[i]) < 0)
            return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned value = 0;
        int count = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=')
                break;
            value |= unsigned(base64Value(c)) << (18 - 6 * k);
            ++count;
        }
        out += char((value >> 16) & 0xFF);
        if (count > 2)
            out += char((value >> 8) & 0xFF);
        if (count > 3)
            out += char(value & 0xFF);
    }
    return out;
}

std::string encodeBase64(std::string_view bytes)
{
    // fromRawData wraps the bytes without copying; the view need only last until toBase64 has
    // built its own array.
    return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

} // namespace crypto

CryptoService::CryptoService(std::optional<std::string> hkdfSalt)
    : m_salt(std::move(hkdfSalt))
{
}

// Call with m_mutex held. If generation throws, m_keyPair stays null and the next call tries
// again.
evp_pkey_st* CryptoService::keyPairLocked() const
{
    if (!m_keyPair)
        m_keyPair = generateKeyPair();
    return m_keyPair;
}

CryptoService::~CryptoService()
{
    dropKeysLocked();
    if (m_keyPair)
        EVP_PKEY_free(m_keyPair);
}

// Takes effect at the next agreement; keys already derived stay in use.
void CryptoService::setHkdfSalt(std::optional<std::string> hkdfSalt)
{
    std::lock_guard lock(m_mutex);
    m_salt = std::move(hkdfSalt);
}

void CryptoService::dropKeysLocked()
{
    // Wiped by the seal itself once its last holder lets it go.
    m_seal.reset();
    if (m_decryptKey)
        OPENSSL_cleanse(m_decryptKey->data(), m_decryptKey->size());
    m_decryptKey.reset();
}

// Takes the lock twice so that key generation does not block other threads. If generation throws,
// the service is left without keys or pair, and keyPairLocked() makes a pair on next use.
void CryptoService::clearSession()
{
    {
        // The old keys go first: when no new pair can be made, none of them
        // is left for the next handshake to reuse.
        std::lock_guard lock(m_mutex);
        dropKeysLocked();
        EVP_PKEY_free(m_keyPair);
        m_keyPair = nullptr;
    }
    EVP_PKEY* fresh = generateKeyPair();
    std::lock_guard lock(m_mutex);
    // A key agreement made meanwhile used a pair that is now dropped as well.
    dropKeysLocked();
    // Another thread may have made a pair between the two locks; it is freed here, and a null
    // pointer is accepted too.
    EVP_PKEY_free(m_keyPair);
    m_keyPair = fresh;
}

bool CryptoService::isReady() const
{
    std::lock_guard lock(m_mutex);
    return m_seal != nullptr;
}

std::shared_ptr<const ChannelSeal> CryptoService::seal() const
{
    std::lock_guard lock(m_mutex);
    return m_seal;
}

std::string CryptoService::publicKeyBase64() const
{
    std::lock_guard lock(m_mutex);
    return publicKeyBase64Locked();
}

std::string CryptoService::publicKeyBase64Locked() const
{
    return publicKeyText(keyPairLocked());
}

// Everything that can throw comes before dropKeysLocked(), so a failed agreement leaves the
// previous keys working. The server key is parsed before locking because that needs no shared
// state.
void CryptoService::establishSharedSecret(std::string_view serverPublicKeyBase64)
{
    const Owned<EVP_PKEY> peer = readServerKey(serverPublicKeyBase64);
    std::lock_guard lock(m_mutex);
    Agreement agreed = agree(keyPairLocked(), peer.get(), m_salt);
    dropKeysLocked();
    m_seal = std::move(agreed.seal);
    m_decryptKey = agreed.toClient;
}

// Holds the mutex just long enough to copy the salt. The server-to-client key is wiped with the
// temporary Agreement, and only the seal survives.
std::shared_ptr<const ChannelSeal> CryptoService::sealApart(std::string_view serverPublicKeyBase64) const
{
    const Owned<EVP_PKEY> peer = readServerKey(serverPublicKeyBase64);
    const Owned<EVP_PKEY> own(generateKeyPair(), EVP_PKEY_free);
    std::optional<std::string> salt;
    {
        std::lock_guard lock(m_mutex);
        salt = m_salt;
    }
    return agree(own.get(), peer.get(), salt).seal;
}

std::string CryptoService::encrypt(std::string_view plaintext) const
{
    // Taking the shared pointer once keeps this seal alive through the call, even if
    // clearSession() runs meanwhile.
    const std::shared_ptr<const ChannelSeal> current = seal();
    if (!current)
        throw ApiException(0, kNotReady);
    return current->encrypt(plaintext);
}

ChannelSeal::ChannelSeal(const Key& key, std::string publicKeyBase64)
    : m_key(key)
    , m_publicKey(std::move(publicKeyBase64))
{
}

ChannelSeal::~ChannelSeal()
{
    OPENSSL_cleanse(m_key.data(), m_key.size());
}

// Builds the output in one buffer and encodes it at the end: 5 bytes of plaintext make 12 + 16 + 5
// = 33 bytes, or 44 Base64 characters.
std::string ChannelSeal::encrypt(std::string_view plaintext) const
{
    const Key& key = m_key;
    std::string sealed(kNonceLength + kTagLength + plaintext.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // The nonce is drawn straight into its final place. It must not repeat under one key, or GCM
    // loses both secrecy and authenticity.
    if (RAND_bytes(out, int(kNonceLength)) != 1)
        throw CryptoError("Générateur aléatoire indisponible.");

    Owned<EVP_CIPHER> cipher(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr), EVP_CIPHER_free);
    Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    int finalWritten = 0;
    // Stands in as the output address when the plaintext is empty, since cipherOut would then
    // point just past the sealed bytes.
    unsigned char empty = 0;
    unsigned char* cipherOut = out + kNonceLength + kTagLength;
    if (!cipher || !ctx || EVP_EncryptInit_ex2(ctx.get(), cipher.get(), key.data(), out, nullptr) != 1
        || EVP_EncryptUpdate(ctx.get(), plaintext.empty() ? &empty : cipherOut, &written,
                                 reinterpret_cast<const unsigned char*>(plaintext.data()), int(plaintext.size()))
            != 1
        || EVP_EncryptFinal_ex(ctx.get(), plaintext.empty() ? &empty : cipherOut + written, &finalWritten) != 1
        || std::size_t(written + finalWritten) != plaintext.size())
        throw CryptoError("Chiffrement du corps de la requête impossible.");

    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, out + kNonceLength, kTagLength),
        OSSL_PARAM_construct_end(),
    };
    // The tag exists only after EVP_EncryptFinal_ex, so it is fetched last, into the gap left
    // between nonce and ciphertext.
    if (EVP_CIPHER_CTX_get_params(ctx.get(), params) != 1)
        throw CryptoError("Chiffrement du corps de la requête impossible.");
    return crypto::encodeBase64(sealed);
}

} // namespace vermix
