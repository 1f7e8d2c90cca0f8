#include "Views/Shell/ToastOverlay.hpp"

#include "Services/ToastService.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

namespace {

// Room around the cards for their shadows (black 6 %, radius 16, 8 down).
constexpr int kShadowSide = 16;
constexpr int kShadowBottom = 24;
constexpr int kSymbolSize = 16;

} // namespace

QString ToastRow::symbolFor(ToastType type)
{
    switch (type) {
    case ToastType::info: return QStringLiteral("info.circle.fill");
    case ToastType::success: return QStringLiteral("checkmark.circle.fill");
    case ToastType::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case ToastType::error: return QStringLiteral("xmark.octagon.fill");
    }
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
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);

    auto* symbol = new QLabel(content);
    symbol->setPixmap(symbolPixmap(symbolFor(type), colourFor(type), kSymbolSize, devicePixelRatioF()));
    symbol->setFixedSize(kSymbolSize, kSymbolSize);
    symbol->setObjectName(QStringLiteral("toastSymbol"));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_message = theme::makeLabel(message, theme::font(theme::TextStyle::Body), theme::black(0.85), content);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("toastMessage"));
    row->addWidget(m_message, 1, Qt::AlignVCenter);

    m_close = new QToolButton(content);
    m_close->setAutoRaise(true);
    m_close->setIcon(icon(QStringLiteral("xmark"), theme::black(0.4), 12));
    m_close->setIconSize(QSize(12, 12));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    m_close->setAccessibleName(QStringLiteral("Fermer"));
    row->addWidget(m_close, 0, Qt::AlignVCenter);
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
    m_shrink.setInterval(kAnimationMs + 20);
    connect(&m_shrink, &QTimer::timeout, this, [this] { place(false); });
    if (host)
        host->installEventFilter(this);
    connect(&m_toasts, &ToastService::changed, this, &ToastOverlay::sync);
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

int ToastOverlay::cardWidth() const
{
    const int available = m_host ? m_host->width() - 2 * kShadowSide : kMaxCardWidth;
    return std::max(1, std::min(kMaxCardWidth, available));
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
        ToastRow* row = existing.take(item.id);
        if (!row) {
            row = new ToastRow(item.id, item.message, item.type, this);
            connect(row, &ToastRow::closeRequested, this, [this](const QUuid& id) { m_toasts.remove(id); });
            row->setProperty("placed", false);
        }
        ordered.emplace_back(row);
    }
    for (ToastRow* gone : std::as_const(existing))
        gone->deleteLater();
    m_rows = std::move(ordered);
    place(true);
}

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
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        const QPoint target(kShadowSide, y);
        const bool placed = row->property("placed").toBool();
        row->resize(width, height);
        if (animate && placed && row->pos() != target) {
            moving = true;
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
        previousBottom = std::max(previousBottom, row->geometry().bottom() + 1);
        y += height + kSpacing;
    }
    const int contentHeight = std::max(y - kSpacing, previousBottom);
    const int left = (m_host->width() - width) / 2 - kShadowSide;
    setGeometry(left, topFor(left, width + 2 * kShadowSide), width + 2 * kShadowSide, contentHeight + kShadowBottom);
    show();
    raise();
    // Once the cards have slid into place the overlay shrinks to them again.
    if (moving)
        m_shrink.start();
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place(false);
    return QWidget::eventFilter(watched, event);
}

} // namespace vermix
