#include "Views/DesignSystem/KeyPresses.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vermix::keypresses {

namespace {

constexpr const char* kRuleName = "vermixKeyPresses";

bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isMove(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// Where text is typed: the field itself or a part of it (a spin box's line,
// an editable list's field, a note's page).
bool isTextField(const QObject& object)
{
    for (const QObject* o = &object; o && o->isWidgetType(); o = o->parent()) {
        if (qobject_cast<const QLineEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o)
            || qobject_cast<const QTextEdit*>(o) || qobject_cast<const QPlainTextEdit*>(o))
            return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(o))
            return combo->isEditable();
        if (static_cast<const QWidget*>(o)->isWindow())
            return false;
    }
    return false;
}

// Entrée or Space on a menu none of whose items the user has chosen yet.
bool choosesUnchosenItem(const QObject& receiver, const QKeyEvent& event)
{
    const auto* menu = qobject_cast<const QMenu*>(&receiver);
    return menu && !menu->activeAction() && (isReturn(event.key()) || event.key() == Qt::Key_Space);
}

class KeyPressRule : public QObject {
public:
    explicit KeyPressRule(QApplication& app)
        : QObject(&app)
    {
        setObjectName(QString::fromLatin1(kRuleName));
        app.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        // At the widget that takes it (its window passes it on as it is).
        if (!watched->isWidgetType())
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        bool taken = false;
        if (key.isAutoRepeat())
            // A repeat never reaches a shortcut: the override taken here keeps
            // it from Qt's shortcuts, and the press then goes where keepsRepeat says.
            taken = type == QEvent::ShortcutOverride || !keepsRepeat(*watched, key);
        else
            taken = type == QEvent::KeyPress && choosesUnchosenItem(*watched, key);
        if (taken)
            event->accept();
        return taken;
    }
};

} // namespace

void install(QApplication& app)
{
    if (!app.findChild<QObject*>(QString::fromLatin1(kRuleName), Qt::FindDirectChildrenOnly))
        new KeyPressRule(app);
}

bool keepsRepeat(const QObject& receiver, const QKeyEvent& event)
{
    if (isMove(event.key()))
        return true;
    return isTextField(receiver) && !isReturn(event.key());
}

} // namespace vermix::keypresses
