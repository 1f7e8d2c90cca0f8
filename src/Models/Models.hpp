#pragma once

// Every wire record of the application.

#include "Models/ApiException.hpp"
#include "Models/CoreModels.hpp"
#include "Models/VatBoxes.hpp"

#include <boost/mp11/algorithm.hpp>

namespace vermix {

// Every record that travels as JSON (nested records are reached through these).
using AllRecords = boost::mp11::mp_append<CoreRecords, boost::mp11::mp_list<TvaBoxesDto>>;

} // namespace vermix
