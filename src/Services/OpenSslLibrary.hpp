#pragma once

// OpenSSL's libcrypto, opened with dlopen at its first use: linking it would
// cost every start of the program its loading, though it only serves once the
// user signs in. The headers give the declarations only, so that the compiler
// checks each pointer against the function it stands for.

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <optional>
#include <string>

// Every libcrypto function the program calls: a function not listed here is
// not reachable, since the program no longer links the library.
#define VERMIX_OPENSSL_FUNCTIONS(X)                                                                                   \
    X(CRYPTO_free)                                                                                                     \
    X(OPENSSL_cleanse)                                                                                                 \
    X(RAND_bytes)                                                                                                      \
    X(OSSL_PARAM_construct_utf8_string)                                                                                \
    X(OSSL_PARAM_construct_octet_string)                                                                               \
    X(OSSL_PARAM_construct_end)                                                                                        \
    X(EVP_PKEY_Q_keygen)                                                                                               \
    X(EVP_PKEY_free)                                                                                                   \
    X(EVP_PKEY_is_a)                                                                                                   \
    X(EVP_PKEY_get_utf8_string_param)                                                                                  \
    X(i2d_PUBKEY)                                                                                                      \
    X(d2i_PUBKEY)                                                                                                      \
    X(EVP_PKEY_CTX_new_from_pkey)                                                                                      \
    X(EVP_PKEY_CTX_free)                                                                                               \
    X(EVP_PKEY_derive_init)                                                                                            \
    X(EVP_PKEY_derive_set_peer)                                                                                        \
    X(EVP_PKEY_derive)                                                                                                 \
    X(EVP_KDF_fetch)                                                                                                   \
    X(EVP_KDF_free)                                                                                                    \
    X(EVP_KDF_CTX_new)                                                                                                 \
    X(EVP_KDF_CTX_free)                                                                                                \
    X(EVP_KDF_derive)                                                                                                  \
    X(EVP_CIPHER_fetch)                                                                                                \
    X(EVP_CIPHER_free)                                                                                                 \
    X(EVP_CIPHER_CTX_new)                                                                                              \
    X(EVP_CIPHER_CTX_free)                                                                                             \
    X(EVP_EncryptInit_ex2)                                                                                             \
    X(EVP_EncryptUpdate)                                                                                               \
    X(EVP_EncryptFinal_ex)                                                                                             \
    X(EVP_CIPHER_CTX_get_params)

namespace vermix {

struct OpenSslFunctions {
#define VERMIX_OPENSSL_POINTER(name) decltype(&::name) name = nullptr;
    VERMIX_OPENSSL_FUNCTIONS(VERMIX_OPENSSL_POINTER)
#undef VERMIX_OPENSSL_POINTER
};

// Either every function, or the French reason there are none.
struct OpenSslLoad {
    std::optional<OpenSslFunctions> functions;
    std::string failure;
};

// Opens `soname` through the system loader's own search and resolves every
// function; a library opened without all of them is closed again.
OpenSslLoad loadOpenSsl(const char* soname);

// libcrypto.so.3, opened once for the process at the first call from any
// thread. Throws CryptoError when the library or one of its functions is missing.
const OpenSslFunctions& openSsl();

} // namespace vermix
