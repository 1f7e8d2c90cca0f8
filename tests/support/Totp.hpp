/*
 * Turns a shared secret and a Unix time into a code: totpCode reads the secret through
 * base32Decode, then hashes the step number with it. base32Encode writes raw bytes in the form
 * that decoder accepts. Nothing is kept between calls, and the time is passed in, so a caller can
 * ask for the code of another step than unixNow's.
 */
#pragma once

// Time-based one-time codes as authenticator applications compute them:
// HMAC-SHA1 over the 30-second step, six digits, the secret in base 32.
// Used by the fake server's second-factor setup and by the tests that
// confirm it.

#include <openssl/hmac.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vermix::testing {

inline std::string base32Encode(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const unsigned char c : bytes) {
        // Bits already written stay above the low `bits` ones; the masks drop them, and unsigned
        // overflow is harmless.
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5) {
            out += kAlphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // The last bits are filled with zeros, without "=" padding: "f" (01100110) gives 12 and 24,
    // "MY".
    if (bits > 0)
        out += kAlphabet[(buffer << (5 - bits)) & 31];
    return out;
}

inline std::optional<std::string> base32Decode(std::string_view text)
{
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= '2' && c <= '7')
            value = c - '2' + 26;
        else if (c == '=')
            break;
        // Lower case and spaces are refused too.
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 5) | std::uint32_t(value);
        bits += 5;
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xFF);
            bits -= 8;
        }
    }
    // Fewer than eight bits left are dropped: "MY" holds ten, one byte and two of filling.
    return out;
}

// The six-digit code of `secretBase32` for the step holding `unixTime`.
inline std::string totpCode(std::string_view secretBase32, std::int64_t unixTime)
{
    const std::optional<std::string> key = base32Decode(secretBase32);
    if (!key)
        return {};
    std::uint64_t step = std::uint64_t(unixTime / 30);
    unsigned char counter[8];
    // Most significant byte first, as the HMAC input requires.
    for (int i = 7; i >= 0; --i) {
        counter[i] = static_cast<unsigned char>(step & 0xFF);
        step >>= 8;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key->data(), int(key->size()), counter, sizeof counter, digest, &length);
    // At most 15, so the four bytes read end within SHA-1's 20.
    const int offset = digest[length - 1] & 0x0F;
    const std::uint32_t binary = (std::uint32_t(digest[offset] & 0x7F) << 24) | (std::uint32_t(digest[offset + 1]) << 16)
        | (std::uint32_t(digest[offset + 2]) << 8) | std::uint32_t(digest[offset + 3]);
    char code[8];
    // Leading zeros are kept: 81804 gives "081804".
    std::snprintf(code, sizeof code, "%06u", binary % 1000000u);
    return code;
}

inline std::int64_t unixNow()
{
    return std::int64_t(std::time(nullptr));
}

} // namespace vermix::testing
