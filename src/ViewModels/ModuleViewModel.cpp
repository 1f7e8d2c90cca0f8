#include "ViewModels/ModuleViewModel.hpp"

#include "Services/APIService.hpp"

namespace vermix {

ModuleViewModel::ModuleViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : QObject(parent)
    , m_api(&api)
    , m_toast(&toast)
{
}

ModuleViewModel::~ModuleViewModel() = default;

ApiService& ModuleViewModel::api() const
{
    return *m_api;
}

void ModuleViewModel::showToast(const QString& message, ToastType type)
{
    if (m_toast)
        m_toast->show(message, type, kToastMs);
}

} // namespace vermix
