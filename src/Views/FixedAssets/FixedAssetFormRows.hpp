#pragma once

// The rows of the fixed-asset forms: a 170-pixel grey label before a glass
// text field, and the date row that edits a "yyyy-MM-dd" text with a picker
// (a text that is not a date shows today and stays as it is until a date is
// picked).

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

class QDateEdit;
class QLabel;
class QLayout;
class QLineEdit;

namespace vermix {

// Label and glass field; the field's accessible name is the label.
struct LabeledField {
    QWidget* row = nullptr;
    QLineEdit* edit = nullptr;
};
LabeledField labeledField(const QString& label, const QString& placeholder);

// A label of the forms' 170-pixel column.
QLabel* formLabel(const QString& text);

class IsoDateField : public QWidget {
    Q_OBJECT

public:
    IsoDateField(const QString& label, QWidget* parent = nullptr);

    // Shows the date of `isoText` (today when it is not a date); writes nothing.
    void setIsoText(const QString& isoText, const QDate& today);
    QDateEdit* picker() const { return m_picker; }

signals:
    // The user picked a date: its "yyyy-MM-dd" text.
    void isoTextPicked(const QString& isoText);

private:
    QDateEdit* m_picker = nullptr;
    bool m_setting = false;
};

} // namespace vermix
