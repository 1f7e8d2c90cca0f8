#pragma once

// The bytes of a QByteArray as a std::string_view, for the wire readers,
// which know nothing of Qt. No copy: the view lives as long as the array.

#include <QByteArray>

#include <string_view>

namespace vermix {

inline std::string_view byteView(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

} // namespace vermix
