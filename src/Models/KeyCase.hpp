#pragma once

#include <string>
#include <string_view>

namespace vermix::wire {

// camelCase field name -> the server's snake_case key ("rateP1Base" -> "rate_p1_base").
std::string toSnakeCase(std::string_view name);

// Incoming member name -> the name matched against a record's keys
// ("rate_p1_base" -> "rateP1Base"; "entryNo" passes unchanged).
std::string fromSnakeCase(std::string_view name);

} // namespace vermix::wire
