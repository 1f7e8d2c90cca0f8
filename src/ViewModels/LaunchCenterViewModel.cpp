/*
 * Loads the launch record from the server and exports a readiness PDF to a location obtained
 * through a picker callback. Both coroutines follow the same path: set a busy flag, announce it
 * with changed(), await the client inside a try block, then check that the model still exists
 * before touching any member. Failures are held as exception pointers and end as toasts, while a
 * newer load makes an older one drop its answer.
 */
#include "ViewModels/LaunchCenterViewModel.hpp"

#include "Models/ApiException.hpp"
#include "Services/APIService.hpp"
#include "Services/ToastService.hpp"

#include <QFileInfo>
#include <QSaveFile>

namespace vermix {

namespace {

// Rethrows the stored exception to read its text, so the pointer must not be null; callers test it
// first.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace

LaunchCenterViewModel::LaunchCenterViewModel(ApiService& api, ToastService& toast, SaveLocationPicker pickSaveLocation,
                                             QObject* parent)
    : QObject(parent)
    , m_api(&api)
    , m_toast(&toast)
    , m_pickSaveLocation(std::move(pickSaveLocation))
{
}

void LaunchCenterViewModel::showToast(const QString& message, ToastType type)
{
    if (m_toast)
        m_toast->show(message, type, kToastDurationMs);
}

QCoro::Task<> LaunchCenterViewModel::load()
{
    QPointer<LaunchCenterViewModel> self(this);
    const LoadGuard::Token token = m_loads.begin();
    m_isLoading = true;
    emit changed();

    std::optional<LaunchCenterDto> record;
    std::exception_ptr failure;
    try {
        if (!m_api)
            throw ApiException(0, "Requête interrompue.");
        record = co_await m_api->get<std::optional<LaunchCenterDto>>(launchCenterPath());
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded load leaves without clearing m_isLoading, because the newer load still owns
    // that flag. On failure the previous record stays in place.
    if (!self || !m_loads.isCurrent(token))
        co_return;

    if (failure)
        showToast(QStringLiteral("Chargement du lancement impossible : ") + errorText(failure), ToastType::error);
    else
        m_center = std::move(record); // a null body clears the record
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> LaunchCenterViewModel::exportReadinessPdf()
{
    // One export runs at a time, and the flag stays set while the picker is open, so a second call
    // returns at once.
    if (m_isExporting)
        co_return;
    QPointer<LaunchCenterViewModel> self(this);
    m_isExporting = true;
    emit changed();

    QByteArray pdf;
    std::exception_ptr failure;
    try {
        if (!m_api)
            throw ApiException(0, "Requête interrompue.");
        pdf = co_await m_api->getData(readinessPdfPath());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure) {
        showToast(QStringLiteral("Export PDF impossible : ") + errorText(failure), ToastType::error);
    } else {
        std::optional<QString> path;
        if (m_pickSaveLocation)
            path = co_await m_pickSaveLocation(suggestedFileName());
        // The picker is a second suspension point, so the model's existence has to be checked
        // again before its members are used.
        if (!self)
            co_return;
        // No picker, no path or an empty path ends the export silently, with neither file nor
        // toast.
        if (path && !path->isEmpty()) {
            if (const auto problem = writeFile(*path, pdf))
                showToast(QStringLiteral("Export PDF impossible : ") + *problem, ToastType::error);
            else
                showToast(QStringLiteral("Dossier PDF exporté."), ToastType::success);
        }
    }

    m_isExporting = false;
    emit changed();
}

std::optional<QString> LaunchCenterViewModel::writeFile(const QString& path, const QByteArray& bytes)
{
    const QString name = QFileInfo(path).fileName();
    // Written beside the target and renamed over it: a failure never leaves a
    // truncated file, nor costs the file that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("le fichier « ") + name + QStringLiteral(" » ne peut pas être créé à cet emplacement.");
    // write() answers the number of bytes accepted, or -1 on error, so anything but the full size
    // counts as a failure.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return QStringLiteral("l'écriture de « ") + name + QStringLiteral(" » a échoué (espace disque insuffisant ?).");
    }
    // The target is replaced only here; returning before commit() discards the temporary file.
    if (!file.commit())
        return QStringLiteral("le fichier « ") + name + QStringLiteral(" » n'a pas pu être enregistré.");
    return std::nullopt;
}

} // namespace vermix
