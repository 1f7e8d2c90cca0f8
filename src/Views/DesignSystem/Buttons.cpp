/*
 * Draws the primary action button by hand and builds the borderless text and symbol buttons from
 * stock Qt widgets. On the primary button, event() notices a change of the pressed state and
 * starts an animation; each tick stores m_pressProgress, which sets both the shadow and the scale
 * used by paintEvent(). A timer advances the activity indicator only while that is asked for and
 * the button is visible. The borderless buttons get their look from style sheets that share one
 * focus rule.
 */
#include "Views/DesignSystem/Buttons.hpp"

#include "Views/DesignSystem/ActivityIndicator.hpp"
#include "Views/DesignSystem/DrawingSupport.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vermix {

using drawing::easeOut;

// =============================================================================================
// Primary button
// =============================================================================================

void GlassPrimaryButtonStyle::paintBackground(QPainter& painter, const QRectF& rect, bool enabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    if (enabled) {
        fill.setColorAt(0.0, theme::accent());
        fill.setColorAt(1.0, theme::accent(0.85));
    } else {
        fill.setColorAt(0.0, theme::black(0.15));
        fill.setColorAt(1.0, theme::black(0.15));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuousRoundedRect(rect, kCornerRadius));
    painter.setPen(QPen(theme::white(0.35), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The 1-wide pen is centred on its path, so half a point of inset keeps the rim inside `rect`.
    // The radius shrinks by the same half, 12 to 11.5, to stay concentric with the fill.
    painter.drawPath(continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5));
    painter.restore();
}

GlassShadowLook GlassPrimaryButtonStyle::shadowLook(bool pressed, bool enabled)
{
    // Disabled, only the colour goes transparent; the other values still follow the press.
    return GlassShadowLook{enabled ? theme::accent(0.35) : QColor(Qt::transparent), pressed ? 4.0 : 10.0,
        QPointF(0.0, pressed ? 2.0 : 5.0)};
}

GlassPrimaryButton::GlassPrimaryButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setFont(theme::font(theme::TextStyle::Body, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_pressAnimation = new QVariantAnimation(this);
    m_pressAnimation->setDuration(GlassPrimaryButtonStyle::kPressDurationMs);
    m_pressAnimation->setEasingCurve(easeOut());
    // Each tick moves shadow and face together, since both derive from m_pressProgress.
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pressProgress = value.toReal();
        applyShadow();
        update();
    });

    m_spinnerTimer.setInterval(ActivityIndicator::kStepMs);
    connect(&m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_spinnerStep = (m_spinnerStep + 1) % ActivityIndicator::kSteps;
        update();
    });

    // applyShadow() uses m_shadow without a null check, so the shadow must exist before the first
    // call.
    m_shadow = new GlassShadow(this, GlassPrimaryButtonStyle::kCornerRadius);
    applyShadow();
}

GlassPrimaryButton::~GlassPrimaryButton() = default;

void GlassPrimaryButton::setProgressVisible(bool visible)
{
    if (visible == m_progressVisible)
        return;
    m_progressVisible = visible;
    syncSpinner();
    // labelSize() counts the indicator, so the size hint has just changed and the layout has to
    // ask for it again.
    updateGeometry();
    update();
}

void GlassPrimaryButton::applyShadow()
{
    // Halfway through a press this is 1 − 0.02 × 0.5 = 0.99. paintEvent() uses the same formula;
    // the two must agree or the shadow no longer fits the shrunken face.
    const qreal scale = 1.0 - (1.0 - GlassPrimaryButtonStyle::kPressedScale) * m_pressProgress;
    const bool enabled = isEnabled();
    m_shadow->setLooks(GlassPrimaryButtonStyle::shadowLook(false, enabled), GlassPrimaryButtonStyle::shadowLook(true, enabled),
                       m_pressProgress);
    m_shadow->setScale(scale);
}

void GlassPrimaryButton::animatePress(bool pressed)
{
    // Starts from the current progress, not from 0 or 1, so a release in the middle of a press
    // turns back without a jump. The remaining way, however short, takes the full duration.
    m_pressAnimation->stop();
    m_pressAnimation->setStartValue(m_pressProgress);
    m_pressAnimation->setEndValue(pressed ? 1.0 : 0.0);
    m_pressAnimation->start();
}

