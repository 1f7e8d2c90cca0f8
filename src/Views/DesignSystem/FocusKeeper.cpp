#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QWidget>

namespace vermix::focus {

namespace {

constexpr const char* kScopeProperty = "vermixFocusScope";
constexpr const char* kKeeperName = "vermixFocusKeeper";
constexpr const char* kSavedByProperty = "vermixSavedBy";
// Kept free around a control brought into view: its field's frame, a little air.
constexpr int kRoom = 16;

bool isButton(const QWidget* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

// The window, or the marked sheet, that a widget belongs to.
const QWidget* scopeOf(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w->isWindow() || w->property(kScopeProperty).toBool())
            return w;
    return nullptr;
}

// Whether `modal` keeps input from `window`: a window-modal one from the
// windows it stands over, an application-modal one from all but those it opened.
bool isBlockedBy(const QWindow& window, const QWindow& modal)
{
    if (&window == &modal)
        return false;
    if (modal.modality() == Qt::ApplicationModal) {
        for (const QWindow* w = &window; w; w = w->transientParent())
            if (w == &modal)
                return false;
        return true;
    }
    for (const QWindow* w = modal.transientParent(); w; w = w->transientParent())
        if (w == &window)
            return true;
    return false;
}

bool canHold(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}

// A field the keyboard may go back to: shown, enabled, in the same window or
// sheet, and in view (a field scrolled away would drag the screen to it).
bool canTakeBack(const QWidget* w, const QWidget* scope)
{
    return canHold(w) && !isButton(w) && scopeOf(w) == scope && !w->visibleRegion().isEmpty();
}

class FocusKeeper : public QObject {
public:
    explicit FocusKeeper(QApplication& app)
        : QObject(&app)
    {
        setObjectName(QString::fromLatin1(kKeeperName));
        connect(&app, &QApplication::focusChanged, this, &FocusKeeper::follow);
        connect(&app, &QGuiApplication::focusWindowChanged, this, &FocusKeeper::keepModalInFront);
    }

    // Gives the keyboard of `button` (a button, still holding it or just
    // having lost it to `now`) back to the last field worked in.
    void takeBack(QWidget* button, QWidget* now)
    {
        const QWidget* scope = scopeOf(button);
        QWidget* target = nullptr;
        if (canTakeBack(m_lastField, scope))
            target = m_lastField;
        else if (canTakeBack(now, scope))
            target = now;
        else
            for (QWidget* w = button->parentWidget(); w && !target; w = w == scope ? nullptr : w->parentWidget())
                if (canHold(w))
                    target = w;
        if (!target || target == now)
            return;
        m_redirecting = true;
        target->setFocus(Qt::OtherFocusReason);
        m_redirecting = false;
    }

private:
    void follow(QWidget* old, QWidget* now)
    {
        if (m_redirecting)
            return;
        // Qt's hand-off: the focused control was just disabled or hidden inside a
        // window that stays shown (a closing window hands its focus elsewhere).
        // A button's keyboard goes back to the field worked in; a field's may go
        // on to the next field, never to a button.
        const bool handedOff = old && (!old->isEnabled() || !old->isVisible()) && old->window()->isVisible()
            && (!now || now->window() == old->window());
        if (handedOff && (isButton(old) || isButton(now)))
            takeBack(old, now);
        else if (now && !isButton(now))
            m_lastField = now;
    }

    // The window system may activate a window that a sheet stands over (X11
    // does on a click in it), where keys reach nothing: the sheet takes the
    // keyboard back, where it had it.
    void keepModalInFront(QWindow* now)
    {
        QWindow* modal = QGuiApplication::modalWindow();
        if (!now || !modal || !isBlockedBy(*now, *modal))
            return;
        QMetaObject::invokeMethod(
            modal,
            [modal = QPointer<QWindow>(modal)] {
                if (modal && modal->isVisible() && modal == QGuiApplication::modalWindow())
                    modal->requestActivate();
            },
            Qt::QueuedConnection);
    }

    QPointer<QWidget> m_lastField;
    bool m_redirecting = false;
};

} // namespace

void installKeeper(QApplication& app)
{
    if (!app.findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly))
        new FocusKeeper(app);
}

void leaveButton(QWidget& button)
{
    if (!button.hasFocus())
        return;
    // Only the keeper bears its name among the application's children.
    if (QObject* keeper = qApp->findChild<QObject*>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly))
        static_cast<FocusKeeper*>(keeper)->takeBack(&button, nullptr);
}

