#pragma once

// Every wire record of the application.

#include "Models/AccountingModels.hpp"
#include "Models/AdminModels.hpp"
#include "Models/ApiModels.hpp"
#include "Models/ApiException.hpp"
#include "Models/BillingModels.hpp"
#include "Models/CoreModels.hpp"
#include "Models/ExpenseModels.hpp"
#include "Models/FixedAssetModels.hpp"
#include "Models/HrModels.hpp"
#include "Models/LaunchModels.hpp"
#include "Models/PurchaseModels.hpp"
#include "Models/ReportingModels.hpp"
#include "Models/SessionModels.hpp"
#include "Models/TaxReturnModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/VatBoxes.hpp"

#include <boost/mp11/algorithm.hpp>

namespace vermix {

// Every record that travels as JSON (nested records are reached through these).
using AllRecords = boost::mp11::mp_append<CoreRecords, ApiRecords, boost::mp11::mp_list<TvaBoxesDto>, LaunchRecords, AdminRecords,
                                          TreasuryRecords, AccountingRecords, FixedAssetRecords, PurchaseRecords,
                                          BillingRecords, HrRecords, ReportingRecords, TaxReturnRecords, ExpenseRecords,
                                          SessionRecords>;

} // namespace vermix
