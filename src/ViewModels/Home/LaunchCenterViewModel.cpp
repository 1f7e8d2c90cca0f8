/*
 * Loads the launch record and runs the PDF export as two independent coroutines, each with its own
 * busy flag. Both hold a guarded pointer to the view model and test it after each wait, before
 * touching a member. Overlapping loads are settled by a token, overlapping exports by the flag
 * itself.
 */
#include "ViewModels/Home/LaunchCenterViewModel.hpp"

#include "Services/APIService.hpp"

#include <QFileInfo>

namespace vermix {

LaunchCenterViewModel::LaunchCenterViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

QCoro::Task<> LaunchCenterViewModel::load()
{
    QPointer<LaunchCenterViewModel> self(this);
    const LoadGuard::Token token = loads().begin();
    m_isLoading = true;
    notify();

    auto record = co_await attempt(api().get<std::optional<LaunchCenterDto>>(launchCenterPath()));
    // An outdated load leaves here without clearing the loading flag, which now belongs to the
    // newer one.
    if (!self || !loads().isCurrent(token))
        co_return;

    if (!record.ok())
        showToast(QStringLiteral("Chargement du lancement impossible : ") + record.error, ToastType::error);
    else
        m_center = std::move(*record.value); // a null body clears the record
    m_isLoading = false;
    notify();
}

QCoro::Task<> LaunchCenterViewModel::exportReadinessPdf()
{
    if (m_isExporting)
        co_return;
    QPointer<LaunchCenterViewModel> self(this);
    m_isExporting = true;
    notify();

    auto pdf = co_await attempt(api().getData(readinessPdfPath()));
    if (!self)
        co_return;

    if (!pdf.ok()) {
        showToast(QStringLiteral("Export PDF impossible : ") + pdf.error, ToastType::error);
    } else {
        std::optional<QString> path;
        if (m_pickSaveLocation)
            path = co_await m_pickSaveLocation(suggestedFileName());
        if (!self)
            co_return;
        // A cancelled panel, an empty path or no installed picker ends the export without a toast.
        if (path && !path->isEmpty()) {
            const std::optional<QString> problem = co_await saveFileAtomicallyInBackground(*path, *pdf.value);
            if (!self)
                co_return;
            if (problem)
                showToast(QStringLiteral("Export PDF impossible : ") + *problem, ToastType::error);
            else
                showToast(QStringLiteral("Dossier PDF exporté."), ToastType::success);
        }
    }

    // Failure, cancellation and success all meet here, so the next export can start.
    m_isExporting = false;
    notify();
}

} // namespace vermix
