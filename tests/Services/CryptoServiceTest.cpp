// The client side of the encrypted channel against the server side of the
// fake server (written apart, so a fault on either side fails to open).

#include "Models/ApiException.hpp"
#include "Services/CryptoService.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerCrypto.hpp"

#include <QByteArray>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <set>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::ServerCrypto;

// Exercises the client's channel encryption by sealing text with CryptoService and opening it with
// ServerCrypto, a separate implementation. A typical test gives both sides the same salt, passes
// the server's public key to establishSharedSecret, then hands the payload from encrypt and the
// client's public key to server.open. The key agreement has to come before any sealing, and
// clearing the session undoes it. Other tests feed in bad keys, salts or payloads and check the
// exception, its message and the state left behind. The last two pin down the strict Base64
// helpers and the server's HKDF.
const std::string kSalt = FakeServer::kTestSalt;

// Qt's default decoding skips characters outside the alphabet, so this helper suits text already
// known to be well formed. Strictness is tested through crypto::decodeBase64Strict instead.
std::string fromBase64(const std::string& text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

std::string toBase64(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

// The SubjectPublicKeyInfo of a freshly made key of another kind.
std::string foreignKeyBase64(const char* type, const char* parameter)
{
    // The key generator is variadic: "EC" needs a curve name after the type, while a type such as
    // X25519 takes no further argument.
    EVP_PKEY* key = parameter ? EVP_PKEY_Q_keygen(nullptr, nullptr, type, parameter)
                              : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
    // Starting from null makes i2d_PUBKEY allocate the buffer itself, which is why it is released
    // with OPENSSL_free once the bytes are copied.
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    std::string out(reinterpret_cast<const char*>(der), std::size_t(length));
    OPENSSL_free(der);
    EVP_PKEY_free(key);
    return toBase64(out);
}

TEST(CryptoService, ThePublicKeyIsTheDerSubjectPublicKeyInfoOfAnUncompressedP256Point)
{
    CryptoService crypto(kSalt);
    const std::string text = crypto.publicKeyBase64();
    // 91 bytes make 31 groups of three, the last one padded, and 31 * 4 = 124 characters.
    EXPECT_EQ(text.size(), 124u);
    const std::string der = fromBase64(text);
    ASSERT_EQ(der.size(), 91u);
    // These 27 bytes are the same for every uncompressed P-256 key; the two 32-byte coordinates
    // follow, and 27 + 64 = 91.
    const unsigned char prefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01, 0x06,
                                    0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};
    EXPECT_EQ(der.substr(0, sizeof prefix), std::string(reinterpret_cast<const char*>(prefix), sizeof prefix));
    EXPECT_EQ(crypto.publicKeyBase64(), text); // stable until the session is cleared
}

TEST(CryptoService, ASealedBodyOpensOnTheServerSideToThePlaintext)
{
    ServerCrypto server(kSalt);
    CryptoService crypto(kSalt);
    crypto.establishSharedSecret(server.publicKeyBase64());
    ASSERT_TRUE(crypto.isReady());

    for (const std::string& plain : {std::string("{}"), std::string(R"({"title":"Statuts signés","content_base64":"JVBERi0xLjcK"})"),
                                    std::string(), std::string(5000, 'x')}) {
        SCOPED_TRACE(plain.size());
        const std::string payload = crypto.encrypt(plain);
        // Sealing adds 28 bytes to the plaintext, and Base64 rounds up to whole groups of three.
        // For 5000 bytes: 5028 / 3 = 1676 groups, so 6704 characters. The empty text gives 28
        // bytes, rounded up to 10 groups, so 40 characters.
        EXPECT_EQ(payload.size(), 4 * ((28 + plain.size() + 2) / 3));
        const auto opened = server.open(payload, crypto.publicKeyBase64());
        ASSERT_TRUE(opened.plaintext) << opened.failure;
        EXPECT_EQ(*opened.plaintext, plain);
    }
    EXPECT_EQ(crypto.encrypt("{}").size(), 40u);
}

TEST(CryptoService, EachSealingHasItsOwnNonce)
{
    ServerCrypto server(kSalt);
    CryptoService crypto(kSalt);
    crypto.establishSharedSecret(server.publicKeyBase64());
    std::set<std::string> nonces;
    std::set<std::string> payloads;
    for (int i = 0; i < 64; ++i) {
        const std::string payload = crypto.encrypt("{}");
        payloads.insert(payload);
        // The nonce is the first 12 bytes of the decoded payload. The plaintext is the same on
        // each pass, and the set drops duplicates, so a repeated nonce would leave fewer than 64
        // entries.
        nonces.insert(fromBase64(payload).substr(0, 12));
    }
    EXPECT_EQ(nonces.size(), 64u);
    EXPECT_EQ(payloads.size(), 64u);
}

TEST(CryptoService, OneChangedByteAnywhereInThePayloadIsRefused)
{
    ServerCrypto server(kSalt);
    CryptoService crypto(kSalt);
    crypto.establishSharedSecret(server.publicKeyBase64());
    const std::string sealed = fromBase64(crypto.encrypt(R"({"amount":1250.5})"));
    // The positions are the edges of the payload's stretches: 0 and 11 bound the nonce, 12 and 27
    // the next 16 bytes, 28 and the last index the rest. The 17-byte plaintext gives 45 bytes, so
    // the last index is 44.
    for (std::size_t at : {std::size_t(0), std::size_t(11), std::size_t(12), std::size_t(27), std::size_t(28),
                           sealed.size() - 1}) {
        SCOPED_TRACE(at);
        std::string tampered = sealed;
        tampered[at] = char(tampered[at] ^ 0x01);
        EXPECT_FALSE(server.open(toBase64(tampered), crypto.publicKeyBase64()).plaintext);
    }
    // The untouched payload still opens, so the refusals above come from the flipped bit and not
    // from a broken setup.
    EXPECT_TRUE(server.open(toBase64(sealed), crypto.publicKeyBase64()).plaintext);
}

TEST(CryptoService, TheServerCannotOpenWithAnotherSaltOrForAnotherClientKey)
{
    // This salt also has 13 ASCII characters, so its form is acceptable and just its value differs
    // from the client's.
    ServerCrypto otherSalt(std::string("autre-sel-13c"));
    CryptoService crypto(kSalt);
    crypto.establishSharedSecret(otherSalt.publicKeyBase64());
    EXPECT_FALSE(otherSalt.open(crypto.encrypt("{}"), crypto.publicKeyBase64()).plaintext);

    ServerCrypto server(kSalt);
    CryptoService other(kSalt);
    // Agreeing again replaces the key derived with the other server, while the client's key pair
    // stays the same.
    crypto.establishSharedSecret(server.publicKeyBase64());
    EXPECT_FALSE(server.open(crypto.encrypt("{}"), other.publicKeyBase64()).plaintext);
}

TEST(CryptoService, AServerKeyThatIsNotStrictBase64IsRefusedWithItsMessageAndChangesNothing)
{
    ServerCrypto server(kSalt);
    const std::string good = server.publicKeyBase64();
    CryptoService crypto(kSalt);
    crypto.establishSharedSecret(good);
    const std::string clientKey = crypto.publicKeyBase64();

    // The good key is 124 characters ending in two padding signs. Cutting one leaves 123, not a
    // multiple of four; adding four gives 128, a valid length with too much padding. "AB=C" has
    // padding in the middle.
    const std::string texts[] = {
        good.substr(0, 60) + "\n" + good.substr(60), good.substr(0, 60) + " " + good.substr(60),
        good.substr(0, good.size() - 1), "%%%%", good + "====", "AB=C",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        try {
            crypto.establishSharedSecret(text);
            ADD_FAILURE() << "accepted";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, 0);
            EXPECT_STREQ(e.what(), "Clé publique serveur invalide");
        }
        EXPECT_TRUE(crypto.isReady());
        EXPECT_EQ(crypto.publicKeyBase64(), clientKey);
        // Opening with the earlier client key shows that the secret agreed before the refused call
        // is still the one in use.
        EXPECT_TRUE(server.open(crypto.encrypt("{}"), clientKey).plaintext);
    }
}

