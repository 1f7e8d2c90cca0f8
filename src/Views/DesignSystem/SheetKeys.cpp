#include "Views/DesignSystem/SheetKeys.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

namespace vermix::sheetkeys {

namespace {

constexpr const char* kKeysName = "vermixSheetKeys";

bool isReturn(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A button that acts when pressed, not an option that it would toggle.
bool isPlainButton(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return button && !button->isCheckable() && (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w));
}

// Where a text, a number, a date or a choice from a list is typed or picked.
bool isEntry(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// A field of a form: an entry, or an option (a check box, a segment).
bool isField(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return isEntry(w) || (button && button->isCheckable());
}

// What a sheet without fields shows: its list, or the text it scrolls (a
// chart's view takes Tab too, but is no content to read with the keys).
bool isContent(const QWidget* w)
{
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QScrollArea*>(w);
}

// Answers the Return that the focused control of its form left: Qt would
// give it to the dialog's default button, or to a list around the field.
class ReturnKeys : public QObject {
public:
    explicit ReturnKeys(QWidget& form)
        : QObject(&form)
        , m_form(form)
    {
        setObjectName(QString::fromLatin1(kKeysName));
        form.installEventFilter(this);
    }

    QAbstractButton* mainButton() const { return m_main; }
    void setMainButton(QAbstractButton& button) { m_main = &button; }
    // The sheet holds the keyboard itself until what it opens on shows.
    void waitForOpeningControl() { m_waiting = true; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_form)
            return false;
        if (event->type() == QEvent::LayoutRequest && m_waiting)
            takeOpeningControl();
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(*key))
            return false;
        // The window's focus widget: the application's while the window is active.
        QWidget* focused = m_form.window()->focusWidget();
        if (!focused || (focused != &m_form && !m_form.isAncestorOf(focused)))
            return false;
        if (isPlainButton(focused))
            static_cast<QAbstractButton*>(focused)->click();
        else if (isField(focused) && m_main && m_main->isVisible() && m_main->isEnabled())
            m_main->click();
        key->accept();
        return true;
    }

private:
    // A list that comes once its rows are read, unless the user went elsewhere meanwhile.
    void takeOpeningControl()
    {
        if (m_form.window()->focusWidget() != &m_form) {
            m_waiting = false;
            return;
        }
        if (QWidget* control = openingControl(m_form)) {
            m_waiting = false;
            control->setFocus(Qt::TabFocusReason);
        }
    }

    QWidget& m_form;
    QPointer<QAbstractButton> m_main;
    bool m_waiting = false;
};

ReturnKeys& keysOf(QWidget& form)
{
    if (QObject* keys = form.findChild<QObject*>(QString::fromLatin1(kKeysName), Qt::FindDirectChildrenOnly))
        return *static_cast<ReturnKeys*>(keys); // only the keys bear this name
    return *new ReturnKeys(form);
}

// The main button of `sheet` or of a form inside it that can be pressed now.
QAbstractButton* mainButtonOf(QWidget& sheet)
{
    const QList<QObject*> all = sheet.findChildren<QObject*>(QString::fromLatin1(kKeysName));
    for (QObject* found : all)
        if (QAbstractButton* main = static_cast<ReturnKeys*>(found)->mainButton();
            main && main->isVisibleTo(&sheet) && main->isEnabled())
            return main;
    return nullptr;
}

} // namespace

void install(QWidget& sheet)
{
    keysOf(sheet);
}

void setMainButton(QWidget& form, QAbstractButton& button)
{
    keysOf(form).setMainButton(button);
}

QWidget* openingControl(QWidget& sheet)
{
    if (QWidget* field = focus::firstControl(sheet, isEntry))
        return field;
    if (QWidget* content = focus::firstControl(sheet, isContent))
        return content;
    return mainButtonOf(sheet);
}

void focusOpeningControl(QWidget& sheet)
{
    // A field takes the keyboard as Tab gives it: its text selected, typing replaces it.
    if (QWidget* control = openingControl(sheet)) {
        control->setFocus(Qt::TabFocusReason);
        return;
    }
    // Nothing yet (the rows are being read): the sheet holds the keyboard, where keys press nothing.
    keysOf(sheet).waitForOpeningControl();
    sheet.setFocus(Qt::OtherFocusReason);
}

} // namespace vermix::sheetkeys
