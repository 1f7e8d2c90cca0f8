#pragma once

// Billing records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using BillingRecords = boost::mp11::mp_list<>;

} // namespace vermix