void GlassPrimaryButton::syncSpinner()
{
    // Called whenever either condition may have changed: setProgressVisible(), showEvent() and
    // hideEvent(). The step is kept while stopped, so the indicator resumes where it was.
    if (m_progressVisible && isVisible())
        m_spinnerTimer.start();
    else
        m_spinnerTimer.stop();
}

bool GlassPrimaryButton::event(QEvent* event)
{
    // The base class updates isDown() while handling the event, so the comparison comes after it.
    // Checking after every event covers mouse, keyboard and dragging off the button alike, and
    // m_down makes the animation start only on a change.
    const bool handled = QPushButton::event(event);
    if (isDown() != m_down) {
        m_down = isDown();
        animatePress(m_down);
    }
    return handled;
}

void GlassPrimaryButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Disabled by itself or by a container: grey and without its accent shadow.
    if (event->type() == QEvent::EnabledChange)
        applyShadow();
}

void GlassPrimaryButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    syncSpinner();
}

void GlassPrimaryButton::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    syncSpinner();
}

void GlassPrimaryButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The ring is for keyboard users: focus gained by a click or by the window becoming active
    // leaves it off.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    update();
}

void GlassPrimaryButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

QSize GlassPrimaryButton::labelSize() const
{
    // The height starts at one line of text, so a button showing only a small indicator is as tall
    // as one with a label.
    const QFontMetrics fm(font());
    int width = 0;
    int height = fm.height();
    const auto append = [&](int w, int h) {
        // The gap of 8 goes only between two parts that have width: a 16-wide indicator and a
        // 50-wide text make 74, either alone has no gap.
        width += (width > 0 && w > 0) ? 8 : 0;
        width += w;
        height = std::max(height, h);
    };
    if (m_progressVisible) {
        const int side = ActivityIndicator::sideFor(ActivityIndicator::Size::Small);
        append(side, side);
    }
    if (!icon().isNull())
        append(iconSize().width(), iconSize().height());
    if (!text().isEmpty())
        append(fm.size(Qt::TextShowMnemonic, text()).width(), fm.height());
    return {width, height};
}

QSize GlassPrimaryButton::sizeHint() const
{
    const QSize label = labelSize();
    // A label 50 by 17 gives 90 by 45: 20 on the left and right, 14 above and below.
    return {label.width() + int(2 * GlassPrimaryButtonStyle::kPaddingHorizontal),
        label.height() + int(2 * GlassPrimaryButtonStyle::kPaddingVertical)};
}

QSize GlassPrimaryButton::minimumSizeHint() const
{
    return sizeHint();
}

void GlassPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const qreal scale = 1.0 - (1.0 - GlassPrimaryButtonStyle::kPressedScale) * m_pressProgress;
    // Scales about the centre, not the top-left corner: fully pressed, a button 200 wide is drawn
    // 196 wide with 2 free on each side.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    GlassPrimaryButtonStyle::paintBackground(painter, bounds, isEnabled());
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(theme::white(0.85), 2.0));
        painter.setBrush(Qt::NoBrush);
        // A 2-wide pen at an inset of 2.5 covers 1.5 to 3.5 from the edge, clear of the rim that
        // takes up the first point.
        painter.drawPath(continuousRoundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), GlassPrimaryButtonStyle::kCornerRadius - 2.5));
    }

    // Label, centred: activity indicator, icon, text; the text is elided when room runs out.
    const QFontMetrics fm(font());
    const QRectF content = bounds.adjusted(GlassPrimaryButtonStyle::kPaddingHorizontal, 0, -GlassPrimaryButtonStyle::kPaddingHorizontal, 0);
    const int spinnerSide = ActivityIndicator::sideFor(ActivityIndicator::Size::Small);
    const QSize iconBox = icon().isNull() ? QSize() : iconSize();
    // Width taken before the text, with a gap counted only when something follows. It must match
    // the gaps in labelSize(), or a button at its size hint would elide its text or sit off
    // centre.
    qreal prefix = 0;
    if (m_progressVisible)
        prefix += spinnerSide + (iconBox.isValid() || !text().isEmpty() ? 8 : 0);
    if (iconBox.isValid())
        prefix += iconBox.width() + (!text().isEmpty() ? 8 : 0);
    const int textRoom = std::max(0, int(content.width() - prefix));
    // The mnemonic flag keeps a "&" marker out of the measured width, here and in the line below.
    const QString shown = text().isEmpty() ? QString() : fm.elidedText(text(), Qt::ElideRight, textRoom, Qt::TextShowMnemonic);
    const qreal textWidth = shown.isEmpty() ? 0 : fm.size(Qt::TextShowMnemonic, shown).width();
    // With 160 of content, a prefix of 24 and a text of 60, the label starts 38 in. When nothing
    // is left over, it starts at the left padding.
    qreal x = content.left() + std::max(0.0, (content.width() - prefix - textWidth) / 2.0);
    const qreal midY = bounds.center().y();
    const QColor ink = Qt::white;
    if (m_progressVisible) {
        ActivityIndicator::paintSpokes(painter, QRectF(x, midY - spinnerSide / 2.0, spinnerSide, spinnerSide), m_spinnerStep, ink);
        // The gap is added even when nothing follows; x is then not used again, and the centring
        // above relied on `prefix`.
        x += spinnerSide + 8;
    }
    if (iconBox.isValid()) {
        icon().paint(&painter, QRect(int(std::lround(x)), int(std::lround(midY - iconBox.height() / 2.0)), iconBox.width(), iconBox.height()));
        x += iconBox.width() + 8;
    }
    if (!shown.isEmpty()) {
        painter.setPen(ink);
        painter.setFont(font());
        // One extra point of width, as textWidth comes from whole-number metrics while glyph
        // advances can be fractional.
        painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic, shown);
    }
}