void markScope(QWidget& scope)
{
    scope.setProperty(kScopeProperty, true);
}

QWidget* firstControl(QWidget& root, bool (*accepts)(const QWidget*))
{
    // The chain is a ring through the whole window that comes back to `root`.
    for (QWidget* w = root.nextInFocusChain(); w && w != &root; w = w->nextInFocusChain())
        if (root.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&root) && w->isEnabled()
            && accepts(w))
            return w;
    return nullptr;
}

QWidget* firstControl(QWidget& root, bool fieldsOnly)
{
    // A scrolling area only frames the controls inside it: typing there goes nowhere.
    if (fieldsOnly)
        return firstControl(root, [](const QWidget* w) { return !qobject_cast<const QScrollArea*>(w) && !isButton(w); });
    return firstControl(root, [](const QWidget* w) { return !qobject_cast<const QScrollArea*>(w); });
}

bool toFirstField(QWidget& form)
{
    QWidget* field = firstControl(form, true);
    if (!field)
        return false;
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

bool toField(QWidget& field)
{
    if (!field.isEnabled() || !field.isVisibleTo(field.window()))
        return false;
    field.setFocus(Qt::OtherFocusReason);
    // Once the layouts have placed it: a message above it, a row that came.
    QTimer::singleShot(0, &field, [&field] { bringIntoView(field); });
    return true;
}

void setSavedBy(QWidget& form, QWidget& button)
{
    form.setProperty(kSavedByProperty, QVariant::fromValue(QPointer<QWidget>(&button)));
}

namespace {

// The button that saves what `control` holds, when one is named and shown.
QWidget* savingButtonOf(const QWidget& control)
{
    for (const QWidget* w = &control; w && !w->isWindow(); w = w->parentWidget()) {
        const QVariant named = w->property(kSavedByProperty);
        if (named.isValid()) {
            QWidget* button = named.value<QPointer<QWidget>>();
            return button && button->isVisible() ? button : nullptr;
        }
    }
    return nullptr;
}

// The least move of a bar, along one axis, that shows `start`..`end` of what
// the area scrolls in its view `shownStart`..`shownEnd`.
int leastMove(int start, int end, int shownStart, int shownEnd)
{
    if (start >= shownStart && end <= shownEnd)
        return 0;
    // Longer than the view: its start comes to the view's start, and one
    // already partly shown stays where it is.
    if (end - start > shownEnd - shownStart)
        return end < shownStart || start > shownEnd ? start - shownStart : 0;
    return start < shownStart ? start - shownStart : end - shownEnd;
}

// Scrolls `area` by the least that shows `wanted` (a rect of its content with
// room around it), unless what it frames is shown already.
void scrollToShow(QScrollArea& area, const QRect& wanted)
{
    QWidget* content = area.widget();
    const QRect shown(-content->pos(), area.viewport()->size());
    if (shown.contains(wanted.marginsRemoved(QMargins(kRoom, kRoom, kRoom, kRoom))))
        return;
    QScrollBar* vertical = area.verticalScrollBar();
    QScrollBar* horizontal = area.horizontalScrollBar();
    vertical->setValue(vertical->value() + leastMove(wanted.top(), wanted.bottom(), shown.top(), shown.bottom()));
    horizontal->setValue(horizontal->value() + leastMove(wanted.left(), wanted.right(), shown.left(), shown.right()));
}

} // namespace

void bringIntoView(QWidget& control)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* button = savingButtonOf(control);
    for (QWidget* w = control.parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        QWidget* content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(&control))
            continue;
        const QMargins room(kRoom, kRoom, kRoom, kRoom);
        QRect wanted = QRect(control.mapTo(content, QPoint(0, 0)), control.size()) + room;
        if (button && content->isAncestorOf(button)) {
            const QRect both = wanted.united(QRect(button->mapTo(content, QPoint(0, 0)), button->size()) + room);
            if (both.height() <= area->viewport()->height() && both.width() <= area->viewport()->width())
                wanted = both;
        }
        scrollToShow(*area, wanted);
    }
}

void hideGivingFocusTo(QWidget& part, QWidget* heir)
{
    // The window's focus widget: the same as the application's while it is active.
    if (part.isAncestorOf(part.window()->focusWidget()) && canHold(heir))
        heir->setFocus(Qt::OtherFocusReason);
    part.hide();
}

} // namespace vermix::focus
