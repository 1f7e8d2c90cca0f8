/*
 * Builds and paints the small controls of the tax-returns screens. Two factory functions return
 * stock Qt buttons already styled, without a parent, for the caller to place in a layout. The
 * widget classes paint themselves, so their size hints and paint code use the same paddings and
 * must change together.
 */
#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"

#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QPainter>

namespace vermix::taxui {

QPushButton* plainButton(const QString& text, const QColor& colour, const QString& symbol)
{
    auto* button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(theme::font(TextStyle::Caption, QFont::Bold));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 4px; background: transparent; }"));
    theme::setTextColor(button, colour);
    if (!symbol.isEmpty()) {
        button->setIcon(icon(symbol, colour, 12));
        button->setIconSize(QSize(12, 12));
    }
    return button;
}

// The fixed policy holds the pill to sizeHint(), so the capsule hugs its text; the font set here
// is the one both measuring and painting use.
Pill::Pill(QWidget* parent)
    : QWidget(parent)
{
    setFont(theme::font(TextStyle::Caption, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::set(const QString& text, const QString& symbol, const QColor& colour, const QColor& fill)
{
    m_text = text;
    m_symbol = symbol;
    m_colour = colour;
    m_fill = fill;
    setAccessibleName(text);
    // A new text or symbol changes the size hint, so the layout must be told as well as the
    // painter.
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const
{
    const QFontMetrics m(font());
    // The symbol is a square as high as the font plus a gap of 4. With a height of 14 and a text
    // 50 wide, the pill is 10 + 18 + 50 + 10 = 88 wide and 24 high.
    const int iconW = m_symbol.isEmpty() ? 0 : m.height() + 4;
    return {10 + iconW + m.horizontalAdvance(m_text) + 10, m.height() + 10};
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawCapsule(p, QRectF(rect()), m_fill);
    const QFontMetrics m(font());
    int x = 10;
    if (!m_symbol.isEmpty()) {
        const int side = m.height();
        p.drawPixmap(QRect(x, (height() - side) / 2, side, side), symbolPixmap(m_symbol, m_colour, side, devicePixelRatioF()));
        x += side + 4;
    }
    p.setPen(m_colour);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

TintBox::TintBox(const QColor& fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void TintBox::setFill(const QColor& fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void TintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(continuousRoundedRect(QRectF(rect()), m_radius), m_fill);
}

// A primary button is white on the glass background whatever `colour` says; the others are flat
// and use it.
BusyButton::BusyButton(const QString& text, const QColor& colour, const QString& symbol, int busyWidth, bool primary,
                       QWidget* parent)
    : QPushButton(text, parent)
    , m_title(text)
    , m_busyWidth(busyWidth)
    , m_primary(primary)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setFont(theme::font(TextStyle::Caption, QFont::Bold));
    theme::setTextColor(this, primary ? Qt::white : colour);
    if (!symbol.isEmpty()) {
        // The qualifier is needed: a plain icon() would find the button's own member function.
        m_icon = vermix::icon(symbol, primary ? QColor(Qt::white) : colour, 12);
        setIcon(m_icon);
        setIconSize(QSize(12, 12));
    }
    if (!primary) {
        setFlat(true);
        setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 4px; background: transparent; }"));
    }
    m_spinner = new ActivityIndicator(ActivityIndicator::Size::Small, this);
    if (primary)
        m_spinner->setColor(Qt::white);
    m_spinner->hide();
}

// Switches between title and spinner. The accessible name stays the title throughout, though the
// visible text is emptied.
void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        focus::leaveButton(*this);
    setText(busy ? QString() : m_title);
    setIcon(busy ? QIcon() : m_icon);
    // setFixedWidth() sets both the minimum and the maximum width, so both are released when the
    // work ends. A busy width of 10 is raised to 24, one of 90 stays.
    if (busy)
        setFixedWidth(std::max(m_busyWidth, 24));
    else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_spinner->setVisible(busy);
    const QSize s = m_spinner->sizeHint();
    m_spinner->move((width() - s.width()) / 2, (height() - s.height()) / 2);
    updateGeometry();
}

QSize BusyButton::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    // Room for the glass shape: 20 on each side and 8 above and below, so 60 x 24 becomes 100 x
    // 40.
    if (m_primary)
        s += QSize(2 * 20, 2 * 8);
    if (m_busy)
        s.setWidth(m_busyWidth);
    return s;
}

void BusyButton::paintEvent(QPaintEvent* event)
{
    // Centred again here because the layout may have resized the button since setBusy().
    if (m_busy) {
        const QSize s = m_spinner->sizeHint();
        m_spinner->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    }
    if (!m_primary) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    GlassPrimaryButtonStyle::paintBackground(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), isEnabled());
    if (m_busy)
        return;
    p.setPen(Qt::white);
    p.setFont(font());
    const QFontMetrics m(font());
    // 16 is the 12-pixel icon plus a gap of 4. In a width of 120 with a text 64 wide, the icon
    // starts at 20 and the text at 36.
    const int iconW = m_icon.isNull() ? 0 : 16;
    const int textW = m.horizontalAdvance(text());
    int x = (width() - iconW - textW) / 2;
    if (!m_icon.isNull()) {
        p.drawPixmap(QRect(x, (height() - 12) / 2, 12, 12), m_icon.pixmap(12, 12));
        x += iconW;
    }
    p.drawText(QRect(x, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // This path bypasses QPushButton's painting, so the focus ring has to be drawn by hand.
    if (hasFocus()) {
        p.setPen(QPen(theme::white(0.9), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10));
    }
}

QToolButton* disclosureButton(const QString& title, const QFont& font)
{
    auto* button = new QToolButton;
    button->setText(title);
    button->setAccessibleName(title);
    button->setCheckable(true);
    button->setFont(font);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setIcon(icon(QStringLiteral("chevron.right"), theme::black(0.6), 10));
    button->setIconSize(QSize(10, 10));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Following toggled, not clicked, keeps the chevron right when code calls setChecked().
    QObject::connect(button, &QToolButton::toggled, button, [button](bool open) {
        button->setIcon(icon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), theme::black(0.6), 10));
    });
    return button;
}

} // namespace vermix::taxui
