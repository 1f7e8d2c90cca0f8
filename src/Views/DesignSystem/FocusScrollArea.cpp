#include "Views/DesignSystem/FocusScrollArea.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QTimer>

namespace vermix {

FocusScrollArea::FocusScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    // The reason of a focus change comes with its event only.
    qApp->installEventFilter(this);
}

bool FocusScrollArea::focusNextPrevChild(bool next)
{
    // Qt steps on from a control it hides or disables as from one the user
    // leaves by Tab: only the user's step shows the control reached at once.
    // A hand-off shows nothing; the follow below shows where the keyboard stays.
    const QWidget* from = QApplication::focusWidget();
    const bool stepped = from && from->isVisible() && from->isEnabled();
    if (!QWidget::focusNextPrevChild(next))
        return false;
    QWidget* reached = QApplication::focusWidget();
    if (stepped && reached && widget() && widget()->isAncestorOf(reached))
        focus::bringIntoView(*reached);
    return true;
}

void FocusScrollArea::follow(QWidget& control)
{
    focus::bringIntoView(control);
    m_followed = &control;
    m_followedAt = verticalScrollBar()->value();
}

void FocusScrollArea::keepFollowing()
{
    // Only while the user leaves the page where it showed the control.
    if (m_followed && m_followed->hasFocus() && verticalScrollBar()->value() == m_followedAt)
        follow(*m_followed);
    else
        m_followed = nullptr;
}

bool FocusScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() && widget()) {
        auto* control = static_cast<QWidget*>(watched);
        // Tab shows whatever it reaches; an act that gives the keyboard away
        // shows a field it puts it in, not a button or a place it parks it on.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool isField = (control->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton*>(control);
        const bool follows = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || ((reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason) && isField);
        if (follows && widget()->isAncestorOf(control))
            QTimer::singleShot(0, this, [this, control = QPointer<QWidget>(control)] {
                if (control && control->hasFocus() && widget() && widget()->isAncestorOf(control))
                    follow(*control);
            });
    } else if (event->type() == QEvent::Resize && m_followed && (watched == widget() || watched == viewport())) {
        QTimer::singleShot(0, this, [this] { keepFollowing(); });
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace vermix