TEST(CryptoService, BytesThatAreNotAP256KeyFailWithAFrenchMessage)
{
    const std::string good = fromBase64(ServerCrypto(kSalt).publicKeyBase64());
    const char* const unreadable = "Clé publique du serveur illisible.";
    const char* const notP256 = "La clé publique du serveur n'est pas une clé P-256.";
    // Every key here is valid Base64, so it gets past the decoding that throws ApiException and
    // fails later with CryptoError. A readable key of another kind gets one message; cut, extended
    // or meaningless bytes get the other. The empty string decodes to zero bytes and so counts as
    // unreadable.
    const struct {
        std::string key;
        const char* message;
    } cases[] = {
        {foreignKeyBase64("EC", "P-384"), notP256},
        {foreignKeyBase64("X25519", nullptr), notP256},
        {toBase64(good.substr(0, 60)), unreadable},
        {toBase64(good + "x"), unreadable},
        {toBase64("pas une clé"), unreadable},
        {"", unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        CryptoService crypto(kSalt);
        try {
            crypto.establishSharedSecret(c.key);
            ADD_FAILURE() << "accepted";
        } catch (const CryptoError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(crypto.isReady());
    }
}

TEST(CryptoService, WithoutASaltOfThirteenAsciiCharactersNoKeyIsAgreed)
{
    ServerCrypto server(kSalt);
    // The plain texts miss the required length by one on either side, with 12 and 14 characters.
    // In the last salt the final "1" is written \x31 because a hex escape takes in every hex digit
    // after it, and a bare 1 would be read as part of \xa9.
    const std::optional<std::string> salts[] = {
        std::nullopt, std::string(), std::string("test-salt-13"), std::string("test-salt-13cc"),
        std::string("test-sel-1\xc3\xa9\x31"), // 13 bytes, not ASCII
    };
    for (const auto& salt : salts) {
        SCOPED_TRACE(salt.value_or("(none)"));
        // A bad salt passes the constructor, which stands outside the try block; the refusal comes
        // when a key is agreed.
        CryptoService crypto(salt);
        try {
            crypto.establishSharedSecret(server.publicKeyBase64());
            ADD_FAILURE() << "agreed";
        } catch (const CryptoError& e) {
            EXPECT_STREQ(e.what(), "Le sel de dérivation du canal chiffré est absent ou invalide.");
        }
        EXPECT_FALSE(crypto.isReady());
    }
    CryptoService crypto;
    // The salt may also be set after construction, as long as it is there before the key is
    // agreed.
    crypto.setHkdfSalt(kSalt);
    crypto.establishSharedSecret(server.publicKeyBase64());
    EXPECT_TRUE(server.open(crypto.encrypt("{}"), crypto.publicKeyBase64()).plaintext);
}

TEST(CryptoService, SealingNeedsAnAgreedKeyAndClearingTheSessionDropsItWithTheKeyPair)
{
    ServerCrypto server(kSalt);
    CryptoService crypto(kSalt);
    try {
        crypto.encrypt("{}");
        ADD_FAILURE() << "sealed without a key";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode, 0);
        EXPECT_STREQ(e.what(), "Session cryptographique non initialisée.");
    }
    crypto.establishSharedSecret(server.publicKeyBase64());
    const std::string before = crypto.publicKeyBase64();
    crypto.clearSession();
    EXPECT_FALSE(crypto.isReady());
    // Asking for the public key after clearing yields a new pair, so a server still holding the
    // old client key could not open later payloads.
    EXPECT_NE(crypto.publicKeyBase64(), before);
    EXPECT_THROW(crypto.encrypt("{}"), ApiException);
    crypto.establishSharedSecret(server.publicKeyBase64());
    EXPECT_TRUE(server.open(crypto.encrypt("{}"), crypto.publicKeyBase64()).plaintext);
}

// A seal made apart (a sign-out's own) has its own key pair, opens on the
// server side, and leaves the service's keys as they were: ready or not.
TEST(CryptoService, ASealMadeApartOpensOnTheServerAndLeavesTheChannelAsItWas)
{
    ServerCrypto server(kSalt);
    // Both states are tried, since a separate seal must neither make an unready channel ready nor
    // disturb an agreed one.
    for (const bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "channel ready" : "channel not ready");
        CryptoService crypto(kSalt);
        if (ready)
            crypto.establishSharedSecret(server.publicKeyBase64());
        const std::string ownKey = crypto.publicKeyBase64();
        const auto seal = crypto.sealApart(server.publicKeyBase64());
        ASSERT_TRUE(seal);
        EXPECT_NE(seal->publicKeyBase64(), ownKey);
        EXPECT_EQ(crypto.publicKeyBase64(), ownKey);
        EXPECT_EQ(crypto.isReady(), ready);
        // The server needs the seal's own public key here, because the service's key belongs to a
        // different pair.
        const auto opened = server.open(seal->encrypt(R"({"refresh_token":"r"})"), seal->publicKeyBase64());
        ASSERT_TRUE(opened.plaintext) << opened.failure;
        EXPECT_EQ(*opened.plaintext, R"({"refresh_token":"r"})");
        if (ready)
            EXPECT_TRUE(server.open(crypto.encrypt("{}"), ownKey).plaintext);
    }
    CryptoService noSalt;
    EXPECT_THROW(noSalt.sealApart(server.publicKeyBase64()), CryptoError);
    // This text is not Base64 at all, so it fails in decoding with ApiException, unlike the
    // encoded form of the same words in the key test above.
    EXPECT_THROW(CryptoService(kSalt).sealApart("pas une clé"), ApiException);
}

