/*
 * Builds one modal-style sheet for whichever HR form kind it is given, and keeps it in step with
 * the view model. The constructor picks the fields for the kind and, for each widget, stores a
 * closure in m_refreshers; refresh() replays those closures, sets the button's state and lets
 * m_focus move the keyboard. The texts live in the view model, not here, so save() passes no
 * values: it only chooses which save to start. The constructor ends with a refresh(), which needs
 * the button and the field widgets to exist already.
 */
#include "Views/Hr/HrFormSheet.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusScrollArea.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Hr/HrComponents.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vermix {

using Kind = HrSheetKind::Kind;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added. The same text serves as window title and as heading inside the sheet.
QString HrFormSheet::titleFor(Kind kind)
{
    switch (kind) {
    case Kind::employeeForm: return QStringLiteral("Nouveau collaborateur");
    case Kind::contractForm: return QStringLiteral("Nouveau contrat");
    case Kind::leaveForm: return QStringLiteral("Demande de congé");
    case Kind::timesheetForm: return QStringLiteral("Saisie du temps");
    case Kind::payslipForm: return QStringLiteral("Préparer un bulletin");
    // The detail kind is not a form: it gets an empty title here, no field in the constructor and
    // no call in save().
    case Kind::employeeDetail: break;
    }
    return {};
}

// Only the time entry differs, since its button reads "Enregistrer"; any other kind falls to
// "Créer".
QString HrFormSheet::actionTitleFor(Kind kind)
{
    return kind == Kind::timesheetForm ? QStringLiteral("Enregistrer") : QStringLiteral("Créer");
}

