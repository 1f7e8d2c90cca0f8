#pragma once

// Human resources records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using HrRecords = boost::mp11::mp_list<>;

} // namespace vermix
