#include "Services/Deferred.hpp"

#include "Services/QtHttpClient.hpp"
#include "Views/Shell/ShellView.hpp"

#include <cstring>

namespace vermix::deferred {

const Parts& builtInParts()
{
    static const Parts parts {
        [](AppState& state, QWidget* parent) -> QWidget* { return new ShellView(state, parent); },
        [](QObject* parent) -> HttpClient* { return new QtHttpClient(parent); },
    };
    return parts;
}

} // namespace vermix::deferred

// The loader's one entry point. A library from another build (another version,
// another table) answers nothing rather than be called with the wrong layout.
extern "C" __attribute__((visibility("default"))) const vermix::deferred::Parts*
vermix_deferred_parts(const char* version, std::size_t partsSize)
{
    if (version == nullptr || std::strcmp(version, VERMIX_VERSION) != 0 || partsSize != sizeof(vermix::deferred::Parts))
        return nullptr;
    return &vermix::deferred::builtInParts();
}
