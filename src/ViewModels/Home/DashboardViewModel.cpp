/*
 * Loads the dashboard in sequence: fiscal years, then the indicators, then the monthly chart, with
 * the cache standing in when a request fails. Successful answers are written to that cache, and a
 * failed summary also leaves a log line and a toast. Changing the selected year starts a load, or
 * queues one if a load is running. Three flags coordinate this: m_isBusy bars overlapping loads,
 * m_reloadPending remembers a change made meanwhile, and m_suppressReload lets the default year be
 * chosen without a second load.
 */
#include "ViewModels/Home/DashboardViewModel.hpp"

#include "Models/ApiException.hpp"
#include "Models/NumberText.hpp"
#include "Models/Wire.hpp"
#include "Services/APIService.hpp"
#include "Services/LocalCacheService.hpp"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace vermix {

namespace {

const QString kSummaryPath = QStringLiteral("/api/v1/dashboard/summary");
const QString kMonthlyPath = QStringLiteral("/api/v1/dashboard/monthly");
const QString kFiscalYearsPath = QStringLiteral("/api/v1/fiscal-years");

// Keeps a log entry on one line whatever the message holds.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        // The Unicode line and paragraph separators are not in the control category, so they need
        // their own tests.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

QString quoted(const std::string& text)
{
    QString escaped = qstr(text);
    // Backslashes must be doubled first; done second, this would also double the ones added before
    // quotes. The text a"b becomes "a\"b" with its outer quotes.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The error's full rendering for the offline log: its kind, status or code and
// message only (never a header, a body or a token).
QString diagnostic(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind an exception_ptr is recovered. The first matching handler
    // wins, so the specific kinds stay ahead of std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return QStringLiteral("ApiException(statusCode: ") + qstr(numtext::integer(e.statusCode))
            + QStringLiteral(", message: ") + quoted(e.message) + QLatin1Char(')');
    } catch (const TransportError& e) {
        return QStringLiteral("TransportError(code: ") + qstr(numtext::integer(static_cast<int>(e.code())))
            + QStringLiteral(", message: ") + quoted(e.what()) + QLatin1Char(')');
    } catch (const wire::WireReadError& e) {
        return QStringLiteral("WireReadError(path: ") + quoted(e.path()) + QStringLiteral(", message: ")
            + quoted(e.what()) + QLatin1Char(')');
    } catch (const std::exception& e) {
        return QStringLiteral("Error(message: ") + quoted(e.what()) + QLatin1Char(')');
    } catch (...) {
        return QStringLiteral("Error(message: \"erreur inconnue\")");
    }
}

bool isUnauthorized(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.statusCode == 401;
    } catch (...) {
        return false;
    }
}

double scaledHeight(double amount, double scale)
{
    // A tiny positive amount still gets a visible bar, while zero and negative amounts end at
    // height 0. The scale must be above zero; withBarHeights() sees to that.
    const double floor = amount > 0 ? DashboardViewModel::kPositiveFloor : 0.0;
    return std::max(amount / scale * DashboardViewModel::kFullHeight, floor);
}

} // namespace

