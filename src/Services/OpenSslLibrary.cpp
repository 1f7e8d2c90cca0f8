/*
 * Fills a table of libcrypto function pointers at run time from the header's macro list, then
 * serves every caller from the outcome of a single load.
 */
#include "Services/OpenSslLibrary.hpp"

#include "Services/CryptoService.hpp"

#include <dlfcn.h>

namespace vermix {

OpenSslLoad loadOpenSsl(const char* soname)
{
    OpenSslLoad result;
    // RTLD_NOW makes a library with unresolvable function references fail here, not at a later
    // call; RTLD_LOCAL keeps its symbols out of later libraries' lookups.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        result.failure = "La bibliothèque de chiffrement (" + std::string(soname) + ") est introuvable.";
        return result;
    }
    OpenSslFunctions functions;
    bool complete = true;
#define VERMIX_OPENSSL_RESOLVE(name)                                                                                   \
    functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(handle, #name));                                 \
    complete = complete && functions.name != nullptr;
    VERMIX_OPENSSL_FUNCTIONS(VERMIX_OPENSSL_RESOLVE)
#undef VERMIX_OPENSSL_RESOLVE
    if (!complete) {
        // Closing may unmap the code behind the pointers already resolved, so this path leaves
        // result.functions empty.
        dlclose(handle);
        result.failure = "La bibliothèque de chiffrement (" + std::string(soname) + ") est incomplète.";
        return result;
    }
    // The handle stays open for the process: OpenSSL's exit handlers live in it.
    result.functions = functions;
    return result;
}

const OpenSslFunctions& openSsl()
{
    // A failed load is kept too: later calls throw the same message without retrying.
    static const OpenSslLoad loaded = loadOpenSsl("libcrypto.so.3");
    if (!loaded.functions)
        throw CryptoError(loaded.failure);
    return *loaded.functions;
}

} // namespace vermix
