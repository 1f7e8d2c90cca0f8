/*
 * Runs the security centre: it loads five server views, uploads a document to the vault and saves
 * a vault document to disk. load() starts the five reads together, then awaits and stores them in
 * a fixed order, so a newer load or a destroyed view model makes the rest of an older one
 * harmless. An upload goes from pickAndUploadDocument() through uploadDocument(), which reads and
 * encodes the file before runWrite() posts the result of uploadBody(). A download runs
 * downloadFlow() inside runWrite() under its own key. Both finish by calling load(), so the screen
 * shows the vault as the server now sees it.
 */
#include "ViewModels/Security/SecurityCenterViewModel.hpp"

#include "Services/APIService.hpp"
#include "Services/InBackground.hpp"

#include <QFileInfo>

namespace vermix {

namespace {

const QString kSummaryPath = QStringLiteral("/api/v1/security/summary");
const QString kDocumentsPath = QStringLiteral("/api/v1/security/documents");
const QString kAuditPath = QStringLiteral("/api/v1/security/audit?limit=120");
const QString kCompliancePath = QStringLiteral("/api/v1/security/compliance");
const QString kForecastPath = QStringLiteral("/api/v1/security/forecast?days=180");
const QString kUploadPath = QStringLiteral("/api/v1/security/documents/upload-e2e");
// These keys name a write: runWrite() starts under one and isWriting() asks about the same one, so
// both sides must share the constant.
const QString kUploadWrite = QStringLiteral("upload");
const QString kDownloadWrite = QStringLiteral("download");

// Id 42 gives "/api/v1/security/documents/42/download".
QString downloadPath(std::int64_t id)
{
    return QStringLiteral("/api/v1/security/documents/") + qstr(numtext::integer(id)) + QStringLiteral("/download");
}

} // namespace

QString securityCenterTabTitle(SecurityCenterTab tab)
{
    // There is no default case, so a compiler can warn when a new tab has no title. A value
    // outside the enum falls through to an empty string.
    switch (tab) {
    case SecurityCenterTab::compliance:
        return QStringLiteral("Conformité");
    case SecurityCenterTab::vault:
        return QStringLiteral("Coffre");
    case SecurityCenterTab::audit:
        return QStringLiteral("Audit");
    case SecurityCenterTab::forecast:
        return QStringLiteral("Prévisionnel");
    }
    return {};
}

const std::vector<SecurityCenterTab>& allSecurityCenterTabs()
{
    // Built once, on the first call, so the returned reference stays valid. A new tab must be
    // added here too, because securityCenterTabNamed() searches only this list.
    static const std::vector<SecurityCenterTab> tabs {SecurityCenterTab::compliance, SecurityCenterTab::vault,
                                                      SecurityCenterTab::audit, SecurityCenterTab::forecast};
    return tabs;
}

std::optional<SecurityCenterTab> securityCenterTabNamed(const QString& title)
{
    // The comparison is case-sensitive: "Audit" finds the audit tab, "audit" finds nothing.
    for (const SecurityCenterTab tab : allSecurityCenterTabs())
        if (securityCenterTabTitle(tab) == title)
            return tab;
    return std::nullopt;
}

const std::vector<VaultDocumentType>& vaultDocumentTypes()
{
    // The view model's default document type, "legal", is the first entry's wire value; keep the
    // two in step if this list changes.
    static const std::vector<VaultDocumentType> types {
        {QStringLiteral("legal"), QStringLiteral("Juridique")}, {QStringLiteral("finance"), QStringLiteral("Finance")},
        {QStringLiteral("hr"), QStringLiteral("RH")},           {QStringLiteral("tax"), QStringLiteral("Fiscal")},
        {QStringLiteral("other"), QStringLiteral("Autre")},
    };
    return types;
}

QString vaultContentType(const QString& fileName)
{
    // Only the text after the last dot counts: "bilan.v2.PDF" gives "pdf". A name without a dot,
    // or ending in one, gives an empty extension and falls through to the generic binary type.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("csv"))
        return QStringLiteral("text/csv");
    if (extension == QLatin1String("txt"))
        return QStringLiteral("text/plain");
    return QStringLiteral("application/octet-stream");
}

SecurityCenterViewModel::SecurityCenterViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

void SecurityCenterViewModel::setSelectedTab(SecurityCenterTab tab)
{
    // Choosing the current tab again sends no notification.
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    notify();
}

void SecurityCenterViewModel::setDocumentTitle(const QString& text)
{
    // Stored without notify(). uploadBody() reads the form only once the file has been read and
    // encoded, so text typed during that preparation still goes into the upload.
    m_documentTitle = text;
}

void SecurityCenterViewModel::setDocumentType(const QString& wireValue)
{
    // The value is not checked against vaultDocumentTypes(); it is sent as given.
    m_documentType = wireValue;
}

void SecurityCenterViewModel::setRetentionUntil(const QString& text)
{
    m_retentionUntil = text;
}

QCoro::Task<> SecurityCenterViewModel::load()
{
    // Becomes null if the view model is destroyed while this coroutine is suspended, so it is
    // tested before any member is used after a co_await.
    QPointer<SecurityCenterViewModel> self(this);
    // Marks this load as the latest; the token stops being current when another load begins.
    const LoadGuard::Token token = loads().begin();
    m_isLoading = true;
    notify();

    // The five reads start together; their answers are applied in this order.
    auto summary = attempt(api().get<SecuritySummaryDto>(kSummaryPath));
    auto documents = attempt(api().get<SecureDocumentListDto>(kDocumentsPath));
    auto audit = attempt(api().get<AuditListDto>(kAuditPath));
    auto compliance = attempt(api().get<ComplianceDto>(kCompliancePath));
    auto forecast = attempt(api().get<SecurityForecastDto>(kForecastPath));

    // Holds the first failure in await order, not in time. If audit and forecast both fail, the
    // audit error is kept, summary and documents stay applied, and compliance is dropped even if
    // its read succeeded.
    QString failure;
    const auto apply = [&](auto& outcome, auto&& store) {
        if (!failure.isEmpty())
            return;
        if (!outcome.ok()) {
            failure = outcome.error;
            return;
        }
        // self is tested first because loads() belongs to the view model and must not be reached
        // once it is gone. Notifying after each store lets a view appear without waiting for the
        // slower ones.
        if (self && loads().isCurrent(token)) {
            store(std::move(*outcome.value));
            notify();
        }
    };
    // Every read is awaited even after a failure, with apply() discarding what follows, so the
    // loading flag drops only when all five have ended.
    auto summaryOutcome = co_await std::move(summary);
    apply(summaryOutcome, [&](SecuritySummaryDto v) { m_summary = std::move(v); });
    auto documentsOutcome = co_await std::move(documents);
    apply(documentsOutcome, [&](SecureDocumentListDto v) { m_documents = std::move(v.documents); });
    auto auditOutcome = co_await std::move(audit);
    apply(auditOutcome, [&](AuditListDto v) { m_auditEvents = std::move(v.events); });
    auto complianceOutcome = co_await std::move(compliance);
    apply(complianceOutcome, [&](ComplianceDto v) { m_compliance = std::move(v); });
    auto forecastOutcome = co_await std::move(forecast);
    apply(forecastOutcome, [&](SecurityForecastDto v) { m_forecast = std::move(v); });

    // A superseded load leaves m_isLoading alone, since the newer load raised it again and will
    // lower it. Its failure is not shown either.
    if (!self || !loads().isCurrent(token))
        co_return;
    if (!failure.isEmpty())
        showToast(QStringLiteral("Chargement sécurité impossible : ") + failure, ToastType::error);
    m_isLoading = false;
    notify();
}

bool SecurityCenterViewModel::isUploading() const
{
    // An upload has two phases: the flag covers reading and encoding, the write key covers the
    // request and the reload that follows.
    return m_preparingUpload || isWriting(kUploadWrite);
}

QCoro::Task<> SecurityCenterViewModel::pickAndUploadDocument()
{
    if (!m_pickFile || isUploading())
        co_return;
    QPointer<SecurityCenterViewModel> self(this);
    const std::optional<QString> path = co_await m_pickFile(QStringLiteral("Ajouter un document au coffre chiffré"));
    // A cancelled panel ends here without a message.
    if (!self || !path || path->isEmpty())
        co_return;
    // uploadDocument() checks isUploading() again, because another upload may have started while
    // the panel was open.
    co_await uploadDocument(*path);
}

SecureDocumentUploadBody SecurityCenterViewModel::uploadBody(const QString& fileName, std::string contentBase64) const
{
    SecureDocumentUploadBody body;
    body.documentType = stdstr(m_documentType);
    QString title = m_documentTitle.trimmed();
    // A blank title falls back to the file name without its last extension: "bail.2024.pdf"
    // becomes "bail.2024". A name without a dot is used whole.
    if (title.isEmpty()) {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        title = dot < 0 ? fileName : fileName.left(dot);
    }
    body.title = stdstr(title);
    body.fileName = stdstr(fileName);
    body.contentType = stdstr(vaultContentType(fileName));
    body.contentBase64 = std::move(contentBase64);
    const QString retention = m_retentionUntil.trimmed();
    // A blank date leaves the field unset instead of sending an empty string.
    if (!retention.isEmpty())
        body.retentionUntil = stdstr(retention);
    return body;
}

// The path is taken by value so that it lives in the coroutine's frame across suspensions,
// whatever happens to the caller's string.
QCoro::Task<> SecurityCenterViewModel::uploadDocument(QString path)
{
    if (isUploading())
        co_return;
    QPointer<SecurityCenterViewModel> self(this);
    // Raised before the first co_await, so a second start made during the file read is turned
    // away.
    m_preparingUpload = true;
    notify();

    // Up to 50 MB read, then Base64 of a third more: both on a pool thread.
    UploadFile file = co_await readUploadFileInBackground(path, kMaxUploadFileBytes);
    if (!self)
        co_return;
    // Stays empty when the file can't be used. Both outcomes then pass the same line that lowers
    // m_preparingUpload, so a rejected file doesn't block the next upload.
    std::optional<SecureDocumentUploadBody> body;
    if (file.problem == UploadFile::Problem::tooLarge) {
        showToast(uploadTooLargeMessage(file.name), ToastType::error);
    } else if (file.problem == UploadFile::Problem::unreadable) {
        showToast(QStringLiteral("Impossible de lire le fichier sélectionné."), ToastType::error);
    } else {
        // The closure owns the bytes and touches no member, so the pool thread doesn't depend on
        // the view model staying alive.
        auto encoding = inBackground([bytes = std::move(file.bytes)] { return bytes.toBase64().toStdString(); });
        std::string content = co_await std::move(encoding);
        if (!self)
            co_return;
        body = uploadBody(file.name, std::move(content));
    }
    // Nothing suspends between here and the runWrite() call below, so control doesn't return to
    // the event loop with preparation over and the write not yet begun.
    m_preparingUpload = false;
    if (!body) {
        notify();
        co_return;
    }

    WriteSteps<SecureDocumentUploadResultDto> steps;
    steps.failurePrefix = QStringLiteral("Upload chiffré impossible : ");
    steps.successMessage = [](const SecureDocumentUploadResultDto&) {
        return QStringLiteral("Document ajouté au coffre chiffré.");
    };
    // Only the title is cleared; the document type and retention date stay for the next upload.
    steps.onSuccess = [this](const SecureDocumentUploadResultDto&) { m_documentTitle.clear(); };
    // The reload waits for five reads, and the success message need not wait with it.
    steps.toastBeforeReload = true;
    steps.reload = [this] { return load(); };
    // Moved, never copied: the body holds the whole document.
    WriteRequest<SecureDocumentUploadResultDto> request = [this, sent = std::move(*body)]() mutable {
        // Moving out of the capture is why the lambda is mutable, and it makes the request good
        // for one call only: a second would find a moved-from body.
        return api().postE2E<SecureDocumentUploadResultDto>(kUploadPath, std::move(sent));
    };
    co_await runWrite<SecureDocumentUploadResultDto>(kUploadWrite, std::move(request), std::move(steps));
}

QCoro::Task<> SecurityCenterViewModel::download(SecureDocumentDto document)
{
    // One download at a time, its save panel included: a second press does nothing.
    WriteSteps<NoValue> steps;
    steps.toastOnFailure = false; // the flow reports itself
    std::function<QCoro::Task<NoValue>()> request = [this, document] { return downloadFlow(document); };
    // No reload step is set, because downloadFlow() reloads by itself, and only after a file was
    // really saved.
    auto write = runWrite<NoValue>(kDownloadWrite, std::move(request), std::move(steps));
    co_await std::move(write);
}

QCoro::Task<NoValue> SecurityCenterViewModel::downloadFlow(SecureDocumentDto document)
{
    QPointer<SecurityCenterViewModel> self(this);
    // The bytes are fetched before the save panel opens, so a failed fetch never asks the user for
    // a location.
    auto bytes = co_await attempt(api().getData(downloadPath(document.id)));
    if (!self)
        co_return NoValue {};
    if (!bytes.ok()) {
        showToast(QStringLiteral("Téléchargement impossible : ") + bytes.error, ToastType::error);
        co_return NoValue {};
    }
    if (!m_pickSaveLocation)
        co_return NoValue {};
    // The name comes from the server: only a base name is proposed.
    const QString suggested = safeFileName(qstr(document.fileName), QStringLiteral("document"));
    const std::optional<QString> path = co_await m_pickSaveLocation(suggested);
    // Cancelling the panel drops the fetched bytes without a message.
    if (!self || !path || path->isEmpty())
        co_return NoValue {};
    // An empty result means the file was saved; otherwise it holds the error text.
    const std::optional<QString> problem = co_await saveFileAtomicallyInBackground(*path, *bytes.value);
    if (!self)
        co_return NoValue {};
    if (problem) {
        showToast(QStringLiteral("Téléchargement impossible : ") + *problem, ToastType::error);
        co_return NoValue {};
    }
    showToast(QStringLiteral("Document déchiffré et téléchargé."), ToastType::success);
    co_await load();
    co_return NoValue {};
}

} // namespace vermix