namespace {

// The keyboard focus shows as an accent ring on the borderless buttons.
QString focusRing(const QString& type)
{
    // Recolours only the border. Both sheets that use this rule already reserve 2px of transparent
    // border, so gaining focus moves nothing. The leading space separates it from the rule it is
    // appended to.
    const QColor ring = theme::accent(0.6);
    return QStringLiteral(" %1:focus { border-color: rgba(%2, %3, %4, %5); }")
        .arg(type)
        .arg(ring.red())
        .arg(ring.green())
        .arg(ring.blue())
        .arg(ring.alpha());
}

} // namespace

QPushButton* plainButton(const QString& text, const QFont& f, const QColor& colour, const QString& symbol, QWidget* parent)
{
    // "&" would read as a mnemonic: shown as typed.
    auto* button = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    button->setFlat(true);
    button->setFont(f);
    button->setCursor(Qt::PointingHandCursor);
    // Takes the text as given, without the doubled "&" of the label, so that a screen reader gets
    // the plain wording.
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 6px; padding: 0 2px; "
                                         "background: transparent; }")
                          + focusRing(QStringLiteral("QPushButton")));
    theme::setTextColor(button, colour);
    if (!symbol.isEmpty()) {
        // The symbol is as tall as a line of the button's font, so it scales with the text.
        const int side = QFontMetrics(f).height();
        button->setIcon(icon(symbol, colour, side));
        button->setIconSize(QSize(side, side));
    }
    return button;
}

QToolButton* symbolButton(const QString& symbol, const QColor& colour, int side, const QString& toolTip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon(symbol, colour, side));
    button->setIconSize(QSize(side, side));
    // A symbol of 16 gives a 28 by 28 button; the sheet's 2px border lies within the extra 12.
    button->setFixedSize(side + 12, side + 12);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(plainToolTip(toolTip)); // may quote a record's name
    button->setAccessibleName(toolTip);
    // A tool button takes focus by Tab alone by default; this adds clicks. The ring's :focus rule
    // does not ask for the reason, so here a click shows it too, unlike on the primary button.
    button->setFocusPolicy(Qt::StrongFocus);
    setBorderlessSymbolLook(button);
    return button;
}

void setBorderlessSymbolLook(QToolButton* button, bool withFocusRing)
{
    // Replaces any style sheet the button had. Without the ring the transparent border stays, so
    // both variants measure the same.
    button->setAutoRaise(true);
    // A style sheet, not a transparent button colour: Fusion draws the raised panel of a
    // button under the pointer in that colour made opaque, a black square.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid transparent; border-radius: 6px; background: transparent; }")
                          + (withFocusRing ? focusRing(QStringLiteral("QToolButton")) : QString()));
}

} // namespace vermix
