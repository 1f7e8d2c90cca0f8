#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/InWindowSheetHost.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/SheetBody.hpp"
#include "Views/DesignSystem/SheetKeys.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWindow>

#include <utility>

namespace vermix {

namespace {

constexpr qreal kDim = 0.35;
constexpr int kMotionMs = 160;
constexpr qreal kAwayScale = 0.97;
constexpr int kMargin = 24;
constexpr qreal kCardRadius = 20;
constexpr int kShadowRoom = 40; // the card's shadow reaches this far around it

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QVariantAnimation* motion(QObject* parent)
{
    auto* animation = new QVariantAnimation(parent);
    animation->setDuration(kMotionMs);
    animation->setEasingCurve(easeOut());
    return animation;
}

qreal scaleAt(qreal presence)
{
    return kAwayScale + (1 - kAwayScale) * presence;
}

// A soft shadow below the card, then the white card.
void paintCard(QPainter& painter, const QRectF& card)
{
    for (int i = 1; i <= 6; ++i) {
        const qreal spread = i * 4;
        painter.fillPath(continuousRoundedRect(card.adjusted(-spread, -spread + 12, spread, spread + 12), kCardRadius + spread),
                         theme::black(0.25 / 14));
    }
    painter.fillPath(continuousRoundedRect(card, kCardRadius), Qt::white);
}

// A card's picture, grown from or shrunk to 97 % about the card's centre and faded with its presence.
void paintMoving(QPainter& painter, const QPixmap& image, const QRect& card, qreal presence)
{
    const QPointF centre = QRectF(card).center();
    painter.save();
    painter.translate(centre);
    painter.scale(scaleAt(presence), scaleAt(presence));
    painter.translate(-centre);
    painter.setOpacity(presence);
    painter.drawPixmap(card.topLeft() - QPoint(kShadowRoom, kShadowRoom), image);
    painter.restore();
}

} // namespace

InWindowSheetHost::InWindowSheetHost(QWidget* parent)
    : QWidget(parent)
    , m_fade(motion(this))
    , m_entering(motion(this))
    , m_leavingMotion(motion(this))
{
    setObjectName(QStringLiteral("SheetHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    doubleclicks::install(); // it sees the click that closes a sheet
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dim = value.toReal();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, &InWindowSheetHost::hideWhenStill);
    connect(m_entering, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_presence = value.toReal();
        update();
    });
    connect(m_entering, &QVariantAnimation::finished, this, [this] {
        // In: the sheet draws itself again, exactly where the picture stood, and takes clicks.
        m_presence = 1;
        m_enteringImage = QPixmap();
        m_frame->setGraphicsEffect(nullptr);
        m_frame->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        update();
    });
    connect(m_leavingMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_leaving.presence = value.toReal();
        update();
    });
    connect(m_leavingMotion, &QVariantAnimation::finished, this, [this] {
        m_leaving = MovingCard {};
        update();
        hideWhenStill();
    });
    m_frame = new QScrollArea(this);
    // The card is no control of its own: a click on it leaves the keyboard where it is.
    m_frame->setFocusPolicy(Qt::NoFocus);
    m_frame->setFrameShape(QFrame::NoFrame);
    m_frame->setWidgetResizable(true);
    m_frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frame->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_frame->hide();
    parent->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &InWindowSheetHost::keepKeyboardIn);
    setGeometry(parent->rect());
    hide();
}

void InWindowSheetHost::present(QWidget* sheet, const QString& id)
{
    const bool same = m_sheet && id == m_id;
    if (m_sheet && m_sheet != sheet) {
        if (!same)
            leave();
        m_frame->takeWidget();
        m_sheet->deleteLater();
    } else if (!m_sheet) {
        // The control that opened the first sheet gets the keyboard back when the last one goes.
        QWidget* focused = QApplication::focusWidget();
        m_opener = focused && !isAncestorOf(focused) ? focused : nullptr;
    }
    m_sheet = sheet;
    m_id = id;
    watchWindow();
    focus::markScope(*sheet);
    m_frame->setWidget(sheet);
    sheet->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    place(Placement::centre);
    sheet->show();
    m_frame->show();
    show();
    stayOnTop();
    // Also when a fade-out is under way that has not yet drawn its first frame.
    if (m_dim < kDim || m_fade->endValue().toReal() < kDim)
        animateTo(kDim);
    if (!same)
        comeIn();
    else if (m_entering->state() == QAbstractAnimation::Running)
        m_enteringImage = cardImage(); // the same sheet, read again, goes on coming in
    sheetkeys::install(*sheet);
    sheetkeys::focusOpeningControl(*sheet);
}

void InWindowSheetHost::dismiss()
{
    if (m_sheet) {
        doubleclicks::closedByClick(*m_sheet); // what it uncovers waits for the pointer to move
        leave();
        // Gone first, so that the keyboard may go back behind.
        QWidget* sheet = std::exchange(m_sheet, nullptr);
        setFocusProxy(nullptr);
        QWidget* heir = m_opener && m_opener->isVisible() && m_opener->isEnabled() ? m_opener.data() : parentWidget();
        focus::hideGivingFocusTo(*sheet, heir);
        m_frame->takeWidget();
        sheet->deleteLater();
    }
    m_id.clear();
    m_opener = nullptr;
    m_frame->hide();
    animateTo(0);
}

