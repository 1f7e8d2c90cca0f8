// Tax returns: the current month's draft with its totals, the instalments and
// credit chart of the simplified regime, the corporate-tax tab and the history.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "Views/TaxReturns/CorporateTaxTab.hpp"
#include "Views/TaxReturns/SubmissionList.hpp"
#include "Views/TaxReturns/TaxReturnsView.hpp"
#include "Views/TaxReturns/VatCreditHistoryChart.hpp"
#include "Views/TaxReturns/VatFormSections.hpp"
#include "Views/TaxReturns/VatInstalmentsSection.hpp"
#include "Views/TaxReturns/VatTab.hpp"
#include "tour/ModuleTour.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>

namespace vermix::tour {

void prepareTaxReturnsTour(const QDate& sampleDay)
{
    // The sample company's tax history runs to its day's month, whose return is a draft: look at it from that day.
    TaxReturnsViewModel::setTodayForTesting([sampleDay] { return sampleDay; });
}

bool visitTaxReturns(TourStage& stage)
{
    const QString id = QStringLiteral("edi");
    QPointer<ScreenHost> host = stage.inDetail<ScreenHost>();
    QPointer<TaxReturnsView> view = stage.inDetail<TaxReturnsView>();
    if (!host || !view)
        return stage.signedIn();
    const auto scrollTo = [&](QWidget* widget) {
        if (host && view && widget)
            host->scrollArea()->ensureWidgetVisible(widget, 0, 40);
        return stage.settle(500) && host && view;
    };
    if (!stage.settle() || !view)
        return false;
    TaxReturnsView* content = view;
    stage.shoot(id + QStringLiteral("-tva"));
    if (!scrollTo(view->vatTab()->totals()))
        return false;
    stage.shoot(id + QStringLiteral("-tva-totaux"));
    content = view;
    content->configToggle()->click();
    content->regimePicker()->button(QStringLiteral("annual_simplified"))->click();
    if (!stage.settle() || !view)
        return false;
    if (!scrollTo(view->vatTab()->instalments()) || !scrollTo(view->vatTab()->chart()))
        return false;
    stage.shoot(id + QStringLiteral("-acomptes-credit"));
    content = view;
    content->regimePicker()->button(QStringLiteral("monthly"))->click();
    content->configToggle()->click();
    content->tabPicker()->button(QStringLiteral("IS"))->click();
    if (!stage.settle() || !view)
        return false;
    if (!scrollTo(view->corporateTaxTab()))
        return false;
    stage.shoot(id + QStringLiteral("-is"));
    if (!scrollTo(view->history()))
        return false;
    return stage.shoot(id + QStringLiteral("-historique")) || stage.signedIn();
}

} // namespace vermix::tour
