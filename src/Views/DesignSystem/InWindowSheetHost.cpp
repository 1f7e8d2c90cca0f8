#include "Views/DesignSystem/InWindowSheetHost.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QEvent>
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
    }
    m_sheet = sheet;
    m_frame->setWidget(sheet);
    sheet->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    place();
    sheet->show();
    m_frame->show();
    show();
    raise();
    if (m_dim < kDim)
        animateTo(kDim);
    // The first control of the sheet takes the keyboard.
    QWidget* first = sheet->nextInFocusChain();
    while (first && first != sheet && !(first->focusPolicy() & Qt::TabFocus && first->isVisibleTo(sheet)))
        first = first->nextInFocusChain();
    if (first && sheet->isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
}

void InWindowSheetHost::dismiss()
{
    if (m_sheet) {
        m_frame->takeWidget();
        m_sheet->hide();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    m_frame->hide();
    animateTo(0);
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
        QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void InWindowSheetHost::resizeEvent(QResizeEvent*)
{
    place();
}

void InWindowSheetHost::place()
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
    m_frame->setGeometry((width() - w - bar) / 2, (height() - h) / 2, w + bar, h);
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
