/*
 * Provides the clickable header that delegates its drawing to a callback, and the functions that
 * slide a card's body open or shut. The running animation is a direct child of the body named
 * "reveal"; through that name a new reveal finds and replaces the old one, and
 * isCardBodyRevealing() detects it.
 */
#include "Views/Accounting/LedgerHeaderButton.hpp"

#include "Views/Accounting/AccountingStyle.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace vermix {

using namespace accountingui;

void revealCardBody(QWidget* body, bool open, bool animated)
{
    auto* running = body->findChild<QPropertyAnimation*>(QStringLiteral("reveal"), Qt::FindDirectChildrenOnly);
    if (running) {
        // Stopping midway does not emit finished(), so the old handler cannot override the new
        // state.
        running->stop();
        delete running;
    }
    if (!animated) {
        // Lifts any height cap that an interrupted animation left behind.
        body->setMaximumHeight(QWIDGETSIZE_MAX);
        body->setVisible(open);
        return;
    }
    const int full = body->sizeHint().height();
    auto* animation = new QPropertyAnimation(body, "maximumHeight", body);
    animation->setObjectName(QStringLiteral("reveal"));
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    if (open) {
        // Capped before being shown, so the body does not flash at full height.
        body->setMaximumHeight(0);
        body->setVisible(true);
        animation->setStartValue(0);
        animation->setEndValue(full);
    } else {
        // Closing starts from the current height: an opening interrupted at 80 pixels shrinks from
        // 80.
        animation->setStartValue(body->height());
        animation->setEndValue(0);
    }
    QObject::connect(animation, &QPropertyAnimation::finished, body, [body, open] {
        // Without the cap, the body can grow later when content is added.
        body->setMaximumHeight(QWIDGETSIZE_MAX);
        body->setVisible(open);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------------------------------------
// Header button
// ---------------------------------------------------------------------------------------------

bool isCardBodyRevealing(const QWidget* body)
{
    const auto* animation = body ? body->findChild<QPropertyAnimation*>(QStringLiteral("reveal"), Qt::FindDirectChildrenOnly) : nullptr;
    // The state is checked too, because a finished animation is deleted with a delay.
    return animation && animation->state() == QAbstractAnimation::Running;
}

LedgerHeaderButton::LedgerHeaderButton(int height, Painter painter, QWidget* parent)
    : QAbstractButton(parent)
    , m_height(height)
    , m_painter(std::move(painter))
{
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy makes the height in sizeHint() binding.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void LedgerHeaderButton::keyPressEvent(QKeyEvent* event)
{
    // Enter opens or closes the card, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Ends in the same clicked() signal as the mouse.
        animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QSize LedgerHeaderButton::sizeHint() const
{
    return QSize(400, m_height);
}

QSize LedgerHeaderButton::minimumSizeHint() const
{
    return QSize(200, m_height);
}

void LedgerHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_painter)
        m_painter(painter, rect());
    if (hasFocus()) {
        painter.setPen(QPen(theme::accent(0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
}

} // namespace vermix
