/*
 * Draws a rounded field row whose border and shadow follow one focus progress value, and builds
 * the plain line edit that goes inside it. Focus changes enter through setFocused(), called from
 * outside or by the event filter on a followed editor, which animates the progress or jumps to its
 * end. Both ways pass through setFocusProgress(), which updates the shadow and schedules a
 * repaint, so the two stay in step.
 */
#include "Views/DesignSystem/Fields.hpp"

#include "Views/DesignSystem/DrawingSupport.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace vermix {

using drawing::easeOut;
using drawing::mix;

// =============================================================================================
// Text-field frame
// =============================================================================================

void GlassFieldStyle::paint(QPainter& painter, const QRectF& rect, qreal focus)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::white(0.6));
    painter.drawPath(continuousRoundedRect(rect, kCornerRadius));
    // A pen straddles its path, so the path is inset by half the pen's width to keep the stroke
    // inside rect. At focus 1 the width is 1.5, the inset 0.75 and the radius 11.25, so the
    // stroke's outer edge matches the fill's radius of 12.
    const qreal width = 1.0 + 0.5 * focus;
    const QColor border = mix(theme::black(0.08), theme::accent(), focus);
    const qreal half = width / 2.0;
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(half, half, -half, -half), kCornerRadius - half));
    painter.restore();
}

GlassShadowLook GlassFieldStyle::shadowLook(qreal focus)
{
    // The clamp bounds the strength to 0..0.15: a focus of 0.5 gives 0.075, and one above 1 still
    // gives 0.15.
    return GlassShadowLook{theme::accent(0.15 * std::clamp(focus, 0.0, 1.0)), 6.0, QPointF(0.0, 2.0)};
}

GlassField::GlassField(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(int(GlassFieldStyle::kPaddingHorizontal), int(GlassFieldStyle::kPaddingVertical),
        int(GlassFieldStyle::kPaddingHorizontal), int(GlassFieldStyle::kPaddingVertical));
    m_layout->setSpacing(10);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_focusAnimation = new QVariantAnimation(this);
    m_focusAnimation->setDuration(GlassFieldStyle::kFocusDurationMs);
    m_focusAnimation->setEasingCurve(easeOut());
    connect(m_focusAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setFocusProgress(value.toReal()); });

    // setFocusProgress() uses this pointer unchecked, so it must be set before the first focus
    // change.
    m_shadow = new GlassShadow(this, GlassFieldStyle::kCornerRadius, GlassFieldStyle::shadowLook(0.0));
}

void GlassField::addWidget(QWidget* widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
}

QLineEdit* GlassField::addLineEdit(const QString& placeholder)
{
    QLineEdit* edit = makePlainLineEdit(placeholder, this);
    m_layout->addWidget(edit, 1);
    // A click anywhere on the row types into its field.
    if (!focusProxy()) {
        // A later edit leaves an existing proxy in place. The proxy only routes focus; the border
        // lights up through followFocusOf() or setFocused().
        setFocusProxy(edit);
        setFocusPolicy(Qt::ClickFocus);
    }
    return edit;
}

void GlassField::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_focusAnimation->stop();
    if (isVisible()) {
        // Starting from the current progress avoids a jump on reversal: focus lost at 0.4 fades
        // from 0.4 to 0.
        m_focusAnimation->setStartValue(m_focusProgress);
        m_focusAnimation->setEndValue(focused ? 1.0 : 0.0);
        m_focusAnimation->start();
    } else {
        setFocusProgress(focused ? 1.0 : 0.0);
    }
    emit focusedChanged(focused);
}

void GlassField::setFocusProgress(qreal progress)
{
    m_focusProgress = progress;
    m_shadow->setLook(GlassFieldStyle::shadowLook(progress));
    update();
}

void GlassField::followFocusOf(QWidget* editor)
{
    // Without this, the former editor's events would keep arriving here. Passing null stops the
    // following and leaves the focus state as it is.
    if (m_followed)
        m_followed->removeEventFilter(this);
    m_followed = editor;
    if (editor) {
        editor->installEventFilter(this);
        // An editor that already has the keyboard sends no new FocusIn, so its present state is
        // read once here.
        setFocused(editor->hasFocus());
    }
}

bool GlassField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_followed) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
    }
    // Focus events are only observed; the editor still receives them.
    return QWidget::eventFilter(watched, event);
}


void GlassField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_paintCache.paint(*this, painter, m_focusProgress,
        [this](QPainter& p) { GlassFieldStyle::paint(p, QRectF(rect()), m_focusProgress); });
}

QLineEdit* makePlainLineEdit(const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(theme::font(theme::TextStyle::Body));
    QPalette p = edit->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, Qt::transparent);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::PlaceholderText, theme::black(0.3));
    }
    p.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Disabled, QPalette::Text, theme::black(0.35));
    edit->setPalette(p);
    return edit;
}

GlassField* glassFieldStyle(QWidget* field, bool isFocused, QWidget* parent)
{
    auto* frame = new GlassField(parent);
    if (field)
        frame->addWidget(field, 1);
    // The new frame is not visible yet, so this sets the look at once, without animation. It does
    // not follow the field afterwards.
    frame->setFocused(isFocused);
    return frame;
}


} // namespace vermix
