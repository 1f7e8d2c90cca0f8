#include "Views/DesignSystem/InWindowSheetHost.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace vermix {

namespace {

constexpr qreal kDim = 0.35;
constexpr int kFadeMs = 160;
constexpr int kMargin = 24;
constexpr qreal kCardRadius = 20;

} // namespace

InWindowSheetHost::InWindowSheetHost(QWidget* parent)
    : QWidget(parent)
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SheetHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dim = value.toReal();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_sheet)
            hide();
    });
    m_frame = new QScrollArea(this);
    m_frame->setFrameShape(QFrame::NoFrame);
    m_frame->setWidgetResizable(true);
    m_frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frame->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_frame->hide();
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void InWindowSheetHost::present(QWidget* sheet)
{
    if (m_sheet && m_sheet != sheet) {
        m_frame->takeWidget();
        m_sheet->deleteLater();
    } else if (!m_sheet) {
        // The control that opened the first sheet gets the keyboard back when the last one goes.
        QWidget* focused = QApplication::focusWidget();
        m_opener = focused && !isAncestorOf(focused) ? focused : nullptr;
    }
    m_sheet = sheet;
    focus::markScope(*sheet);
    m_frame->setWidget(sheet);
    sheet->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    place(Placement::centre);
    sheet->show();
    m_frame->show();
    show();
    raise();
    // Also when a fade-out is under way that has not yet drawn its first frame.
    if (m_dim < kDim || m_fade->endValue().toReal() < kDim)
        animateTo(kDim);
    if (QWidget* first = focus::firstControl(*sheet))
        first->setFocus(Qt::TabFocusReason);
}

void InWindowSheetHost::dismiss()
{
    if (m_sheet) {
        QWidget* heir = m_opener && m_opener->isVisible() && m_opener->isEnabled() ? m_opener.data() : parentWidget();
        focus::hideGivingFocusTo(*m_sheet, heir);
        m_frame->takeWidget();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    m_opener = nullptr;
    m_frame->hide();
    animateTo(0);
}

bool InWindowSheetHost::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void InWindowSheetHost::animateTo(qreal dim)
{
    m_fade->stop();
    m_fade->setStartValue(m_dim);
    m_fade->setEndValue(dim);
    m_fade->start();
}

bool InWindowSheetHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // A sheet whose rows come and go is placed again for its new height.
    if (watched == m_sheet && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, [this] { place(Placement::keepTop); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void InWindowSheetHost::resizeEvent(QResizeEvent*)
{
    place(Placement::centre);
}

void InWindowSheetHost::keyPressEvent(QKeyEvent* event)
{
    // Échap closes the sheet as it closes a window's sheet; the sheet's own controls had it first.
    if (m_sheet && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InWindowSheetHost::place(Placement placement)
{
    if (!m_sheet)
        return;
    // A layout's hint ignores the sheet's own fixed or minimum size: the card
    // takes them into account, or it would cut off the sheet's right edge.
    const QSize hint = m_sheet->sizeHint()
                           .expandedTo(m_sheet->minimumSizeHint())
                           .expandedTo(m_sheet->minimumSize())
                           .boundedTo(m_sheet->maximumSize());
    const int w = std::min(hint.width(), width() - 2 * kMargin);
    const int h = std::min(hint.height(), height() - 2 * kMargin);
    const bool scrolls = h < hint.height();
    m_frame->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int bar = scrolls ? m_frame->verticalScrollBar()->sizeHint().width() : 0;
    int y = (height() - h) / 2;
    // A sheet that grows or shrinks keeps its top, so that what the pointer is
    // over stays there; it moves up only as far as the window's bottom needs.
    if (placement == Placement::keepTop && m_frame->isVisible())
        y = std::max(kMargin, std::min(m_frame->y(), height() - kMargin - h));
    m_frame->setGeometry((width() - w - bar) / 2, y, w + bar, h);
    update();
}

void InWindowSheetHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::black(m_dim));
    if (!m_sheet)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(m_frame->geometry());
    // A soft shadow below the card, then the card.
    for (int i = 1; i <= 6; ++i) {
        const qreal spread = i * 4;
        painter.fillPath(continuousRoundedRect(card.adjusted(-spread, -spread + 12, spread, spread + 12), kCardRadius + spread),
                         theme::black(0.25 / 14));
    }
    painter.fillPath(continuousRoundedRect(card, kCardRadius), Qt::white);
}

void InWindowSheetHost::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // the dimmed screen is not reachable
}

bool InWindowSheetHost::focusNextPrevChild(bool next)
{
    if (!m_sheet)
        return QWidget::focusNextPrevChild(next);
    // Walk the chain, staying inside the sheet.
    QWidget* current = focusWidget();
    QWidget* w = current ? current : m_sheet.data();
    for (int guard = 0; guard < 1000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == current)
            break;
        if (m_sheet->isAncestorOf(w) && w->isVisibleTo(m_sheet) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

} // namespace vermix
