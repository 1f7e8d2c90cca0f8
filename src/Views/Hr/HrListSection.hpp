#pragma once

// One list tab of the HR screen (employees, contracts, leave, time entries or
// payslips): a glass panel with its title and the action that opens the
// matching form, the empty text of an empty list, and the painted rows. A
// click on an employee row opens the employee's record; a workflow button
// finds its record again by id and sends its action.

#include "ViewModels/Hr/HrViewModel.hpp"

#include <QWidget>

#include <cstdint>

class QPushButton;

namespace vermix {

class GlassRowList;
class HrRowDelegate;
class HrRowListModel;

class HrListSection : public QWidget {
    Q_OBJECT
public:
    enum class Kind { employees, contracts, leaves, timesheets, payslips };

    HrListSection(HrViewModel& vm, Kind kind, QWidget* parent = nullptr);
    void refresh();

    Kind kind() const { return m_kind; }
    QPushButton* actionButton() const { return m_action; }
    GlassRowList* list() const { return m_list; }
    HrRowListModel* model() const { return m_model; }
    bool showsEmptyText() const;

private:
    std::uint64_t revision() const;
    void rebuild();
    void run(std::int64_t id, const QString& action);
    // The kind of workflow action its rows send ("leave"…), none for a list without any.
    const char* actionKind() const;

    HrViewModel& m_vm;
    Kind m_kind;
    QPushButton* m_action = nullptr;
    QWidget* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    HrRowListModel* m_model = nullptr;
    HrRowDelegate* m_delegate = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
