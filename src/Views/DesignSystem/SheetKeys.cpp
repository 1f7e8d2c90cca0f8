#include "Views/DesignSystem/SheetKeys.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

namespace vermix::sheetkeys {

namespace {

constexpr const char* kKeysName = "vermixSheetKeys";

// With or without a modifier: a dialog's button in Qt takes them all.
bool isReturn(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Where a text, a number, a date or a choice from a list is typed or picked.
bool isEntry(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// What a sheet without fields shows: its list, or the text it scrolls (a
// chart's view takes Tab too, but is no content to read with the keys).
bool isContent(const QWidget* w)
{
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QScrollArea*>(w);
}

// An option of the form: a check box, a segment.
bool isOption(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return button && button->isCheckable();
}

// Ends, inside its form, the Return that the focused control leaves: Qt would
// give it to the dialog's default button, or to a list around the field. A
// button of the form never sees it: a push button of a dialog presses itself
// on Return before anything else can answer.
class ReturnKeys : public QObject {
public:
    explicit ReturnKeys(QWidget& form)
        : QObject(&form)
        , m_form(form)
    {
        setObjectName(QString::fromLatin1(kKeysName));
        form.installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (qobject_cast<QAbstractButton*>(now) && m_form.isAncestorOf(now))
                now->installEventFilter(this); // once: a filter installed again only moves first
        });
    }

    // The sheet holds the keyboard itself until what it opens on shows.
    void waitForOpeningControl() { m_waiting = true; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_form && event->type() == QEvent::LayoutRequest && m_waiting)
            takeOpeningControl();
        if (event->type() != QEvent::KeyPress || !isReturn(*static_cast<QKeyEvent*>(event)))
            return false;
        if (watched != &m_form) {
            // A button of the form, under the keyboard: Space presses it.
            event->accept();
            return true;
        }
        // The window's focus widget: the application's while the window is active.
        QWidget* focused = m_form.window()->focusWidget();
        if (!focused || (focused != &m_form && !m_form.isAncestorOf(focused)))
            return false;
        event->accept();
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
    bool m_waiting = false;
};

ReturnKeys& keysOf(QWidget& form)
{
    if (QObject* keys = form.findChild<QObject*>(QString::fromLatin1(kKeysName), Qt::FindDirectChildrenOnly))
        return *static_cast<ReturnKeys*>(keys); // only the keys bear this name
    return *new ReturnKeys(form);
}

} // namespace

void install(QWidget& sheet)
{
    keysOf(sheet);
}

QWidget* openingControl(QWidget& sheet)
{
    for (bool (*kind)(const QWidget*) : {isEntry, isContent, isOption})
        if (QWidget* control = focus::firstControl(sheet, kind))
            return control;
    return nullptr;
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
