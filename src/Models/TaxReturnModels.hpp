#pragma once

// Tax returns records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using TaxReturnRecords = boost::mp11::mp_list<>;

} // namespace vermix
