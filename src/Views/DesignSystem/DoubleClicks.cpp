#include "Views/DesignSystem/DoubleClicks.hpp"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace vermix::doubleclicks {

namespace {

constexpr const char* kRuleName = "vermixDoubleClicks";
constexpr const char* kRemovesItsRow = "vermixRemovesItsRow";
constexpr quint64 kOneAimMs = 500;

// Where and when the last click aimed at a control that removes its row. One
// pointer, one aim, whichever window or list it was in.
struct Aim {
    bool set = false;
    QPoint global;
    quint64 timestamp = 0;
};
Aim g_aim;

bool atAim(const QPoint& global)
{
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const QPoint d = global - g_aim.global;
    return std::abs(d.x()) <= distance && std::abs(d.y()) <= distance;
}

// Whether `event` comes at the aim's spot within its time.
bool repeatsAim(const QMouseEvent& event)
{
    const quint64 within
        = std::max<quint64>(kOneAimMs, quint64(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval())));
    return g_aim.set && atAim(event.globalPosition().toPoint()) && event.timestamp() >= g_aim.timestamp
        && event.timestamp() - g_aim.timestamp <= within;
}

bool removesItsRowAt(const QWidget& widget)
{
    for (const QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kRemovesItsRow).toBool())
            return true;
    return false;
}

// The top-level widget that `window` shows.
QWidget* widgetOf(const QWindow& window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == &window)
            return w;
    return nullptr;
}

// The widget Qt hands a press at `mouse` on `window` to: the open popup's,
// the one holding the mouse, or the one under the pointer.
QWidget* receiverOf(const QWindow& window, const QMouseEvent& mouse)
{
    const QPoint global = mouse.globalPosition().toPoint();
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QWidget* child = popup->childAt(popup->mapFromGlobal(global));
        return child ? child : popup;
    }
    if (QWidget* grabber = QWidget::mouseGrabber())
        return grabber;
    QWidget* top = widgetOf(window);
    if (!top)
        return nullptr;
    QWidget* child = top->childAt(mouse.position().toPoint());
    return child ? child : top;
}

class DoubleClickRule : public QObject {
public:
    explicit DoubleClickRule(QApplication& app)
        : QObject(&app)
    {
        setObjectName(QString::fromLatin1(kRuleName));
        app.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (!watched->isWindowType())
                return false;
            m_taken = Qt::NoButton; // a new click starts afresh
            return takeRepeatedAim(*static_cast<QWindow*>(watched), static_cast<QMouseEvent&>(*event));
        case QEvent::MouseMove:
            // Gone from the spot it aimed at: the next click there is a new aim.
            if (g_aim.set && watched->isWindowType()
                && !atAim(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                g_aim.set = false;
            return false;
        case QEvent::MouseButtonDblClick:
            return takeDoubleClick(watched, static_cast<QMouseEvent&>(*event));
        case QEvent::MouseButtonRelease: {
            // The release that ends a double click taken: a list would count it as a click.
            const auto button = static_cast<const QMouseEvent*>(event)->button();
            if (!watched->isWindowType() || !(m_taken & button))
                return false;
            m_taken &= ~Qt::MouseButtons(button);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A press on a control that removes its row, repeating the one aim: it
    // and its release reach nothing.
    bool takeRepeatedAim(const QWindow& window, const QMouseEvent& press)
    {
        if (press.button() != Qt::LeftButton)
            return false;
        const QWidget* receiver = receiverOf(window, press);
        if (!receiver || !removesItsRowAt(*receiver)) {
            // Whatever it meets (a list's painted bin answers on the release),
            // a press kept up at the spot holds the aim.
            if (repeatsAim(press))
                g_aim.timestamp = press.timestamp();
            return false;
        }
        if (aimsAnew(press))
            return false;
        m_taken |= press.button();
        return true;
    }

    bool takeDoubleClick(QObject* watched, const QMouseEvent& mouse)
    {
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            // At the window, before Qt gives the keyboard to what stands under the pointer.
            const QWidget* receiver = receiverOf(*window, mouse);
            if (!receiver || keepsDoubleClick(*receiver))
                return false;
            m_taken |= mouse.button();
            return true;
        }
        // One sent straight to a widget as the window system would (spontaneous).
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && mouse.spontaneous() && !keepsDoubleClick(*widget);
    }

    Qt::MouseButtons m_taken;
};

} // namespace

void install(QApplication& app)
{
    if (!app.findChild<QObject*>(QString::fromLatin1(kRuleName), Qt::FindDirectChildrenOnly))
        new DoubleClickRule(app);
}

void removesItsRow(QWidget& widget)
{
    widget.setProperty(kRemovesItsRow, true);
    // The mark means nothing without the rule: wherever the control is shown, the rule is on.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        install(*app);
}

bool aimsAnew(const QMouseEvent& event)
{
    // The rule sees the pointer leave the spot.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        install(*app);
    const bool repeats = repeatsAim(event);
    if (repeats)
        g_aim.timestamp = event.timestamp();
    else
        g_aim = {true, event.globalPosition().toPoint(), event.timestamp()};
    return !repeats;
}

bool selectsText(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->textInteractionFlags() & Qt::TextSelectableByMouse;
    // The field itself or a part of it: a note's page, a field's clear button.
    for (const QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(w))
            return combo->isEditable();
    }
    return false;
}

bool keepsDoubleClick(const QWidget& widget)
{
    if (selectsText(widget))
        return true;
    // Up to its window: a message box that a file panel opens is not the panel.
    for (const QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (qobject_cast<const QFileDialog*>(w) || qobject_cast<const QCalendarWidget*>(w)
            || qobject_cast<const QAbstractSlider*>(w))
            return true;
    return false;
}

} // namespace vermix::doubleclicks
