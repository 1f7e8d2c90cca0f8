#pragma once

// Gives a form's field the keyboard when its view model asks for it
// (ModuleViewModel::fieldFocus): the field at fault when the form's own checks
// refuse what was typed, the first field after an add that keeps the form
// open. A form names itself, maps its field keys to its widgets, and calls
// follow() at the end of each redraw; it acts once on each request made after
// it was built, and only on those for its own name.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vermix {

class ModuleViewModel;

class FieldFocusFollower {
public:
    FieldFocusFollower(const ModuleViewModel& vm, QString form);

    // Field keys and their widgets.
    void add(std::initializer_list<std::pair<QString, QWidget*>> fields);
    // For fields made and remade with their rows: answers the widget of a key
    // that add() did not name, or null.
    void setLookup(std::function<QWidget*(const QString& field)> lookup) { m_lookup = std::move(lookup); }

    // Gives the keyboard to the field of the newest request, when it is for
    // this form and the field is shown and enabled.
    void follow();

private:
    const ModuleViewModel& m_vm;
    QString m_form;
    std::vector<std::pair<QString, QPointer<QWidget>>> m_fields;
    std::function<QWidget*(const QString&)> m_lookup;
    std::uint64_t m_serial = 0;
};

} // namespace vermix
