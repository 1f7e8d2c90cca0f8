#include "Services/Deferred.hpp"

// Tests and tools: the parts are linked in, nothing is loaded.
namespace vermix::deferred {

const Parts& parts()
{
    return builtInParts();
}

void loadAhead() {}

} // namespace vermix::deferred
