#pragma once

// Purchases records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using PurchaseRecords = boost::mp11::mp_list<>;

} // namespace vermix