DashboardViewModel::DashboardViewModel(ApiService& api, LocalCacheService& cache, ToastService& toast,
                                       const QString& firstName, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_cache(&cache)
{
    m_welcomeMessage = firstName.isEmpty() ? QStringLiteral("Bonjour !")
                                           : QStringLiteral("Bonjour, ") + firstName + QStringLiteral(" !");
}

void DashboardViewModel::setSelectedFiscalYear(std::optional<FiscalYearOption> option)
{
    // Picking the current option again neither notifies nor reloads.
    if (option == m_selectedFiscalYear)
        return;
    m_selectedFiscalYear = std::move(option);
    notify();
    if (m_suppressReload)
        return;
    if (m_isBusy) {
        // The running load read its fiscal year already: one more load follows it.
        m_reloadPending = true;
        return;
    }
    // The returned task is not awaited: a QCoro task starts at once and runs to its first
    // suspension, so m_isBusy is already set when this call returns.
    load();
}

QString DashboardViewModel::fiscalYearQuery() const
{
    // The "Tous les exercices" entry has id 0, so it adds no parameter, just as having no
    // selection does.
    if (m_selectedFiscalYear && m_selectedFiscalYear->id >= 1)
        return QStringLiteral("?fiscalYearId=") + qstr(numtext::integer(m_selectedFiscalYear->id));
    return {};
}

QCoro::Task<> DashboardViewModel::load()
{
    if (m_isBusy)
        co_return;
    // The view model can be destroyed while a request is pending, so self is tested after each
    // co_await before any member is touched.
    QPointer<DashboardViewModel> self(this);

    m_isBusy = true;
    m_errorMessage.reset();
    m_isOffline = false;
    // Old figures go before the requests start, so a failure with nothing cached shows empty cards
    // rather than those of the previously selected year.
    m_kpiCards.clear();
    m_chartBars.clear();
    notify();

    co_await loadFiscalYears();
    if (!self)
        co_return;

    // Built after the fiscal years are loaded, because that step may select the default year. Both
    // requests below share this one text.
    const QString query = fiscalYearQuery();

    // Indicators.
    auto summary = co_await attempt(api().get<dashboard::DashboardSummary>(kSummaryPath + query));
    if (!self)
        co_return;
    if (summary.ok()) {
        m_kpiCards = std::move(summary.value->kpis);
        notify();
        if (m_cache)
            m_cache->set(kpisCacheKey(), m_kpiCards);
    } else {
        handleSummaryFailure(summary.failure);
    }

    // Monthly figures: any failure quietly falls back to the cached months.
    auto answer = co_await attempt(api().get<std::optional<dashboard::MonthlyResponse>>(kMonthlyPath + query));
    if (!self)
        co_return;
    std::optional<dashboard::MonthlyResponse> monthly;
    // An answer that succeeds but holds no value leaves monthly empty and takes the cache path,
    // like a failure.
    if (answer.ok())
        monthly = std::move(*answer.value);
    if (monthly) {
        // Cached before the next call moves the months away. Bar heights are worked out again
        // whenever the months are read back.
        if (m_cache)
            m_cache->set(monthlyCacheKey(), monthly->months);
        buildChart(std::move(monthly->months));
    } else if (m_cache) {
        if (auto cached = m_cache->get<std::vector<ChartBar>>(monthlyCacheKey()))
            buildChart(std::move(*cached));
    }

    m_isBusy = false;
    notify();

    // m_isBusy is already false here; otherwise the new load() would return at once. Several
    // changes during one load lead to a single further load, which uses the latest choice.
    if (m_reloadPending) {
        m_reloadPending = false;
        load();
    }
}

QCoro::Task<> DashboardViewModel::loadFiscalYears()
{
    // The list is fetched until one answer succeeds. Even an answer without years fills it, since
    // applyFiscalYears() adds the entry for all years.
    if (!m_fiscalYears.empty())
        co_return;
    QPointer<DashboardViewModel> self(this);
    auto answer = co_await attempt(api().get<std::optional<dashboard::FiscalYearsDto>>(kFiscalYearsPath));
    // A failure is silent: no picker, and the next load tries again.
    if (!self || !answer.ok() || !answer.value->has_value())
        co_return;
    applyFiscalYears((*answer.value)->fiscalYears);
}

void DashboardViewModel::applyFiscalYears(const std::vector<FiscalYearDto>& years)
{
    // This runs inside load() while m_isBusy is set, so selecting the default below would
    // otherwise queue a needless second load.
    m_suppressReload = true;

    std::vector<FiscalYearOption> options;
    options.reserve(years.size() + 1);
    options.push_back({0, "Tous les exercices"});
    for (const FiscalYearDto& year : years)
        options.push_back({year.id, year.name ? *year.name : "Exercice " + numtext::integer(year.id)});
    m_fiscalYears = std::move(options);
    notify();

    if (!m_selectedFiscalYear) {
        // The open year that starts last; the first listed wins a tie.
        const FiscalYearDto* latestOpen = nullptr;
        for (const FiscalYearDto& year : years) {
            if (year.status != std::optional<std::string>("open"))
                continue;
            // Start dates are compared as text, which follows the calendar for yyyy-MM-dd:
            // "2024-01-01" beats "2023-01-01". A missing date counts as empty and loses to any
            // dated year.
            if (!latestOpen || year.startDate.value_or("") > latestOpen->startDate.value_or(""))
                latestOpen = &year;
        }
        std::optional<FiscalYearOption> choice;
        if (latestOpen) {
            const auto found = std::find_if(m_fiscalYears.begin(), m_fiscalYears.end(),
                                            [&](const FiscalYearOption& o) { return o.id == latestOpen->id; });
            if (found != m_fiscalYears.end())
                choice = *found;
        }
        // With no open year, the first option, all years together, is selected. A choice that
        // already exists is left alone by the test above.
        setSelectedFiscalYear(choice ? choice : m_fiscalYears.front());
    }

    m_suppressReload = false;
}

void DashboardViewModel::handleSummaryFailure(const std::exception_ptr& error)
{
    // An expired session is not treated as being offline: no cached cards, log line or toast, just
    // the error message.
    if (isUnauthorized(error)) {
        m_errorMessage = QStringLiteral("Session expirée. Veuillez vous reconnecter.");
        notify();
        return;
    }
    const QString reason = describe(error);
    m_isOffline = true;
    logOfflineFallback(error);
    m_offlineReason = reason;
    // On a cache miss the cards stay empty, as load() cleared them.
    if (m_cache) {
        if (auto cached = m_cache->get<std::vector<KpiCard>>(kpisCacheKey()))
            m_kpiCards = std::move(*cached);
    }
    notify();
    showToast(QStringLiteral("Mode hors-ligne (") + reason + QStringLiteral(") — données du cache"), ToastType::warning);
}

void DashboardViewModel::logOfflineFallback(const std::exception_ptr& error)
{
    if (!m_cache)
        return;
    // The C locale keeps the format independent of the user's settings, and the fixed +0000 is
    // right because the time is taken in UTC.
    const QString instant =
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    const QString line = QLatin1Char('[') + instant + QStringLiteral("] dashboard/summary a échoué : ")
        + oneLine(diagnostic(error)) + QLatin1Char('\n');
    m_cache->appendOfflineLog(line.toUtf8());
}

QString DashboardViewModel::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return QStringLiteral("HTTP ") + qstr(numtext::integer(e.statusCode)) + QStringLiteral(" : ")
            + qstr(e.message);
    } catch (const TransportError& e) {
        switch (e.code()) {
        case QNetworkReply::NetworkSessionFailedError:
            return QStringLiteral("pas de connexion internet");
        case QNetworkReply::TimeoutError:
        // Qt also reports a request aborted by its transfer timeout as cancelled, hence the shared
        // wording.
        case QNetworkReply::OperationCanceledError:
            return QStringLiteral("délai dépassé");
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("serveur injoignable");
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            return QStringLiteral("connexion perdue");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("erreur TLS");
        default:
            return qstr(e.what());
        }
    } catch (const wire::WireReadError&) {
        return QStringLiteral("réponse serveur inattendue");
    } catch (const std::exception& e) {
        return qstr(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

std::vector<ChartBar> DashboardViewModel::withBarHeights(std::vector<ChartBar> months)
{
    double largest = 0;
    for (const ChartBar& bar : months)
        largest = std::max({largest, bar.revenue, bar.expenses});
    // Revenue and expenses share one scale so their bars can be compared. With a largest value of
    // 200, an amount of 200 gets the full height and 50 a quarter of it. When nothing is positive,
    // 1.0 avoids dividing by zero.
    const double scale = largest > 0 ? largest : 1.0;
    for (ChartBar& bar : months) {
        bar.revenueBarHeight = scaledHeight(bar.revenue, scale);
        bar.expensesBarHeight = scaledHeight(bar.expenses, scale);
    }
    return months;
}

void DashboardViewModel::buildChart(std::vector<ChartBar> months)
{
    // An empty list leaves the chart as it stands, which during a load means already cleared.
    if (months.empty())
        return;
    m_chartBars = withBarHeights(std::move(months));
    notify();
}

} // namespace vermix
