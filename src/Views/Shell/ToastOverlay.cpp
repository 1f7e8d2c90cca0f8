/*
 * Turns the toast service's list into a column of cards and keeps it in place over the host. Each
 * change of the list runs sync, which matches cards to toasts by id, and then place, which
 * measures every card, sets or slides it to its spot and sizes the overlay around the column.
 * Measuring goes down to ToastText, whose linesFor wraps the message for both the height and the
 * painting, so the two agree. A resize or show of the host runs place again without sliding.
 */
#include "Views/Shell/ToastOverlay.hpp"

#include "Services/ToastService.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

namespace {

// Room around the cards for their shadows (black 6 %, radius 16, 8 down).
constexpr int kShadowSide = 16;
// The shadow's radius plus its drop: 16 + 8.
constexpr int kShadowBottom = 24;
constexpr int kSymbolSize = 16;
// Between a card's edge and its content.
constexpr int kCardPadding = 12;

} // namespace

ToastText::ToastText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(theme::font(theme::TextStyle::Body));
    // Assistive tools get the whole message, even when the drawn lines are cut.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// At least one line is kept, so linesFor has a last line to put the cut text on.
void ToastText::setMaximumLines(int lines)
{
    lines = std::max(1, lines);
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    updateGeometry();
    update();
}

// Wraps the text one line at a time and keeps the result until the width or line limit changes.
// With a limit of 2 and text that needs three lines, the first is taken as wrapped; at the second,
// 1 + 1 equals the limit, so everything from there on becomes one elided line.
QStringList ToastText::linesFor(int width) const
{
    if (width == m_laidOutWidth && m_maxLines == m_laidOutMaxLines)
        return m_lines;
    m_laidOutWidth = width;
    m_laidOutMaxLines = m_maxLines;
    m_lines.clear();

    QString text = m_text;
    // QTextLayout breaks at a line separator, not at '\n'. One character replaces one, so
    // positions in the layout still match `text`.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics metrics(font());
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's length is read, as it decides where the line
        // ends.
        line.setLineWidth(std::max(1, width));
        if (m_lines.size() + 1 == m_maxLines) {
            // The last line allowed takes the rest, cut where it no longer fits.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            // Text that fits comes back unchanged, so a message filling exactly the allowed lines
            // gets no "…".
            m_lines << metrics.elidedText(rest.trimmed(), Qt::ElideRight, std::max(1, width));
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        m_lines << piece;
    }
    layout.endLayout();
    return m_lines;
}

// Uses the same line spacing as paintEvent: three lines spaced 17 apart give 51. An empty result
// still counts as one line.
int ToastText::heightForWidth(int width) const
{
    const auto lines = std::max<qsizetype>(1, linesFor(width).size());
    return int(lines) * QFontMetrics(font()).lineSpacing();
}

QSize ToastText::sizeHint() const
{
    const int width = QFontMetrics(font()).averageCharWidth() * 40;
    return {width, heightForWidth(width)};
}

// With no minimum width the message can narrow with its card; the symbol and close button keep
// their room.
QSize ToastText::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).lineSpacing()};
}

void ToastText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(theme::black(0.85));
    const QFontMetrics metrics(font());
    // drawText takes the baseline, not the top, so the first line starts one ascent down.
    int baseline = metrics.ascent();
    for (const QString& line : linesFor(width())) {
        painter.drawText(QPoint(0, baseline), line);
        baseline += metrics.lineSpacing();
    }
}

void ToastText::changeEvent(QEvent* event)
{
    // The cached lines were measured with the old font; -1 matches no real width, so the next call
    // wraps again.
    if (event->type() == QEvent::FontChange)
        m_laidOutWidth = -1;
    QWidget::changeEvent(event);
}

QString ToastRow::symbolFor(ToastType type)
{
    switch (type) {
    case ToastType::info: return QStringLiteral("info.circle.fill");
    case ToastType::success: return QStringLiteral("checkmark.circle.fill");
    case ToastType::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case ToastType::error: return QStringLiteral("xmark.octagon.fill");
    }
    // Reached only by a value outside the enumerators, which is then shown as info; colourFor
    // falls back the same way.
    return QStringLiteral("info.circle.fill");
}

