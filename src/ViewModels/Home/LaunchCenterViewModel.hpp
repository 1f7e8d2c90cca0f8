#pragma once

// The launch centre: the server's readiness record, and the readiness dossier
// (a PDF made by the server) saved where the user chooses. Every outcome is
// reported with a toast; a failed reload keeps the last record on screen.

#include "Models/LaunchModels.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vermix {

class LaunchCenterViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    static constexpr std::int64_t kToastDurationMs = kToastMs;
    static QString launchCenterPath() { return QStringLiteral("/api/v1/commercialization/launch-center"); }
    static QString readinessPdfPath() { return QStringLiteral("/api/v1/commercialization/export/readiness-pdf"); }
    static QString suggestedFileName() { return QStringLiteral("vermix-dossier-pro.pdf"); }

    LaunchCenterViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);

    // The save panel of the dossier: installed by the screen; tests install their own.
    void setSaveLocationPicker(SaveLocationPicker picker) { m_pickSaveLocation = std::move(picker); }

    bool isLoading() const { return m_isLoading; }
    bool isExporting() const { return m_isExporting; }
    const std::optional<LaunchCenterDto>& center() const { return m_center; }

    // Reads the record. Never throws. When loads overlap, only the newest one's
    // answer is applied and only it ends the loading state.
    QCoro::Task<> load();

    // Downloads the dossier, then asks where to save it and writes it there
    // atomically. Never throws; a second call while one runs does nothing.
    QCoro::Task<> exportReadinessPdf();

private:

    bool m_isLoading = false;
    bool m_isExporting = false;
    std::optional<LaunchCenterDto> m_center;
    SaveLocationPicker m_pickSaveLocation;
};

} // namespace vermix
