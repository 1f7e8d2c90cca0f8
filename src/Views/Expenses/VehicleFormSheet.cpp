/*
 * Builds the dialog that creates a vehicle and keeps its fields in step with the view model's
 * vehicle form. User edits go straight to the view model through setters, and refresh() copies the
 * form back into the widgets, so the sheet holds no draft of its own. Nothing here connects a view
 * model change to refresh(): the owner has to call it. Both directions meet in the same widgets,
 * so each field is wired or guarded to keep refresh() from sounding like a user's edit.
 */
#include "Views/Expenses/VehicleFormSheet.hpp"

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Expenses/ExpenseViewSupport.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vermix {

using namespace expenseui;

VehicleFormSheet::VehicleFormSheet(ExpenseReportsViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("vehicle"))
{
    const sheetframe::Column column = sheetframe::titledColumn(*this, QStringLiteral("Nouveau véhicule"), 24, 14);
    QVBoxLayout* layout = column.body;

    m_label = makePlainLineEdit(QStringLiteral("Libellé (ex: Peugeot 308)"));
    m_label->setAccessibleName(QStringLiteral("Libellé du véhicule"));
    GlassField* labelField = glassFieldStyle(m_label, false);
    labelField->followFocusOf(m_label);
    labelField->setMinimumWidth(332);
    layout->addWidget(labelField);
    connect(m_label, &QLineEdit::textEdited, &m_vm, &ExpenseReportsViewModel::setVehicleFormLabel);

    auto* powerRow = new QHBoxLayout;
    powerRow->addWidget(fieldCaption(QStringLiteral("Puissance fiscale (CV)")));
    powerRow->addStretch(1);
    m_power = new QSpinBox;
    // Set before the connection below: a spin box starts at 0, and a minimum above that moves its
    // value and emits valueChanged, which would overwrite the form's fiscal power.
    m_power->setRange(ExpenseReportsViewModel::kMinFiscalPower, ExpenseReportsViewModel::kMaxFiscalPower);
    m_power->setAccessibleName(QStringLiteral("Puissance fiscale (CV)"));
    m_power->setMinimumWidth(70);
    powerRow->addWidget(m_power);
    layout->addLayout(powerRow);
    connect(m_power, qOverload<int>(&QSpinBox::valueChanged), &m_vm, &ExpenseReportsViewModel::setVehicleFormFiscalPower);

    // The picker is taken by reference to the member pointer, so each call fills m_type or m_fuel
    // itself.
    const auto pickerRow = [&](const QString& title, QComboBox*& picker) {
        auto* row = new QHBoxLayout;
        row->addWidget(fieldCaption(title));
        row->addStretch(1);
        picker = new QComboBox;
        picker->setAccessibleName(title);
        picker->setMinimumWidth(170);
        row->addWidget(picker);
        layout->addLayout(row);
    };
    pickerRow(QStringLiteral("Type de véhicule"), m_type);
    pickerRow(QStringLiteral("Motorisation"), m_fuel);
    // activated fires for the user's choice only, not when refresh() refills the list. The item's
    // data goes to the form, not the text displayed.
    connect(m_type, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_vm.setVehicleFormVehicleType(m_type->itemData(index).toString()); });
    connect(m_fuel, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_vm.setVehicleFormFuelType(m_fuel->itemData(index).toString()); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.6));
    m_cancel->setAccessibleName(QStringLiteral("Annuler"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.setActiveSheet(std::nullopt); });
    buttons->addWidget(m_cancel);
    m_create = new GlassPrimaryButton(QStringLiteral("Créer"));
    m_create->setAccessibleName(QStringLiteral("Créer le véhicule"));
    connect(m_create, &QPushButton::clicked, this, [this] { m_vm.saveVehicle(); });
    buttons->addWidget(m_create);
    column.footer->addLayout(buttons);
    // Registered before refresh(), which ends by calling follow() on these fields.
    m_focus.add({{QStringLiteral("label"), m_label}});
    refresh();
}

void VehicleFormSheet::refresh()
{
    // setText() sends the caret to the end, so it is skipped while the texts agree; otherwise
    // typing in the middle of the label would lose its place.
    if (m_label->text() != m_vm.vehicleFormLabel())
        m_label->setText(m_vm.vehicleFormLabel());
    if (m_power->value() != m_vm.vehicleFormFiscalPower()) {
        // valueChanged also fires on setValue(), unlike textEdited on the label, so it is silenced
        // here.
        const QSignalBlocker quiet(m_power);
        m_power->setValue(m_vm.vehicleFormFiscalPower());
    }
    const auto& config = m_vm.config();
    // Without a configuration the pickers are synchronised with an empty list.
    syncPicker(*m_type, config ? optionItems(config->vehicleTypes) : std::vector<std::pair<QString, QVariant>> {},
               m_vm.vehicleFormVehicleType());
    syncPicker(*m_fuel, config ? optionItems(config->fuelTypes) : std::vector<std::pair<QString, QVariant>> {},
               m_vm.vehicleFormFuelType());
    // The button is disabled during a save, so a second click cannot start another; its text gives
    // way to the progress indicator.
    const bool saving = m_vm.isSavingVehicle();
    m_create->setEnabled(!saving);
    m_create->setProgressVisible(saving);
    m_create->setText(saving ? QString() : QStringLiteral("Créer"));
    m_focus.follow();
}

} // namespace vermix