// m_focus is bound to the id of this form's sheet, so it has to be built with the same kind as the
// fields added below.
HrFormSheet::HrFormSheet(HrViewModel& vm, Kind kind, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_kind(kind)
    , m_focus(vm, HrSheetKind::form(kind).id())
{
    sheetframe::dress(*this, titleFor(kind));
    setFixedSize(520, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(theme::makeLabel(titleFor(kind), theme::font(theme::TextStyle::Title2, QFont::Bold),
                                       theme::black(0.9)));

    // The fields sit in their own widget, so that the column can scroll while the heading and the
    // button stay in place. The right margin of 4 matches the slim scroll bar's width of 4 set
    // further down.
    auto* fields = new QWidget;
    fields->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    // Adds a labelled text field in three steps: place it in the column, register its edit with
    // m_focus under the key of its text, and queue its refresh. The key must come from the same
    // HrText as the field, or the focus would land on another one.
    const auto field = [&](const QString& label, HrText text) {
        auto* widget = new hrui::HrField(vm, label, text);
        column->addWidget(widget);
        m_focus.add({{HrViewModel::fieldKey(text), widget->edit()}});
        // The pointer is captured by value because the closure outlives this constructor, while
        // `widget` is a local. The widget itself is owned by the column's parent and so lives as
        // long as the sheet's content.
        m_refreshers.push_back([widget] { widget->refresh(); });
    };
    // Pickers are refreshed like fields but are not registered with m_focus, so the keyboard is
    // never sent to them from here.
    const auto picker = [&](const QString& label, HrText text, const QStringList& values) {
        auto* widget = new hrui::HrPicker(vm, label, text, values);
        column->addWidget(widget);
        m_refreshers.push_back([widget] { widget->refresh(); });
    };
    // Takes the form rather than a text, because the chosen employee is held per form in the view
    // model.
    const auto employee = [&](HrForm form) {
        auto* widget = new hrui::HrEmployeePicker(vm, form);
        column->addWidget(widget);
        m_refreshers.push_back([widget] { widget->refresh(); });
    };
    // The order of the calls is the order on screen. A new field needs only one line here, as the
    // lambdas take care of its focus and refresh.
    switch (kind) {
    case Kind::employeeForm:
        field(QStringLiteral("Prénom"), HrText::employeeFirstName);
        field(QStringLiteral("Nom"), HrText::employeeLastName);
        field(QStringLiteral("Poste"), HrText::employeeJobTitle);
        field(QStringLiteral("Service"), HrText::employeeDepartment);
        field(QStringLiteral("Email"), HrText::employeeEmail);
        field(QStringLiteral("Téléphone"), HrText::employeePhone);
        field(QStringLiteral("Date d'entrée (AAAA-MM-JJ)"), HrText::employeeHireDate);
        field(QStringLiteral("Notes"), HrText::employeeNotes);
        break;
    case Kind::contractForm:
        employee(HrForm::contract);
        picker(QStringLiteral("Type"), HrText::contractType, hrContractTypes());
        field(QStringLiteral("Poste"), HrText::contractJobTitle);
        field(QStringLiteral("Début (AAAA-MM-JJ)"), HrText::contractStartDate);
        field(QStringLiteral("Fin éventuelle"), HrText::contractEndDate);
        field(QStringLiteral("Salaire brut mensuel"), HrText::contractSalary);
        field(QStringLiteral("Heures / semaine"), HrText::contractHours);
        field(QStringLiteral("Congés annuels"), HrText::contractAnnualLeave);
        field(QStringLiteral("RTT"), HrText::contractRtt);
        field(QStringLiteral("Convention collective"), HrText::contractAgreement);
        break;
    case Kind::leaveForm:
        employee(HrForm::leave);
        picker(QStringLiteral("Type"), HrText::leaveType, hrLeaveTypes());
        field(QStringLiteral("Début"), HrText::leaveStartDate);
        field(QStringLiteral("Fin"), HrText::leaveEndDate);
        field(QStringLiteral("Motif"), HrText::leaveReason);
        break;
    case Kind::timesheetForm:
        employee(HrForm::timesheet);
        field(QStringLiteral("Date"), HrText::timesheetDate);
        field(QStringLiteral("Arrivée (HH:mm)"), HrText::timesheetClockIn);
        field(QStringLiteral("Départ (HH:mm)"), HrText::timesheetClockOut);
        field(QStringLiteral("Pause (minutes)"), HrText::timesheetBreak);
        picker(QStringLiteral("Lieu"), HrText::timesheetLocation, hrWorkLocations());
        field(QStringLiteral("Mission"), HrText::timesheetTask);
        break;
    case Kind::payslipForm:
        employee(HrForm::payslip);
        field(QStringLiteral("Année"), HrText::payslipYear);
        field(QStringLiteral("Mois"), HrText::payslipMonth);
        field(QStringLiteral("Brut"), HrText::payslipGross);
        field(QStringLiteral("Prime"), HrText::payslipBonus);
        field(QStringLiteral("Prélèvement à la source"), HrText::payslipIncomeTax);
        field(QStringLiteral("Notes"), HrText::payslipNotes);
        break;
    case Kind::employeeDetail: break;
    }
    // Takes up the spare height, so a short form such as the payslip keeps its fields together at
    // the top instead of spreading them out.
    column->addStretch(1);

    auto* scroll = new FocusScrollArea;
    scroll->setWidget(fields);
    // Lets the column follow the viewport's width; with the horizontal bar switched off, wider
    // content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    styleSlimScrollBars(scroll, 4);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_action = new GlassPrimaryButton(actionTitleFor(kind));
    m_action->setAccessibleName(actionTitleFor(kind));
    connect(m_action, &QPushButton::clicked, this, &HrFormSheet::save);
    buttons->addWidget(m_action);
    layout->addLayout(buttons);
    // Comes last because refresh() uses m_action, which is null until the button has been created.
    refresh();
}

// Can be called at any time after construction. The widgets are updated first, then the button,
// and the focus last, once the sheet shows the current state.
void HrFormSheet::refresh()
{
    for (const auto& refresher : m_refreshers)
        refresher();
    // The click waits for the running save.
    m_action->setEnabled(!m_vm.isSaving(m_kind));
    m_focus.follow();
}

// Starts the save and returns without looking at a result; the sheet is not closed here. A new
// form kind needs its case here as well as in the constructor.
void HrFormSheet::save()
{
    switch (m_kind) {
    case Kind::employeeForm: m_vm.saveEmployee(); break;
    case Kind::contractForm: m_vm.saveContract(); break;
    case Kind::leaveForm: m_vm.saveLeave(); break;
    case Kind::timesheetForm: m_vm.saveTimesheet(); break;
    case Kind::payslipForm: m_vm.savePayslip(); break;
    case Kind::employeeDetail: break;
    }
}

} // namespace vermix
