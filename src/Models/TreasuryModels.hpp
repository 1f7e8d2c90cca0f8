#pragma once

// Treasury records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using TreasuryRecords = boost::mp11::mp_list<>;

} // namespace vermix
