/*
 * Checks that the snake_case key of each record field converts back to the field's own name, for
 * the types in AllRecords and the records nested in them.
 */
#include "Models/KeyCase.hpp"
#include "Models/Models.hpp"

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

using namespace vermix;
using namespace vermix::wire;

namespace {

template <class T>
struct Unwrap {
    using type = T;
};
// Inherits instead of naming T, so wrappers peel off in turn: optional<vector<X>> ends at X.
template <class T>
struct Unwrap<std::optional<T>> : Unwrap<T> {};
template <class T>
struct Unwrap<std::vector<T>> : Unwrap<T> {};

// Walks a record and every record nested in it, checking each key.
template <class T>
void checkRecord(std::set<std::string>& seen, std::size_t& fields)
{
    // A type already seen is skipped, which also ends the recursion for a record that contains
    // itself.
    if (!seen.insert(typeid(T).name()).second)
        return;
    T record {};
    forEachField(record, [&](auto& member, std::string_view name) {
        ++fields;
        EXPECT_EQ(fromSnakeCase(toSnakeCase(name)), name) << typeid(T).name() << " field " << name;
        using M = typename Unwrap<std::decay_t<decltype(member)>>::type;
        if constexpr (isDescribed<M>)
            checkRecord<M>(seen, fields);
    });
}

TEST(FieldNames, EveryFieldOfEveryRecordSurvivesTheKeyConversion)
{
    std::set<std::string> seen;
    std::size_t fields = 0;
    // mp_identity hands over each type as an empty tag, so no record is built here.
    boost::mp11::mp_for_each<boost::mp11::mp_transform<boost::mp11::mp_identity, AllRecords>>([&](auto t) {
        checkRecord<typename decltype(t)::type>(seen, fields);
    });
    EXPECT_GT(fields, 0u);
}

} // namespace
