#pragma once

// Fixed assets records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using FixedAssetRecords = boost::mp11::mp_list<>;

} // namespace vermix
