#pragma once

// Accounting records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using AccountingRecords = boost::mp11::mp_list<>;

} // namespace vermix
