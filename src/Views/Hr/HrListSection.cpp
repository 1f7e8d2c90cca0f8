/*
 * Shows one of five HR lists in a shared panel, with m_kind choosing the texts, the records, the
 * form to open and the workflow actions. refresh() compares the view model's revision with the one
 * last shown and rebuilds the rows only when they differ, then updates which rows have an action
 * running. Clicks travel the other way: the delegate or the list reports an index, the model turns
 * it into a record id, and run() looks that id up in the view model before acting. The painted
 * rows are therefore copies for display, never the source of an action.
 */
#include "Views/Hr/HrListSection.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/Hr/HrComponents.hpp"
#include "Views/Hr/HrRowList.hpp"

#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

// Texts and row height that differ between the five lists; the rest of the panel is common to
// them.
struct SectionTexts {
    QString title, action, empty;
    int rowHeight;
};

// Employee rows are 72 high and the others 84, because the delegate paints an employee's status
// capsule on the right, but stacks it under the subtitle for the other records.
SectionTexts textsOf(HrListSection::Kind kind)
{
    using Kind = HrListSection::Kind;
    switch (kind) {
    case Kind::employees:
        return {QStringLiteral("Collaborateurs"), QStringLiteral("Nouveau collaborateur"),
                QStringLiteral("Aucun collaborateur pour l'instant."), 72};
    case Kind::contracts:
        return {QStringLiteral("Contrats"), QStringLiteral("Nouveau contrat"), QStringLiteral("Aucun contrat enregistré."),
                84};
    case Kind::leaves:
        return {QStringLiteral("Congés et absences"), QStringLiteral("Demander"),
                QStringLiteral("Aucune absence enregistrée."), 84};
    case Kind::timesheets:
        return {QStringLiteral("Temps de travail"), QStringLiteral("Saisir du temps"),
                QStringLiteral("Aucun pointage saisi."), 84};
    case Kind::payslips:
        return {QStringLiteral("Bulletins de paie"), QStringLiteral("Préparer un bulletin"),
                QStringLiteral("Aucun bulletin préparé."), 84};
    }
    return {};
}

// Linear search by id, null when no record has it. The result points into the vector passed in, so
// it must be used at once and not kept across a reload.
template <class Record>
const Record* findById(const std::vector<Record>& records, std::int64_t id)
{
    for (const auto& record : records)
        if (record.id == id)
            return &record;
    return nullptr;
}

} // namespace

HrListSection::HrListSection(HrViewModel& vm, Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_kind(kind)
{
    const SectionTexts texts = textsOf(kind);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const hrui::HrListPanel panel = hrui::makeListPanel(texts.title, texts.action);
    m_action = panel.action;
    layout->addWidget(panel.widget);

    m_empty = hrui::makeEmptyState(texts.empty);
    panel.content->addWidget(m_empty);
    // Built before the delegate, which keeps a reference to this model and reads its records while
    // painting.
    m_model = new HrRowListModel(this);
    auto* delegate = new HrRowDelegate(*m_model, texts.rowHeight);
    m_delegate = delegate;
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(texts.title);
    panel.content->addWidget(m_list);

    connect(m_action, &QPushButton::clicked, this, [this] {
        switch (m_kind) {
        case Kind::employees: m_vm.openEmployeeForm(); break;
        case Kind::contracts: m_vm.openContractForm(); break;
        case Kind::leaves: m_vm.openLeaveForm(); break;
        case Kind::timesheets: m_vm.openTimesheetForm(); break;
        case Kind::payslips: m_vm.openPayslipForm(); break;
        }
    });
    // Workflow buttons report the index and the button's action id; the click position is not
    // needed. The index is turned into a record id at once, as a row number loses its meaning when
    // the list changes.
    connect(delegate, &GlassRowDelegate::buttonClicked, this,
            [this](const QModelIndex& index, const QString& id, const QPoint&) {
                run(index.data(RowRecordIdRole).toLongLong(), id);
            });
    // Only employee rows react to a click on the row as a whole. It goes through run() with the id
    // "open", the same id that the delegate gives to the row's open action.
    if (kind == Kind::employees) {
        m_list->setCursor(Qt::PointingHandCursor);
        connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
            run(index.data(RowRecordIdRole).toLongLong(), QStringLiteral("open"));
        });
    }
    refresh();
}