bool InWindowSheetHost::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

qreal InWindowSheetHost::cardScale() const
{
    return scaleAt(m_presence);
}

bool InWindowSheetHost::isMoving() const
{
    return m_entering->state() == QAbstractAnimation::Running || m_leavingMotion->state() == QAbstractAnimation::Running;
}

void InWindowSheetHost::comeIn()
{
    // The sheet stays in place, with the keyboard, but is not drawn: its
    // picture is, until it has come in. Meanwhile a click on it reaches none
    // of its controls, which are not where they are drawn: the layer takes it.
    m_enteringImage = cardImage();
    auto* unseen = new QGraphicsOpacityEffect(m_frame);
    unseen->setOpacity(0);
    m_frame->setGraphicsEffect(unseen);
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_presence = 0;
    m_entering->stop();
    m_entering->setStartValue(0.0);
    m_entering->setEndValue(1.0);
    m_entering->start();
    update();
}

void InWindowSheetHost::leave()
{
    // From where the card stands, also halfway in; a card still leaving gives way.
    m_leaving = MovingCard {m_presence < 1 ? m_enteringImage : cardImage(), m_frame->geometry(), m_presence};
    m_entering->stop();
    m_enteringImage = QPixmap();
    m_frame->setGraphicsEffect(nullptr);
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_presence = 1;
    m_leavingMotion->stop();
    m_leavingMotion->setStartValue(m_leaving.presence);
    m_leavingMotion->setEndValue(0.0);
    m_leavingMotion->start();
    update();
}

void InWindowSheetHost::hideWhenStill()
{
    if (!m_sheet && !isFading() && !isMoving())
        hide();
}

QPixmap InWindowSheetHost::cardImage() const
{
    QGraphicsEffect* unseen = m_frame->graphicsEffect();
    if (unseen)
        unseen->setEnabled(false);
    const QPixmap content = m_frame->grab();
    if (unseen)
        unseen->setEnabled(true);
    const qreal ratio = devicePixelRatioF();
    const QRect card(QPoint(kShadowRoom, kShadowRoom), m_frame->size());
    QPixmap image((m_frame->size() + QSize(2 * kShadowRoom, 2 * kShadowRoom)) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, QRectF(card));
    painter.drawPixmap(card.topLeft(), content);
    return image;
}

void InWindowSheetHost::animateTo(qreal dim)
{
    m_fade->stop();
    m_fade->setStartValue(m_dim);
    m_fade->setEndValue(dim);
    m_fade->start();
}

void InWindowSheetHost::watchWindow()
{
    QWindow* handle = window()->windowHandle();
    if (handle == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = handle;
    if (handle)
        handle->installEventFilter(this);
}

void InWindowSheetHost::stayOnTop()
{
    // A scrolling area raises its scroll bars each time it lays them out:
    // the layer goes back over them.
    for (QObject* child : parentWidget()->children())
        if (child != this && child->isWidgetType())
            child->installEventFilter(this);
    raise();
}

bool InWindowSheetHost::pressesDimming(const QEvent& event) const
{
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick)
        return false;
    // An open popup takes the press that closes it.
    if (!isVisible() || QApplication::activePopupWidget())
        return false;
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const QWidget* target = window()->childAt(mouse.position().toPoint());
    return target == this || (parentWidget()->isAncestorOf(target) && !isAncestorOf(target));
}

void InWindowSheetHost::keepKeyboardIn(QWidget* old, QWidget* now)
{
    if (!m_sheet || !now || now == this)
        return;
    if (m_sheet->isAncestorOf(now) || now == m_sheet) {
        // A press that no control of the card takes stops here: Qt leaves the
        // keyboard where it is once it meets a widget standing for the one
        // that has it, before the screen behind.
        setFocusProxy(now);
        return;
    }
    if (!isVisible() || isAncestorOf(now))
        return;
    QWidget* behind = parentWidget();
    if (now != behind && !behind->isAncestorOf(now))
        return;
    // Something behind the dimming took the keyboard (Tab from beside the
    // screen, a redraw behind): the sheet takes it back, where it had it.
    if (old && m_sheet->isAncestorOf(old) && old->isVisible() && old->isEnabled())
        old->setFocus(Qt::OtherFocusReason);
    else
        sheetkeys::focusOpeningControl(*m_sheet);
}

bool InWindowSheetHost::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the dimming goes nowhere: not even the keyboard moves, as Qt
    // would move it to the screen behind before any widget sees the press.
    if (watched == m_window && pressesDimming(*event))
        return true;
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (event->type() == QEvent::ZOrderChange && watched != this && watched->parent() == parentWidget() && isVisible())
        raise();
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
    // The body scrolls first, so that the title and the actions stay in view.
    SheetBody::fit(*m_sheet, height() - 2 * kMargin);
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
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (hasLeavingCard())
        paintMoving(painter, m_leaving.image, m_leaving.card, m_leaving.presence);
    if (!m_sheet)
        return;
    if (!m_enteringImage.isNull())
        paintMoving(painter, m_enteringImage, m_frame->geometry(), m_presence);
    else
        paintCard(painter, QRectF(m_frame->geometry()));
}

void InWindowSheetHost::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // the dimmed screen is not reachable
}

void InWindowSheetHost::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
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
