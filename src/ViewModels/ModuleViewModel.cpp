/*
 * Ties a module's toasts to the session it was built in, holds an operation busy while its upload
 * file is read, and sends forms their refusals and focus requests. The session number is taken
 * once, at construction, and compared at each toast. The busy names are the set runWrite() uses,
 * so a file read and a request of one operation exclude each other.
 */
#include "ViewModels/ModuleViewModel.hpp"

#include "Services/APIService.hpp"

namespace vermix {

ModuleViewModel::ModuleViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : QObject(parent)
    , m_api(&api)
    , m_toast(&toast)
    , m_session(api.session())
{
}

ModuleViewModel::~ModuleViewModel() = default;

ApiService& ModuleViewModel::api() const
{
    return *m_api;
}

void ModuleViewModel::showToast(const QString& message, ToastType type)
{
    // A screen speaks for the session it was made in: once that one has
    // ended, nothing of it is shown over the next.
    if (m_toast && m_api->session() == m_session)
        m_toast->show(message, type, kToastMs);
}

QCoro::Task<std::optional<UploadFile>> ModuleViewModel::readForUpload(QString operation, QString path,
                                                                        qint64 maxBytes)
{
    if (m_writes.contains(operation))
        co_return std::nullopt;
    QPointer<ModuleViewModel> self(this);
    m_writes.insert(operation);
    notify();
    UploadFile file = co_await readUploadFileInBackground(path, maxBytes);
    if (!self)
        co_return std::nullopt;
    // No notify() here: a runWrite() started at once raises the flag again and notifies, so views
    // see no idle gap.
    m_writes.remove(operation);
    co_return file;
}

void ModuleViewModel::focusField(const QString& form, const QString& field)
{
    // The serial makes a repeated request for the same field differ from the last.
    m_fieldFocus = {form, field, m_fieldFocus.serial + 1};
    notify();
}

void ModuleViewModel::refuse(const QString& message)
{
    if (m_toast && !m_toast->isShowing(message, ToastType::error))
        showToast(message, ToastType::error);
}

void ModuleViewModel::refuseField(const QString& form, const QString& field, const QString& message)
{
    refuse(message);
    focusField(form, field);
}

} // namespace vermix
