#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace vermix::focus {

namespace {

constexpr const char* kScopeProperty = "vermixFocusScope";
constexpr const char* kKeeperName = "vermixFocusKeeper";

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
    }

private:
    void follow(QWidget* old, QWidget* now)
    {
        if (m_redirecting)
            return;
        // Qt's hand-off: the focused button was just disabled or hidden inside a
        // window that stays shown (a closing window hands its focus elsewhere).
        const bool handedOff = old && isButton(old) && (!old->isEnabled() || !old->isVisible())
            && old->window()->isVisible() && (!now || now->window() == old->window());
        if (!handedOff) {
            if (now && !isButton(now))
                m_lastField = now;
            return;
        }
        const QWidget* scope = scopeOf(old);
        QWidget* target = nullptr;
        if (canTakeBack(m_lastField, scope))
            target = m_lastField;
        else if (canTakeBack(now, scope))
            target = now;
        else
            for (QWidget* w = old->parentWidget(); w && !target; w = w == scope ? nullptr : w->parentWidget())
                if (canHold(w))
                    target = w;
        if (!target || target == now)
            return;
        m_redirecting = true;
        target->setFocus(Qt::OtherFocusReason);
        m_redirecting = false;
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

void markScope(QWidget& scope)
{
    scope.setProperty(kScopeProperty, true);
}

QWidget* firstControl(QWidget& root, bool fieldsOnly)
{
    // The chain is a ring through the whole window that comes back to `root`.
    for (QWidget* w = root.nextInFocusChain(); w && w != &root; w = w->nextInFocusChain())
        if (root.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&root) && w->isEnabled()
            && !(fieldsOnly && isButton(w)))
            return w;
    return nullptr;
}

bool toFirstField(QWidget& form)
{
    QWidget* field = firstControl(form, true);
    if (!field)
        return false;
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

void hideGivingFocusTo(QWidget& part, QWidget* heir)
{
    // The window's focus widget: the same as the application's while it is active.
    if (part.isAncestorOf(part.window()->focusWidget()) && canHold(heir))
        heir->setFocus(Qt::OtherFocusReason);
    part.hide();
}

} // namespace vermix::focus
