#pragma once

// The HR dashboard tab: four indicator cards (active staff, on leave, leave
// requests to approve, monthly payroll cost) and three panels (services,
// contract types, contracts ending soon), all from the server's summary; the
// empty state while no summary is held.

#include <QWidget>

#include <cstdint>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace vermix {

class HrViewModel;

class HrDashboardSection : public QWidget {
    Q_OBJECT
public:
    explicit HrDashboardSection(HrViewModel& vm, QWidget* parent = nullptr);
    void refresh();

private:
    HrViewModel& m_vm;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
