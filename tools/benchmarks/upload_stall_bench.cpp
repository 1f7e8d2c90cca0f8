// The window while a 50 000 000-byte file is uploaded: the purchase analysis,
// the opening-balance import and the vault upload, each driven through its
// view model against the fake server (a process of its own), signed in; and
// while the same file is downloaded from the vault and saved. Then the
// security centre's five reads each answered by a hostile server (a thread of
// its own) with gzip inflating to 256 MiB, all five inflating at once and
// stopped at the size limit; and a 60 MB list of members read whole into its
// records. A 1 ms
// timer ticks on the interface thread meanwhile; the longest gap between two
// ticks, from the call to the end of the upload and its reload (to the file
// saved and its toast, for the download; to the load's end, for the reads), is
// the stall the user would feel. Goal: under 100 ms for each.

#include "FakeServerProcess.hpp"

#include "Models/AdminModels.hpp"
#include "Models/SessionModels.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "support/LargeBodies.hpp"
#include "support/RawHttpServer.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vermix;

constexpr qint64 kFileBytes = 50'000'000;
constexpr double kGoalMs = 100;

struct Session {
    FakeServerProcess server;
    std::unique_ptr<ApiService> api;
    ToastService toast;
    QTemporaryDir folder;
    bool ready = false;
};

Session& session()
{
    static Session s;
    return s;
}

// Runs a task to its end on this thread's event loop.
template <class T>
bool finish(QCoro::Task<T> task)
{
    bool done = false;
    auto watch = [](QCoro::Task<T> running, bool* flag) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (...) {
        }
        *flag = true;
    };
    auto watching = watch(std::move(task), &done);
    QElapsedTimer bound;
    bound.start();
    while (!done && bound.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done;
}

// A client of the server at `baseUrl`, bodies in clear, time-out far away.
std::unique_ptr<ApiService> apiAt(const std::string& baseUrl)
{
    AppConfig config;
    config.api.baseUrl = baseUrl;
    config.api.timeoutSeconds = 120;
    ApiService::Options options;
    options.e2eEnabled = false;
    return std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string("test-salt-13c")), options);
}

bool signIn(Session& s)
{
    s.api = apiAt("http://127.0.0.1:" + std::to_string(s.server.port));
    std::optional<LoginResponse> answer;
    auto login = [](ApiService& api, std::optional<LoginResponse>* out) -> QCoro::Task<> {
        LoginBody body {"julien.petit@atelier-vert.fr", "AtelierVert2025"};
        out->emplace(co_await api.post<LoginResponse>(QStringLiteral("/api/v1/auth/login"), body));
    };
    finish(login(*s.api, &answer));
    if (!answer || !answer->token)
        return false;
    s.api->setBearerToken(*answer->token);
    return true;
}

// A file of exactly kFileBytes, opening with `head` and then made of `line` repeated.
QString writeFile(const QString& name, const QByteArray& head, const QByteArray& line)
{
    const QString path = session().folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes = head;
    bytes.reserve(kFileBytes);
    while (bytes.size() + line.size() <= kFileBytes)
        bytes += line;
    bytes += QByteArray(kFileBytes - bytes.size(), '\n');
    file.write(bytes);
    return path;
}

struct Stalls {
    double worstMs = 0;
    int runs = 0;
    QString lastToast;
};

std::map<std::string, Stalls>& stalls()
{
    static std::map<std::string, Stalls> s;
    return s;
}

// The longest the interface thread went without turning while `start()` ran.
double longestStall(const std::function<QCoro::Task<>()>& start)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    ticks.start();
    last = clock.nsecsElapsed();
    finish(start());
    worst = std::max(worst, clock.nsecsElapsed() - last);
    ticks.stop();
    return double(worst) / 1e6;
}

// One iteration's longest stall and the toast it ended with.
void record(benchmark::State& state, Stalls& result, double ms)
{
    Session& s = session();
    state.SetIterationTime(ms / 1000.0);
    result.worstMs = std::max(result.worstMs, ms);
    ++result.runs;
    result.lastToast = s.toast.toasts().empty() ? QString() : s.toast.toasts().front().message;
    s.toast.clear();
}

template <class ViewModel>
void measure(benchmark::State& state, const std::string& name, const QString& path,
             const std::function<QCoro::Task<>(ViewModel&, QString)>& upload)
{
    Session& s = session();
    if (!s.ready || path.isEmpty()) {
        state.SkipWithError("the fake server or the file is not ready");
        return;
    }
    Stalls& result = stalls()[name];
    for (auto _ : state) {
        ViewModel vm(*s.api, s.toast);
        record(state, result, longestStall([&] { return upload(vm, path); }));
    }
    state.counters["longest_stall_ms"] = result.worstMs;
}

void BM_PurchaseAnalysis(benchmark::State& state)
{
    static const QString path = writeFile(QStringLiteral("facture.pdf"), "%PDF-1.7\n", "% ligne de remplissage\n");
    measure<PurchasesViewModel>(state, "purchase-analysis", path,
                                [](PurchasesViewModel& vm, QString file) { return vm.analyzeInvoice(file); });
}

void BM_OpeningBalanceImport(benchmark::State& state)
{
    static const QString path = writeFile(QStringLiteral("balance.csv"), "CompteNum;CompteLib;Debit;Credit\n",
                                          "512000;Banque;100,00;0\n101300;Capital;0;100,00\n");
    measure<AccountingViewModel>(state, "opening-balance-import", path,
                                 [](AccountingViewModel& vm, QString file) { return vm.importOpeningBalance(file); });
}

