#pragma once

// A titled group of the settings window: the title in capitals, then the
// rows on a glass panel. Rows are added with addRow() and addDivider().

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vermix {

class SettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSection(const QString& title, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    void addRow(QLayout* row);
    // The line added, for a row that comes and goes with the one below it.
    QWidget* addDivider();
    QLabel* titleLabel() const { return m_title; }

    // A "label    value" row; the value is plain text at 75 % black.
    static QWidget* labelledRow(const QString& label, QLabel** valueOut);

private:
    QLabel* m_title = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace vermix
