/*
 * Edits the view model's pending expense line and draws it back. Edits go straight to the view
 * model's setters, and refresh() copies its state into the controls, touching a text or the date
 * only where it differs. The category decides which of two blocks shows: vehicle and distance with
 * an estimate, or amount and VAT. The constructor builds the controls before its first refresh(),
 * which uses them all; later calls come from outside, as no signal here is connected to it.
 * showEvent() sees to the vehicle list.
 */
#include "Views/Expenses/AddLineForm.hpp"

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"
#include "Views/Expenses/ExpenseViewSupport.hpp"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using namespace expenseui;

namespace {

// Adds the glass frame to the layout but answers the edit inside it, which callers connect and
// read. The layout may still lack a parent widget, as distanceRow does: Qt reparents the frame
// once that row joins a layout that has one.
QLineEdit* formField(QLayout& layout, const QString& placeholder)
{
    QLineEdit* edit = makePlainLineEdit(placeholder);
    edit->setAccessibleName(placeholder);
    GlassField* frame = glassFieldStyle(edit, false);
    frame->followFocusOf(edit);
    layout.addWidget(frame);
    return edit;
}

} // namespace

// Connects activated and textEdited, which Qt emits for the user's own actions only, so that
// refresh() can set pickers and texts without writing them back to the view model.
AddLineForm::AddLineForm(ExpenseReportsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("line"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(theme::makeLabel(QStringLiteral("Ajouter une dépense"), theme::font(TextStyle::Caption, QFont::Bold),
                                       theme::accent()));

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(10);
    pickers->addWidget(fieldCaption(QStringLiteral("Catégorie")));
    m_category = new QComboBox;
    m_category->setAccessibleName(QStringLiteral("Catégorie"));
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickers->addWidget(m_category);
    pickers->addSpacing(12);
    pickers->addWidget(fieldCaption(QStringLiteral("Date")));
    m_date = new QDateEdit;
    m_date->setAccessibleName(QStringLiteral("Date de la dépense"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    pickers->addWidget(m_date);
    pickers->addStretch(1);
    layout->addLayout(pickers);
    connect(m_category, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_vm.setLineCategory(m_category->itemData(index).toString()); });
    // dateChanged also fires when code sets the date, so refresh() has to block it. The date is
    // stored before the estimate is asked for, or the estimate would be for the previous day.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        m_vm.setLineDate(date);
        m_vm.previewMileage();
    });

    m_description = formField(*layout, QStringLiteral("Description (optionnel)"));
    connect(m_description, &QLineEdit::textEdited, &m_vm, &ExpenseReportsViewModel::setLineDescription);

    // One container for all the mileage controls, so that a single setVisible() in refresh()
    // switches them against m_other.
    m_mileage = new QWidget;
    auto* mileage = new QVBoxLayout(m_mileage);
    mileage->setContentsMargins(0, 0, 0, 0);
    mileage->setSpacing(8);
    auto* vehicleRow = new QHBoxLayout;
    vehicleRow->addWidget(fieldCaption(QStringLiteral("Véhicule")));
    m_vehicle = new QComboBox;
    m_vehicle->setAccessibleName(QStringLiteral("Véhicule"));
    m_vehicle->setMinimumWidth(220);
    vehicleRow->addWidget(m_vehicle);
    vehicleRow->addStretch(1);
    mileage->addLayout(vehicleRow);
    connect(m_vehicle, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_vm.setLineVehicleId(m_vehicle->itemData(index).toLongLong());
        // The estimate shown must be the chosen vehicle's.
        m_vm.previewMileage();
    });
    auto* distanceRow = new QHBoxLayout;
    distanceRow->setSpacing(10);
    m_distance = formField(*distanceRow, QStringLiteral("Distance (km)"));
    m_previewing = new ActivityIndicator(ActivityIndicator::Size::Small);
    distanceRow->addWidget(m_previewing);
    m_estimate = theme::makeLabel(QString(), theme::font(TextStyle::Caption, QFont::Bold), theme::named(NamedColor::Green));
    m_estimate->setAccessibleName(QStringLiteral("Indemnité estimée"));
    distanceRow->addWidget(m_estimate);
    mileage->addLayout(distanceRow);
    connect(m_distance, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_vm.setLineDistanceKmText(text);
        m_vm.previewMileage();
    });
    m_noVehicle = theme::makeLabel(QStringLiteral("Ajoutez d'abord un véhicule dans l'onglet \"Véhicules\"."),
                                   theme::font(TextStyle::Caption2), theme::named(NamedColor::Orange));
    mileage->addWidget(m_noVehicle);
    layout->addWidget(m_mileage);

    m_other = new QWidget;
    auto* other = new QVBoxLayout(m_other);
    other->setContentsMargins(0, 0, 0, 0);
    other->setSpacing(8);
    m_amount = formField(*other, QStringLiteral("Montant TTC (€)"));
    m_vat = formField(*other, QStringLiteral("Dont TVA récupérable (optionnel)"));
    connect(m_amount, &QLineEdit::textEdited, &m_vm, &ExpenseReportsViewModel::setLineAmountText);
    connect(m_vat, &QLineEdit::textEdited, &m_vm, &ExpenseReportsViewModel::setLineVatAmountText);
    layout->addWidget(m_other);

    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    m_add = new GlassPrimaryButton(QStringLiteral("Ajouter"));
    m_add->setIcon(icon(QStringLiteral("plus"), Qt::white, 12));
    m_add->setIconSize(QSize(12, 12));
    m_add->setAccessibleName(QStringLiteral("Ajouter la dépense"));
    connect(m_add, &QPushButton::clicked, this, [this] { m_vm.addLine(); });
    addRow->addWidget(m_add);
    layout->addLayout(addRow);
    // The pointers are copied here, so this must come after the controls are created. The date and
    // the description have no entry.
    m_focus.add({{QStringLiteral("category"), m_category},
                 {QStringLiteral("vehicle"), m_vehicle},
                 {QStringLiteral("distance"), m_distance},
                 {QStringLiteral("amount"), m_amount},
                 {QStringLiteral("vatAmount"), m_vat}});
    refresh();
}

