#pragma once

// Launch centre records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using LaunchRecords = boost::mp11::mp_list<>;

} // namespace vermix