// The vault's document: written once for its upload and its download.
const QString& archivesPdf()
{
    static const QString path = writeFile(QStringLiteral("archives.pdf"), "%PDF-1.7\n", "% page numérisée\n");
    return path;
}

void BM_VaultUpload(benchmark::State& state)
{
    const QString& path = archivesPdf();
    measure<SecurityCenterViewModel>(state, "vault-upload", path,
                                     [](SecurityCenterViewModel& vm, QString file) { return vm.uploadDocument(file); });
}

// The vault's download of the document the vault upload left there (one of
// the same size is put there first when it runs alone), saved through the
// save panel's answer.
void BM_VaultDownload(benchmark::State& state)
{
    Session& s = session();
    const QString& source = archivesPdf();
    if (!s.ready || source.isEmpty()) {
        state.SkipWithError("the fake server or the file is not ready");
        return;
    }
    SecurityCenterViewModel vm(*s.api, s.toast);
    finish(vm.load());
    const auto stored = [&vm]() -> std::optional<SecureDocumentDto> {
        for (const SecureDocumentDto& document : vm.documents())
            if (document.fileSize == kFileBytes)
                return document;
        return std::nullopt;
    };
    if (!stored()) {
        finish(vm.uploadDocument(source));
        finish(vm.load());
    }
    const std::optional<SecureDocumentDto> document = stored();
    if (!document) {
        state.SkipWithError("no document of the size in the vault");
        return;
    }
    const QString target = s.folder.filePath(QStringLiteral("téléchargé.pdf"));
    vm.setSaveLocationPicker([target](QString) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> chosen = target;
        co_return chosen;
    });
    s.toast.clear();
    Stalls& result = stalls()["vault-download"];
    for (auto _ : state) {
        QFile::remove(target);
        record(state, result, longestStall([&] { return vm.download(*document); }));
        if (QFileInfo(target).size() != kFileBytes)
            state.SkipWithError("the file was not saved whole");
    }
    state.counters["longest_stall_ms"] = result.worstMs;
}

// Every read of the security centre answered in gzip that inflates to 256 MiB
// (a quarter of a megabyte on the wire), past the 64 MB limit.
void BM_SecurityCentreGzipBombs(benchmark::State& state)
{
    static const QByteArray bomb = vermix::testing::RawHttpServer::gzipReply(
        vermix::testing::RawHttpServer::gzippedBlanks(qint64(256) * 1024 * 1024));
    // Unpaced: the whole answer at once, as fast as the line takes it.
    vermix::testing::PacedHttpServer hostile({{"/api/v1/", bomb}}, bomb.size(), std::chrono::milliseconds(0));
    const auto api = apiAt(hostile.baseUrl());
    Session& s = session();
    Stalls& result = stalls()["security-centre-gzip-bombs"];
    for (auto _ : state) {
        SecurityCenterViewModel vm(*api, s.toast);
        record(state, result, longestStall([&] { return vm.load(); }));
    }
    state.counters["longest_stall_ms"] = result.worstMs;
}

// A read whose answer is large and whole: some 60 MB of members, just under
// the size limit, decoded into records.
void BM_LargeMembersRead(benchmark::State& state)
{
    static const QByteArray members = [] {
        int count = 0;
        return vermix::testing::PacedHttpServer::answer("application/json",
                                                        vermix::testing::membersJson(60 * 1000 * 1000, count));
    }();
    vermix::testing::PacedHttpServer server({{"/api/v1/users", members}}, members.size(), std::chrono::milliseconds(0));
    const auto api = apiAt(server.baseUrl());
    Stalls& result = stalls()["large-members-read"];
    std::size_t count = 0;
    for (auto _ : state) {
        record(state, result, longestStall([&]() -> QCoro::Task<> {
            const UsersListDto list = co_await api->get<UsersListDto>(QStringLiteral("/api/v1/users"));
            count = list.users ? list.users->size() : 0;
        }));
    }
    if (count == 0)
        state.SkipWithError("the members were not read");
    state.counters["longest_stall_ms"] = result.worstMs;
}

BENCHMARK(BM_PurchaseAnalysis)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpeningBalanceImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VaultUpload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VaultDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SecurityCentreGzipBombs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeMembersRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Session& s = session();
    s.ready = s.server.ready() && s.folder.isValid() && signIn(s);
    std::printf("uploads and a download of a %lld-byte file against the fake server, five reads answered with "
                "gzip bombs and a 60 MB read: longest stall of the interface thread, goal < %.0f ms\n",
                static_cast<long long>(kFileBytes), kGoalMs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    for (const char* name : {"purchase-analysis", "opening-balance-import", "vault-upload", "vault-download",
                             "security-centre-gzip-bombs", "large-members-read"}) {
        const auto found = stalls().find(name);
        const bool measured = found != stalls().end() && found->second.runs > 0;
        if (measured)
            std::printf("%s: last toast « %s »\n", name, found->second.lastToast.toUtf8().constData());
        char shown[32] = "not measured";
        if (measured)
            std::snprintf(shown, sizeof shown, "%.1f ms", found->second.worstMs);
        std::printf("goal %s-stall: %s (goal < %.0f ms) %s\n", name, shown, kGoalMs,
                    measured && found->second.worstMs < kGoalMs ? "met" : "missed");
    }
    std::fflush(stdout);
    s.api.reset();
    return 0;
}