TEST(CryptoBase64, OnlyStrictStandardBase64Decodes)
{
    // Empty text is valid and decodes to an empty string, which differs from nullopt, the mark of
    // a refusal. "+" and "/" are accepted, while "-" and "_" of the URL-safe alphabet are refused,
    // as are whitespace, missing padding and padding before the end.
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},     {"QQ==", std::string("A")},  {"QUI=", std::string("AB")},
        {"QUJD", std::string("ABC")}, {"+/+/", std::string("\xfb\xff\xbf")}, {"QUJDRA==", std::string("ABCD")},
        {"QQ=", std::nullopt},   {"Q===", std::nullopt},       {"QQ==QUJD", std::nullopt},
        {"QU JD", std::nullopt}, {"QUJD\n", std::nullopt},     {"QU=D", std::nullopt},
        {"QUJ-", std::nullopt},  {"QUJ_", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(crypto::decodeBase64Strict(c.text), c.bytes);
        // This asks whether a value is present, not whether it is empty, so the empty string makes
        // the round trip too.
        if (c.bytes) {
            EXPECT_EQ(crypto::encodeBase64(*c.bytes), c.text);
        }
    }
}

// The server side's HKDF is the yardstick of the client's: check it against RFC 5869.
TEST(ServerCrypto, HkdfMatchesTheRfc5869Vectors)
{
    auto hex = [](const std::string& bytes) { return QByteArray::fromStdString(bytes).toHex().toStdString(); };
    auto unhex = [](const char* text) { return QByteArray::fromHex(text).toStdString(); };
    // Test case 1 (its salt has 13 bytes, like ours).
    EXPECT_EQ(hex(ServerCrypto::hkdfSha256(unhex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), unhex("000102030405060708090a0b0c"),
                                           unhex("f0f1f2f3f4f5f6f7f8f9"), 42)),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // Test case 3 (no salt, no info).
    EXPECT_EQ(hex(ServerCrypto::hkdfSha256(unhex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b"), "", "", 42)),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

} // namespace
} // namespace vermix
