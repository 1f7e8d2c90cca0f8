#pragma once

// Field-by-field comparison of any described record, for records that offer
// no equality of their own. Doubles compare bit for bit, so a changed sign of
// zero or a one-ulp drift is caught.

#include "Models/Wire.hpp"

#include <cstring>

namespace vermix::testing {

template <class T>
bool sameValue(const T& a, const T& b)
{
    using namespace vermix::wire;
    if constexpr (std::is_floating_point_v<T>) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else if constexpr (IsOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || sameValue(*a, *b);
    } else if constexpr (IsVector<T>::value) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i]))
                return false;
        return true;
    } else if constexpr (isDescribed<T>) {
        bool same = true;
        // Walk both records in step: collect b's fields by index.
        std::vector<const void*> fieldsB;
        forEachField(b, [&](const auto& m, std::string_view) { fieldsB.push_back(&m); });
        std::size_t i = 0;
        forEachField(a, [&](const auto& m, std::string_view) {
            using M = std::decay_t<decltype(m)>;
            if (!sameValue(m, *static_cast<const M*>(fieldsB[i++])))
                same = false;
        });
        return same;
    } else {
        return a == b;
    }
}

} // namespace vermix::testing
