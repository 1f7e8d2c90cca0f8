#pragma once

// Reporting records.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Records of this header that travel as JSON.
using ReportingRecords = boost::mp11::mp_list<>;

} // namespace vermix
