#pragma once

// What every record header needs: Describe, the value types of the fields,
// and the hashing of records that offer it.

#include <boost/container_hash/hash.hpp>
#include <boost/describe.hpp>
#include <boost/mp11/list.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vermix {

// Hash functor for records that offer hashing: combines every described
// field in declaration order (0 and -0 hash alike, as they compare equal).
template <class T>
struct RecordHash {
    std::size_t operator()(const T& value) const { return boost::hash<T>()(value); }
};

} // namespace vermix
