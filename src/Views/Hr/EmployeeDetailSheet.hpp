#pragma once

// The read-only record of one employee: name, job and service with the
// status capsule, the two leave balances, the contracts and the first five
// absences of the detail the view model loaded; a progress indicator while
// it holds none. 720 wide, as tall as its content; closed by Échap.

#include <QDialog>

#include <cstdint>

class QVBoxLayout;

namespace vermix {

class HrViewModel;

class EmployeeDetailSheet : public QDialog {
    Q_OBJECT
public:
    explicit EmployeeDetailSheet(HrViewModel& vm, QWidget* parent = nullptr);
    void refresh();

private:
    HrViewModel& m_vm;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
