#pragma once

// One titled group of the company form: a label column 160 wide and, per
// field, its value as text ("—" when empty) or a single-line field bound to
// the view model's text. Return in a field starts nothing.

#include "ViewModels/Company/CompanyViewModel.hpp"

#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;

namespace vermix {

class CompanyFieldsSection : public QWidget {
    Q_OBJECT

public:
    using Fields = std::vector<std::pair<QString, CompanyViewModel::Field>>;

    CompanyFieldsSection(CompanyViewModel& vm, const QString& title, Fields fields, QWidget* parent = nullptr);

    void refresh();
    // The editable field of a label, or null.
    QLineEdit* editor(const QString& label) const;
    // The editable field of a Field's fieldKey(), or null.
    QLineEdit* editorOf(const QString& key) const;
    // The value shown for a label in viewing mode.
    QString shownValue(const QString& label) const;

private:
    struct Row {
        QString label;
        CompanyViewModel::Field field;
        QLabel* value = nullptr;
        QWidget* frame = nullptr;
        QLineEdit* edit = nullptr;
    };

    CompanyViewModel& m_vm;
    std::vector<Row> m_rows;
};

} // namespace vermix
