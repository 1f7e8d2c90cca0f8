#pragma once

// Administration and security records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using AdminRecords = boost::mp11::mp_list<>;

} // namespace vermix
