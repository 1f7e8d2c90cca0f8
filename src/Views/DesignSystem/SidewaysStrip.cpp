#include "Views/DesignSystem/SidewaysStrip.hpp"

#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace vermix {

namespace {

constexpr int kCueButton = 22;
constexpr int kCueButtonInset = 2;
// The empty end of an overflowing row: the cue's place, with its inset on either side.
constexpr int kEndRoom = kCueButtonInset + kCueButton + kCueButtonInset;

int sideOf(Qt::Edge edge) { return edge == Qt::LeftEdge ? 0 : 1; }

// The veil over the chips at a clipped edge: clear inside, frosted at the edge.
// The pointer goes through it to the chip below.
class EdgeFade : public QWidget {
public:
    EdgeFade(Qt::Edge edge, QWidget* parent)
        : QWidget(parent)
        , m_edge(edge)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal inner = m_edge == Qt::LeftEdge ? width() : 0;
        const qreal outer = m_edge == Qt::LeftEdge ? 0 : width();
        QLinearGradient veil(inner, 0, outer, 0);
        veil.setColorAt(0, theme::white(0));
        veil.setColorAt(0.55, theme::white(0.7));
        veil.setColorAt(1, theme::white(0.9));
        painter.fillRect(rect(), veil);
    }

private:
    Qt::Edge m_edge;
};

// The small glass disc with a chevron that steps the strip towards its edge.
class CueButton : public QAbstractButton {
public:
    CueButton(Qt::Edge edge, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(edge == Qt::LeftEdge ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right"))
    {
        // Mouse only: the keyboard reaches the chips themselves.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        const QString name = edge == Qt::LeftEdge ? QStringLiteral("Faire défiler vers la gauche")
                                                  : QStringLiteral("Faire défiler vers la droite");
        setAccessibleName(name);
        setToolTip(name);
    }

    QSize sizeHint() const override { return {kCueButton, kCueButton}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(width(), height());
        const QRectF disc(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
        painter.setPen(QPen(theme::black(0.1), 1));
        painter.setBrush(isDown() ? theme::white(0.75) : underMouse() ? theme::white(1.0) : theme::white(0.92));
        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        drawSymbol(painter, disc, m_symbol, theme::black(isDown() ? 0.8 : 0.6), 10);
    }

private:
    QString m_symbol;
};

} // namespace

SidewaysStrip::SidewaysStrip(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    watch(viewport());

    for (Qt::Edge edge : {Qt::LeftEdge, Qt::RightEdge}) {
        const int side = sideOf(edge);
        m_fades[side] = new EdgeFade(edge, this);
        m_buttons[side] = new CueButton(edge, this);
        connect(m_buttons[side], &QAbstractButton::clicked, this, [this, edge] { step(edge); });
    }
    QScrollBar* bar = horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &SidewaysStrip::syncCues);
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        keepEndsClear();
        syncCues();
        keepKeyboardPartInView();
    });
    placeCues();
    syncCues();
}

void SidewaysStrip::setParts(Parts parts)
{
    m_parts = std::move(parts);
}

void SidewaysStrip::setContent(QWidget* content)
{
    auto* row = new QWidget;
    m_ends = new QHBoxLayout(row);
    m_ends->setContentsMargins(0, 0, 0, 0);
    m_ends->setSpacing(0);
    m_ends->addWidget(content);
    m_content = content;
    setWidget(row);
    row->setAutoFillBackground(false); // setWidget() turned it on
    keepEndsClear();
}

void SidewaysStrip::keepEndsClear()
{
    if (!m_ends)
        return;
    // A cue goes when the strip reaches its end, and the pointer aimed at it must
    // not land on a chip or its cross: while the chips overflow, each end of the
    // row is empty where the cue stands. Whether they overflow is the chips' own
    // need, so the room added does not feed back into it.
    const bool overflows = m_ends->itemAt(0)->minimumSize().width() > viewport()->width();
    const int room = overflows ? kEndRoom : 0;
    if (m_ends->contentsMargins().left() != room)
        m_ends->setContentsMargins(room, 0, room, 0);
}

QAbstractButton* SidewaysStrip::cueButton(Qt::Edge edge) const
{
    return m_buttons[sideOf(edge)];
}

QRect SidewaysStrip::clearArea() const
{
    QRect area = viewport()->rect();
    if (!m_fades[0]->isHidden())
        area.setLeft(area.left() + m_fades[0]->width());
    if (!m_fades[1]->isHidden())
        area.setRight(area.right() - m_fades[1]->width());
    return area;
}

void SidewaysStrip::placeCues()
{
    const QRect view = viewport()->geometry();
    const int width = std::min(kCueWidth, view.width() / 2);
    const int button = std::min(kCueButton, view.height());
    const int top = view.top() + (view.height() - button) / 2;
    m_fades[0]->setGeometry(view.left(), view.top(), width, view.height());
    m_fades[1]->setGeometry(view.right() + 1 - width, view.top(), width, view.height());
    m_buttons[0]->setGeometry(view.left() + kCueButtonInset, top, button, button);
    m_buttons[1]->setGeometry(view.right() + 1 - kCueButtonInset - button, top, button, button);
    for (int side : {0, 1}) {
        m_fades[side]->raise();
        m_buttons[side]->raise();
    }
}

