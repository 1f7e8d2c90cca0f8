#pragma once

// What every record header needs: Describe, the value types of the fields,
// the hashing of records that offer it and the row identities several
// records share.

#include "Models/NumberText.hpp"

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

// The identity of a monthly row: "2025-3", no leading zero.
inline std::string yearMonthIdentity(std::int64_t year, std::int64_t month)
{
    return numtext::integer(year) + "-" + numtext::integer(month);
}

// The identity of an entry line: account, label, debit and credit run
// together with no separator ("607000Achats100.00.0"). Two lines with the
// same four values share it.
inline std::string entryLineIdentity(const std::optional<std::string>& account, const std::optional<std::string>& label,
                                     double debit, double credit)
{
    return account.value_or("") + label.value_or("") + numtext::shortest(debit) + numtext::shortest(credit);
}

} // namespace vermix