QColor ToastRow::colourFor(ToastType type)
{
    switch (type) {
    case ToastType::info: return theme::named(theme::NamedColor::Blue);
    case ToastType::success: return theme::named(theme::NamedColor::Green);
    case ToastType::warning: return theme::named(theme::NamedColor::Orange);
    case ToastType::error: return theme::named(theme::NamedColor::Red);
    }
    return theme::named(theme::NamedColor::Blue);
}

ToastRow::ToastRow(const QUuid& id, const QString& message, ToastType type, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(GlassPanelModifier {12, 0}, this);
    outer->addWidget(panel);

    auto* content = new QWidget(panel);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(8);

    auto* symbol = new QLabel(content);
    symbol->setPixmap(symbolPixmap(symbolFor(type), colourFor(type), kSymbolSize, devicePixelRatioF()));
    symbol->setFixedSize(kSymbolSize, kSymbolSize);
    symbol->setObjectName(QStringLiteral("toastSymbol"));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_message = new ToastText(message, content);
    m_message->setObjectName(QStringLiteral("toastMessage"));
    // The only stretching item, so the message takes the width left by the symbol and the button.
    row->addWidget(m_message, 1, Qt::AlignVCenter);

    m_close = new QToolButton(content);
    m_close->setAutoRaise(true);
    m_close->setIcon(icon(QStringLiteral("xmark"), theme::black(0.4), 12));
    m_close->setIconSize(QSize(12, 12));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    m_close->setAccessibleName(QStringLiteral("Fermer"));
    doubleclicks::changesItsSpot(*m_close, m_id.toString()); // the cards below slide up into its place
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // The card only reports the click. It goes away when the service's list changes and sync no
    // longer finds its toast.
    connect(m_close, &QToolButton::clicked, this, [this] { emit closeRequested(m_id); });

    panel->setContent(content);
}

void ToastRow::paintEvent(QPaintEvent*)
{
    // A nearly opaque card under the glass: the screen below never shows through the text.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12), theme::white(0.94));
}

QString ToastRow::message() const
{
    return m_message->text();
}

ToastOverlay::ToastOverlay(ToastService& toasts, QWidget* host)
    : QWidget(host)
    , m_toasts(toasts)
    , m_host(host)
{
    setObjectName(QStringLiteral("ToastOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    m_shrink.setSingleShot(true);
    // A little longer than the slides, 350 + 20 = 370 ms, so they have finished when place(false)
    // shrinks the overlay.
    m_shrink.setInterval(kAnimationMs + 20);
    connect(&m_shrink, &QTimer::timeout, this, [this] { place(false); });
    if (host)
        host->installEventFilter(this);
    connect(&m_toasts, &ToastService::changed, this, &ToastOverlay::sync);
    // Toasts already in the list when the overlay is made are shown at once.
    sync();
}

std::vector<ToastRow*> ToastOverlay::rows() const
{
    std::vector<ToastRow*> result;
    for (const auto& row : m_rows) {
        if (row)
            result.push_back(row.data());
    }
    return result;
}

// Stays true until the shrink timer fires, shortly after the last slide ends.
bool ToastOverlay::isMoving() const
{
    if (m_shrink.isActive())
        return true;
    for (const auto& row : m_rows)
        if (row)
            for (const auto* slide : row->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly))
                if (slide->state() == QAbstractAnimation::Running)
                    return true;
    return false;
}

// `left` and `width` are in the host's coordinates, so each title is mapped there first. The
// lowest overlapping title wins: one with its top at 20 and 34 high has bottom() 53, giving 53 + 1
// + 8 = 62 instead of 24. Hidden and empty titles don't count.
int ToastOverlay::topFor(int left, int width) const
{
    // Below the shown screen's title block where the column would cover it.
    int top = kTopPadding;
    for (const QLabel* label : m_host->findChildren<QLabel*>(QString::fromLatin1(kScreenTitleName))) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect box(label->mapTo(m_host, QPoint(0, 0)), label->size());
        if (box.right() >= left && box.left() < left + width)
            top = std::max(top, box.bottom() + 1 + kSpacing);
    }
    return top;
}

// A host 1000 wide gives the full 420; one 300 wide gives 300 - 32 = 268.
int ToastOverlay::cardWidth() const
{
    const int available = m_host ? m_host->width() - 2 * kShadowSide : kMaxCardWidth;
    return std::max(1, std::min(kMaxCardWidth, available));
}

