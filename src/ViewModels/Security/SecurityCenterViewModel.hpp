#pragma once

// The security centre: five views the server computes (summary, vault
// documents, audit log, compliance, cash forecast), read together and applied
// in a fixed order; the vault's upload form, whose body always travels sealed
// end to end; and a vault document saved where the user chooses. Every
// outcome is a toast; the view model keeps no error text.

#include "Models/AdminModels.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace vermix {

enum class SecurityCenterTab { compliance, vault, audit, forecast };

// "Conformité", "Coffre", "Audit", "Prévisionnel", in picker order.
QString securityCenterTabTitle(SecurityCenterTab tab);
const std::vector<SecurityCenterTab>& allSecurityCenterTabs();
// The tab whose title is exactly `title`, if any.
std::optional<SecurityCenterTab> securityCenterTabNamed(const QString& title);

// A vault document type: wire value and French label, in the picker's order.
struct VaultDocumentType {
    QString wireValue;
    QString label;
};
const std::vector<VaultDocumentType>& vaultDocumentTypes();

// The upload's content type from the file name's last extension, any case.
QString vaultContentType(const QString& fileName);

class SecurityCenterViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    SecurityCenterViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);

    // The panels: installed by the screen; tests install their own.
    void setOpenFilePicker(OpenFilePicker picker) { m_pickFile = std::move(picker); }
    void setSaveLocationPicker(SaveLocationPicker picker) { m_pickSaveLocation = std::move(picker); }

    SecurityCenterTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(SecurityCenterTab tab);
    bool isLoading() const { return m_isLoading; }
    // From the start of an upload (the file read, its content encoded) until
    // it ends, the reload after it included; a second start meanwhile is ignored.
    bool isUploading() const;
    const std::optional<SecuritySummaryDto>& summary() const { return m_summary; }
    const std::vector<SecureDocumentDto>& documents() const { return m_documents; }
    const std::vector<AuditEventDto>& auditEvents() const { return m_auditEvents; }
    const std::optional<ComplianceDto>& compliance() const { return m_compliance; }
    const std::optional<SecurityForecastDto>& forecast() const { return m_forecast; }

    const QString& documentTitle() const { return m_documentTitle; }
    const QString& documentType() const { return m_documentType; }
    const QString& retentionUntil() const { return m_retentionUntil; }
    void setDocumentTitle(const QString& text);
    void setDocumentType(const QString& wireValue);
    void setRetentionUntil(const QString& text);

    // Reads the five views together and applies them in order; the first
    // failure in that order is reported once, the views applied before it stay.
    QCoro::Task<> load();
    // Asks for a file, then uploads it.
    QCoro::Task<> pickAndUploadDocument();
    // Uploads the file at `path` with the form's fields, sealed end to end.
    // The file is read, encoded and sealed off the interface thread.
    QCoro::Task<> uploadDocument(QString path);
    // Fetches the document's bytes and saves them where the user chooses; a
    // second download while one runs, save panel included, is ignored.
    QCoro::Task<> download(SecureDocumentDto document);

    // The body an upload of `fileName` sends, from the form, with the file's
    // content already in Base64.
    SecureDocumentUploadBody uploadBody(const QString& fileName, std::string contentBase64) const;

private:
    QCoro::Task<NoValue> downloadFlow(SecureDocumentDto document);

    SecurityCenterTab m_selectedTab = SecurityCenterTab::compliance;
    bool m_isLoading = false;
    bool m_preparingUpload = false; // reading and encoding the file
    std::optional<SecuritySummaryDto> m_summary;
    std::vector<SecureDocumentDto> m_documents;
    std::vector<AuditEventDto> m_auditEvents;
    std::optional<ComplianceDto> m_compliance;
    std::optional<SecurityForecastDto> m_forecast;
    QString m_documentTitle;
    QString m_documentType = QStringLiteral("legal");
    QString m_retentionUntil;
    OpenFilePicker m_pickFile;
    SaveLocationPicker m_pickSaveLocation;
};

} // namespace vermix
