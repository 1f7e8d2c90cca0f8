#include "Services/HttpClient.hpp"

#include "Services/Deferred.hpp"

namespace vermix {

HttpClient* newHttpClient(QObject* parent)
{
    return deferred::parts().newHttpClient(parent);
}

} // namespace vermix
