#include "Services/Deferred.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

#include <dlfcn.h>

// The program: the parts come from libvermix_deferred.so, next to the
// program's own file (never from a path the environment or the user chose).
namespace vermix::deferred {

namespace {

constexpr const char* kLibraryName = "libvermix_deferred.so";

struct Loaded {
    const Parts* parts = nullptr;
    std::string error;
};

Loaded loadLibrary()
{
    Loaded loaded;
    const QString folder = QCoreApplication::applicationDirPath();
    const QString path = QDir(folder).filePath(QString::fromLatin1(kLibraryName));
    const std::string message = "Une partie de Vermix est introuvable ou abîmée (" + path.toStdString()
        + ") : réinstallez l'application.";
    if (folder.isEmpty() || !QFile::exists(path)) {
        loaded.error = message;
        return loaded;
    }
    // Every symbol is bound now: a library that does not match this program
    // fails here, not in the middle of a screen.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        loaded.error = message + (reason ? std::string(" (") + reason + ")" : std::string());
        return loaded;
    }
    using Entry = const Parts* (*)(const char*, std::size_t);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vermix_deferred_parts"));
    const Parts* parts = entry ? entry(VERMIX_VERSION, sizeof(Parts)) : nullptr;
    if (parts == nullptr) {
        loaded.error = message;
        return loaded;
    }
    // Loaded for the life of the process: the parts' code stays in use until exit.
    loaded.parts = parts;
    return loaded;
}

const Loaded& library()
{
    static const Loaded loaded = loadLibrary();
    return loaded;
}

} // namespace

const Parts& parts()
{
    const Loaded& loaded = library();
    if (loaded.parts == nullptr)
        throw std::runtime_error(loaded.error);
    return *loaded.parts;
}

void loadAhead()
{
    (void)library();
}

} // namespace vermix::deferred