void SidewaysStrip::syncCues()
{
    const QScrollBar* bar = horizontalScrollBar();
    // Shown only where chips hide: none when everything fits, one side at an end.
    const bool shown[2] = {bar->value() > bar->minimum(), bar->value() < bar->maximum()};
    for (int side : {0, 1}) {
        m_fades[side]->setVisible(shown[side]);
        m_buttons[side]->setVisible(shown[side]);
    }
}

void SidewaysStrip::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeCues();
    keepEndsClear();
    keepKeyboardPartInView();
}

void SidewaysStrip::keepKeyboardPartInView()
{
    // Chips that come or go, or a narrower window, leave what has the keyboard in sight.
    QWidget* focused = QApplication::focusWidget();
    if (focused && m_content && (focused == m_content || m_content->isAncestorOf(focused)))
        showKeyboardPart(focused);
}

std::vector<QRect> SidewaysStrip::partRects() const
{
    std::vector<QRect> rects;
    if (!m_content)
        return rects;
    if (m_parts.rects) {
        rects = m_parts.rects();
    } else {
        for (const QObject* child : m_content->children())
            if (const auto* part = qobject_cast<const QWidget*>(child); part && !part->isHidden())
                rects.push_back(part->geometry());
    }
    // Where they stand in the scrolled row, past its empty start.
    for (QRect& rect : rects)
        rect.translate(m_content->pos());
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    return rects;
}

int SidewaysStrip::valueShowing(const QRect& area) const
{
    const QScrollBar* bar = horizontalScrollBar();
    const int room = viewport()->width();
    int value = bar->value();
    // Past the fades on both sides; at an end its fade goes, and the clamp lands there.
    if (area.right() + 1 - value > room - kCueWidth)
        value = area.right() + 1 - (room - kCueWidth);
    if (area.left() - value < kCueWidth)
        value = area.left() - kCueWidth;
    return std::clamp(value, bar->minimum(), bar->maximum());
}

void SidewaysStrip::bringIntoView(const QRect& area)
{
    if (m_content)
        horizontalScrollBar()->setValue(valueShowing(area.translated(m_content->pos())));
}

void SidewaysStrip::step(Qt::Edge edge)
{
    QScrollBar* bar = horizontalScrollBar();
    const int value = bar->value();
    const int room = viewport()->width();
    // A chip wider than the room would bring itself back: then the strip moves by what it shows.
    const int page = std::max(room - 2 * kCueWidth, kCueWidth);
    const std::vector<QRect> rects = partRects();
    int target = edge == Qt::RightEdge ? value + page : value - page;
    if (edge == Qt::RightEdge) {
        const auto next = std::find_if(rects.begin(), rects.end(),
                                       [&](const QRect& r) { return r.right() + 1 > value + room - kCueWidth; });
        if (next != rects.end() && valueShowing(*next) > value)
            target = valueShowing(*next);
    } else {
        const auto next = std::find_if(rects.rbegin(), rects.rend(), [&](const QRect& r) { return r.left() < value + kCueWidth; });
        if (next != rects.rend() && valueShowing(*next) < value)
            target = valueShowing(*next);
    }
    bar->setValue(target);
}

void SidewaysStrip::showKeyboardPart(QWidget* focused)
{
    QWidget* content = m_content;
    if (!content)
        return;
    if (m_parts.rects && m_parts.focused) {
        const int index = m_parts.focused();
        const std::vector<QRect> rects = m_parts.rects();
        if (index >= 0 && index < int(rects.size()))
            bringIntoView(rects[std::size_t(index)]);
        return;
    }
    if (focused == content || !content->isAncestorOf(focused))
        return;
    // The whole chip, then the control inside it that has the keyboard (it wins on a chip wider than the room).
    QWidget* part = focused;
    while (part->parentWidget() != content)
        part = part->parentWidget();
    bringIntoView(part->geometry());
    if (part != focused)
        bringIntoView(QRect(focused->mapTo(content, QPoint(0, 0)), focused->size()));
}

void SidewaysStrip::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    bar->setValue(before - step / 2);
    // At an end, the wheel goes on to the page around the strip.
    event->setAccepted(bar->value() != before);
}

void SidewaysStrip::watch(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            watch(child);
}

bool SidewaysStrip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(child);
        break;
    }
    case QEvent::FocusIn:
        // However the keyboard came (Tab, Maj+Tab, a hand-back), what has it shows whole.
        if (auto* focused = qobject_cast<QWidget*>(watched))
            showKeyboardPart(focused);
        break;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_dragging = false;
            m_pressAt = mouse->globalPosition().toPoint();
            m_valueAtPress = horizontalScrollBar()->value();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            break;
        const int dx = mouse->globalPosition().toPoint().x() - m_pressAt.x();
        if (!m_dragging && std::abs(dx) >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging) {
            horizontalScrollBar()->setValue(m_valueAtPress - dx);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressed)
            break;
        m_pressed = false;
        if (m_dragging) {
            m_dragging = false;
            // The press stays unanswered: a button pressed where the drag began lets go.
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                button->setDown(false);
            return true;
        }
        break;
    }
    default: break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace vermix
