/*
 * Compares the view model's request serial with the last one seen, and turns a new request for
 * this form into focus on the widget its key names.
 */
#include "Views/Support/FieldFocusFollower.hpp"

#include "ViewModels/ModuleViewModel.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"

namespace vermix {

FieldFocusFollower::FieldFocusFollower(const ModuleViewModel& vm, QString form)
    : m_vm(vm)
    , m_form(std::move(form))
    , m_serial(vm.fieldFocus().serial) // a request made before the form opened is not its own
{
}

void FieldFocusFollower::add(std::initializer_list<std::pair<QString, QWidget*>> fields)
{
    for (const auto& [field, widget] : fields)
        m_fields.emplace_back(field, widget);
}

void FieldFocusFollower::follow()
{
    const ModuleViewModel::FieldFocus& request = m_vm.fieldFocus();
    if (request.serial == m_serial)
        return;
    // Taken before the form check, so that a request for another form is passed over once.
    m_serial = request.serial;
    if (request.form != m_form)
        return;
    QWidget* widget = nullptr;
    for (const auto& [field, known] : m_fields)
        if (field == request.field) {
            widget = known;
            break;
        }
    // A widget deleted since add() reads as null, so the lookup serves its key too.
    if (!widget && m_lookup)
        widget = m_lookup(request.field);
    if (widget)
        focus::toField(*widget);
}

} // namespace vermix
