#include "tour/ModuleTour.hpp"

namespace vermix::tour {

bool visitBilling(TourStage& stage);

// One line per module: its sidebar id and its step.
const std::vector<std::pair<QString, ModuleTourStep>>& moduleTours()
{
    static const std::vector<std::pair<QString, ModuleTourStep>> steps {
        {QStringLiteral("billing"), &visitBilling},
    };
    return steps;
}

} // namespace vermix::tour