// isHidden() and not isVisible(): the latter is also false while a parent is not on the screen,
// whereas these answer what refresh() last chose, even before the form is shown.
bool AddLineForm::showsMileageFields() const { return !m_mileage->isHidden(); }
bool AddLineForm::showsAmountFields() const { return !m_other->isHidden(); }
bool AddLineForm::showsEstimateProgress() const { return !m_previewing->isHidden(); }

// Safe to repeat while the user types: setText() would move the cursor to the end, so it is
// skipped when the texts agree. Typing 5 inside "12" stores "152"; the next refresh finds "152" on
// both sides and leaves the cursor after the 5.
void AddLineForm::refresh()
{
    const auto& config = m_vm.config();
    // Until the configuration is there the picker gets an empty list, and so no selection.
    syncPicker(*m_category, config ? optionItems(config->categories) : std::vector<std::pair<QString, QVariant>> {},
               m_vm.lineCategory());
    if (m_date->date() != m_vm.lineDate()) {
        // Without the blocker, showing the view model's date would store it again and ask for
        // another estimate.
        const QSignalBlocker quiet(m_date);
        m_date->setDate(m_vm.lineDate());
    }
    if (m_description->text() != m_vm.lineDescription())
        m_description->setText(m_vm.lineDescription());

    const bool mileage = m_vm.lineCategory() == ExpenseReportsViewModel::kMileage;
    m_mileage->setVisible(mileage);
    m_other->setVisible(!mileage);
    // Comes before the chosen id is read below, so that the picker can show the choice in this
    // same pass. The visibility test keeps the constructor's refresh from making a choice.
    if (isVisible() && !m_vm.lineVehicleId() && !m_vm.vehicles().empty())
        m_vm.chooseFirstVehicleIfNone(); // the vehicles arrived after the form was shown
    std::vector<std::pair<QString, QVariant>> vehicles;
    for (const auto& v : m_vm.vehicles())
        vehicles.emplace_back(qstr(v.label), QVariant::fromValue<qlonglong>(v.id));
    const auto chosen = m_vm.lineVehicleId();
    // Ids are stored and looked up as qlonglong, the type the picker's handler reads back. With no
    // vehicle chosen, the invalid QVariant matches no item and the picker shows none.
    syncPicker(*m_vehicle, vehicles, chosen ? QVariant::fromValue<qlonglong>(*chosen) : QVariant());
    if (m_distance->text() != m_vm.lineDistanceKmText())
        m_distance->setText(m_vm.lineDistanceKmText());
    const bool previewing = m_vm.isPreviewingMileage();
    m_previewing->setVisible(previewing);
    const auto& estimate = m_vm.mileagePreview();
    // Hidden while a new estimate is on its way, so that the old figure never stands beside the
    // progress indicator.
    m_estimate->setVisible(!previewing && estimate.has_value());
    m_estimate->setText(estimate ? QStringLiteral("≈ ") + expensetext::euros(estimate->amount) : QString());
    m_noVehicle->setVisible(m_vm.vehicles().empty());

    if (m_amount->text() != m_vm.lineAmountText())
        m_amount->setText(m_vm.lineAmountText());
    if (m_vat->text() != m_vm.lineVatAmountText())
        m_vat->setText(m_vm.lineVatAmountText());

    // Disabled during an add, so that a second click cannot send the line twice. The text makes
    // way for the progress indicator; the accessible name set in the constructor stays.
    const bool adding = m_vm.isAddingLine();
    m_add->setEnabled(!adding);
    m_add->setProgressVisible(adding);
    m_add->setText(adding ? QString() : QStringLiteral("Ajouter"));

    // After an add, the keyboard goes to the first field or to the field at fault.
    m_focus.follow();
}

void AddLineForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 12), theme::accent(0.04));
}

// Also runs when a minimised window comes back: a list already read is not asked for again, nor is
// one still loading.
void AddLineForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The vehicles are read with their tab: a draft opened from another tab
    // would otherwise claim that none is declared.
    if (m_vm.vehicles().empty() && !m_vm.isLoadingVehicles())
        m_vm.loadVehicles();
    // Covers vehicles that are already there. If the load above is still running, refresh() makes
    // the choice once they have arrived.
    m_vm.chooseFirstVehicleIfNone();
}

} // namespace vermix
