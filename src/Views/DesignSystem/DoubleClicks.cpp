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

#include <cstdlib>
#include <optional>

namespace vermix::doubleclicks {

namespace {

constexpr const char* kRuleName = "vermixDoubleClicks";
constexpr const char* kRemovesItsRow = "vermixRemovesItsRow";

// Where the last click aimed at a control that removes its row, until the
// pointer leaves that spot. One pointer, one aim, whichever window or list.
std::optional<QPoint> g_aim;

bool atAim(const QPoint& global)
{
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    const QPoint d = global - *g_aim;
    return std::abs(d.x()) <= distance && std::abs(d.y()) <= distance;
}

void installRule()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        install(*app);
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
            if (g_aim && watched->isWindowType()
                && !atAim(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                g_aim.reset();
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
        if (!receiver || !receiver->property(kRemovesItsRow).toBool() || aimsAnew(press))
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
    installRule(); // the mark means nothing without it
}

bool aimsAnew(const QMouseEvent& event)
{
    installRule(); // it sees the pointer leave the spot
    const QPoint at = event.globalPosition().toPoint();
    if (g_aim && atAim(at))
        return false;
    g_aim = at;
    return true;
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
