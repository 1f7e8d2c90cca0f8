/*
 * Builds a QtHttpClient behind the abstract interface, so callers need not include its header.
 */
#include "Services/HttpClient.hpp"

#include "Services/QtHttpClient.hpp"

namespace vermix {

HttpClient* newHttpClient(QObject* parent)
{
    return new QtHttpClient(parent);
}

} // namespace vermix
