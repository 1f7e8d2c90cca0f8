#pragma once

// Expense reports records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using ExpenseRecords = boost::mp11::mp_list<>;

} // namespace vermix