int ToastOverlay::fitCard(ToastRow& row, int width) const
{
    // As many lines as the host's height leaves room for, six at most.
    ToastText& text = *row.messageText();
    const int room = m_host->height() - kTopPadding - kShadowBottom - 2 * kCardPadding;
    // A host 120 high leaves 120 - 24 - 24 - 24 = 48, which is two lines at a spacing of 17. The
    // clamp keeps one line even when the room is negative.
    const int lines = std::clamp(room / QFontMetrics(text.font()).lineSpacing(), 1, ToastText::kMaxLines);
    if (text.maximumLines() != lines) {
        text.setMaximumLines(lines);
        // The card's layouts keep the heights they measured: tell each one.
        for (QWidget* inside = text.parentWidget(); inside && inside != &row; inside = inside->parentWidget())
            inside->updateGeometry();
    }
    // Measured last, because the height depends on the line limit just set.
    return row.hasHeightForWidth() ? row.heightForWidth(width) : row.sizeHint().height();
}

void ToastOverlay::sync()
{
    // Keep the cards already shown (they slide to their new place), drop the
    // closed ones and make cards for the new toasts, in list order.
    QHash<QUuid, ToastRow*> existing;
    for (const auto& row : m_rows) {
        if (row)
            existing.insert(row->toastId(), row.data());
    }
    std::vector<QPointer<ToastRow>> ordered;
    ordered.reserve(m_toasts.toasts().size());
    for (const ToastItem& item : m_toasts.toasts()) {
        // take also removes the card from the map, so what remains after the loop are the cards
        // whose toasts are gone.
        ToastRow* row = existing.take(item.id);
        if (!row) {
            row = new ToastRow(item.id, item.message, item.type, this);
            connect(row, &ToastRow::closeRequested, this, [this](const QUuid& id) { m_toasts.remove(id); });
            // Makes place put a new card straight at its spot instead of sliding it in from the
            // corner.
            row->setProperty("placed", false);
        }
        ordered.emplace_back(row);
    }
    for (ToastRow* gone : std::as_const(existing))
        gone->deleteLater();
    m_rows = std::move(ordered);
    place(true);
}

// Stacks the cards from the top, each at the running `y`. Only cards that were placed before and
// now have another target slide; the rest move directly.
void ToastOverlay::place(bool animate)
{
    if (m_rows.empty() || !m_host) {
        hide();
        return;
    }
    const int width = cardWidth();
    int y = 0;
    int previousBottom = 0;
    bool moving = false;
    for (const auto& row : m_rows) {
        const int height = fitCard(*row, width);
        const QPoint target(kShadowSide, y);
        const bool placed = row->property("placed").toBool();
        row->resize(width, height);
        if (animate && placed && row->pos() != target) {
            moving = true;
            // Without a start value the slide begins at the card's current position, so one
            // interrupted midway carries on from there. As a child of the row it goes away with
            // the card.
            auto* slide = new QPropertyAnimation(row, "pos", row);
            slide->setDuration(kAnimationMs);
            slide->setEasingCurve(QEasingCurve::InOutCubic);
            slide->setEndValue(target);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            row->move(target);
        }
        row->setProperty("placed", true);
        row->show();
        // A sliding card is still at its old position here, and the overlay must reach that far or
        // it would be clipped. If the first of three cards 40 high closes, the others need 88 but
        // the last still ends at 136, so 136 is used until the timer fires.
        previousBottom = std::max(previousBottom, row->geometry().bottom() + 1);
        y += height + kSpacing;
    }
    const int contentHeight = std::max(y - kSpacing, previousBottom);
    // The overlay starts 16 left of the cards to hold their shadow: in a host 1000 wide it sits at
    // 274 and the cards at 290, which centres them.
    const int left = (m_host->width() - width) / 2 - kShadowSide;
    setGeometry(left, topFor(left, width + 2 * kShadowSide), width + 2 * kShadowSide, contentHeight + kShadowBottom);
    show();
    raise();
    // Once the cards have slid into place the overlay shrinks to them again.
    if (moving)
        m_shrink.start();
}

// Placing again on Show matters because topFor skips titles that are not visible, as they are
// while the host is hidden.
bool ToastOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place(false);
    // A screen or layer added to the host later would cover the cards.
    if (watched == m_host && event->type() == QEvent::ChildAdded && isVisible())
        QTimer::singleShot(0, this, [this] { raise(); });
    // The host's events are only observed here, so it still receives them.
    return QWidget::eventFilter(watched, event);
}

} // namespace vermix
