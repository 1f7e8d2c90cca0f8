#pragma once

// A segmented picker: exclusive checkable buttons side by side, each with its
// accessible name ("Vue : Coffre"); a value with no segment checks none.

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace vermix {

class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        QString value;
        QString label;
    };
    SegmentedPicker(std::vector<Choice> choices, const QString& accessibleName, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;
    QAbstractButton* button(const QString& value) const;

signals:
    void picked(const QString& value);

private:
    std::vector<Choice> m_choices;
    QButtonGroup* m_group = nullptr;
};

} // namespace vermix