// Asks isHidden() rather than isVisible(), since isVisible() is also false while a parent, such as
// an unselected tab, is hidden.
bool HrListSection::showsEmptyText() const
{
    return !m_empty->isHidden();
}

// Each list has its own counter, so a change to the contracts does not rebuild the leave rows.
std::uint64_t HrListSection::revision() const
{
    switch (m_kind) {
    case Kind::employees: return m_vm.employeesRevision();
    case Kind::contracts: return m_vm.contractsRevision();
    case Kind::leaves: return m_vm.leavesRevision();
    case Kind::timesheets: return m_vm.timesheetsRevision();
    case Kind::payslips: return m_vm.payslipsRevision();
    }
    return 0;
}

// Null means that the rows have no workflow action, which lets refresh() and run() skip the acting
// checks for employees and contracts.
const char* HrListSection::actionKind() const
{
    switch (m_kind) {
    case Kind::leaves: return "leave";
    case Kind::timesheets: return "timesheet";
    case Kind::payslips: return "payslip";
    case Kind::employees:
    case Kind::contracts: break;
    }
    return nullptr;
}

// Cheap when nothing has changed. m_shownRevision starts at the largest 64-bit value, so the
// constructor's call finds a difference from a counter at 0 and fills the list.
void HrListSection::refresh()
{
    if (revision() != m_shownRevision)
        rebuild();
    const char* kind = actionKind();
    if (!kind)
        return;
    // Checked on each call, even without a rebuild, because an action can start or end while the
    // records stay the same. Only ids of rows now in the model are collected.
    QSet<std::int64_t> acting;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (const std::int64_t id = m_model->record(row).id; m_vm.isActing(kind, id))
            acting.insert(id);
    // The set lives in the delegate, so the model signals nothing when it changes and the viewport
    // has to be repainted by hand. Comparing first avoids a repaint on each refresh.
    if (acting != m_delegate->acting()) {
        m_delegate->setActing(std::move(acting));
        m_list->viewport()->update();
    }
}

// Replaces all rows from the view model's current list. The generic lambda pairs each record type
// with the function that makes its row.
void HrListSection::rebuild()
{
    m_shownRevision = revision();
    std::vector<HrRowItem> items;
    const auto add = [&items](const auto& records, auto makeRow) {
        items.reserve(records.size());
        for (const auto& record : records)
            items.push_back(makeRow(record));
    };
    switch (m_kind) {
    case Kind::employees: add(m_vm.employees(), employeeRow); break;
    case Kind::contracts: add(m_vm.contracts(), contractRow); break;
    case Kind::leaves: add(m_vm.leaves(), leaveRow); break;
    case Kind::timesheets: add(m_vm.timesheets(), timesheetRow); break;
    case Kind::payslips: add(m_vm.payslips(), payslipRow); break;
    }
    // Read before the move below, after which the content of `items` can no longer be relied on.
    const bool empty = items.empty();
    m_model->setRecords(std::move(items));
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
    // The number of rows may have changed, so the layout is told to ask for the list's size again.
    m_list->updateGeometry();
}

// Common end of row clicks and workflow buttons. An id that is no longer in the list does nothing.
void HrListSection::run(std::int64_t id, const QString& action)
{
    if (const char* kind = actionKind(); kind && m_vm.isActing(kind, id))
        return; // the actions of its former status no longer apply
    // The record is found again by id: a reload may have moved or removed it.
    switch (m_kind) {
    // "open" is the only action an employee row knows; any other id is ignored.
    case Kind::employees:
        if (const auto* employee = findById(m_vm.employees(), id); employee && action == QLatin1String("open"))
            m_vm.openDetail(*employee);
        break;
    case Kind::contracts: break;
    case Kind::leaves:
        if (const auto* leave = findById(m_vm.leaves(), id))
            m_vm.updateLeave(*leave, action);
        break;
    case Kind::timesheets:
        if (const auto* entry = findById(m_vm.timesheets(), id))
            m_vm.updateTimesheet(*entry, action);
        break;
    case Kind::payslips:
        if (const auto* payslip = findById(m_vm.payslips(), id))
            m_vm.updatePayslip(*payslip, action);
        break;
    }
}

} // namespace vermix
