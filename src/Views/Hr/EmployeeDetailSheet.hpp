#pragma once

// The read-only record of one employee: name, job and service with the
// status capsule, the two leave balances, the contracts and the first five
// absences of the detail the view model loaded; a progress indicator while
// it holds none. 720 wide, as tall as its content while the window has room,
// scrolling inside the window otherwise; closed by Échap.

#include <QDialog>

#include <cstdint>

class QScrollArea;
class QVBoxLayout;

namespace vermix {

class HrViewModel;

class EmployeeDetailSheet : public QDialog {
    Q_OBJECT
public:
    explicit EmployeeDetailSheet(HrViewModel& vm, QWidget* parent = nullptr);
    void refresh();
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchWindow();
    // As tall as the content, at most the window's height less a margin.
    void fitHeight();
    void buildContent(QVBoxLayout& column);

    HrViewModel& m_vm;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_watchedWindow = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
