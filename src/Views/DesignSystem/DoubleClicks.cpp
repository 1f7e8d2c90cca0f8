#include "Views/DesignSystem/DoubleClicks.hpp"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace vermix::doubleclicks {

namespace {

constexpr const char* kRuleName = "vermixDoubleClicks";
constexpr const char* kSpotChangingAct = "vermixSpotChangingAct";

// The spot a click on a control that changes its spot aimed at, until the
// pointer leaves it: one pointer, one aim, whichever window stands there by
// then (a sheet or a popover that closed uncovers what was behind it).
struct Aim {
    QString act;
    std::vector<QPoint> spots; // where its clicks came down and were let go
};
std::optional<Aim> g_aim;

// The last left click on a window, until the pointer leaves its spot: the
// one that closes its window, when it does.
struct Click {
    QPointer<QWindow> window;
    std::vector<QPoint> spots;
};
std::optional<Click> g_click;

bool near(const std::vector<QPoint>& spots, const QPoint& global)
{
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    return std::any_of(spots.begin(), spots.end(), [&](const QPoint& spot) {
        const QPoint d = global - spot;
        return std::abs(d.x()) <= distance && std::abs(d.y()) <= distance;
    });
}

bool atAim(const QPoint& global)
{
    return near(g_aim->spots, global);
}

void addSpot(std::vector<QPoint>& spots, const QPoint& global)
{
    if (std::find(spots.begin(), spots.end(), global) == spots.end())
        spots.push_back(global);
}

void forgetSpots()
{
    g_aim.reset();
    g_click.reset();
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

// The act of the control a press at `global` reaches through `receiver`
// (the control itself, a part of it, or a list's painted button under it).
QString actAt(const QWidget& receiver, const QPoint& global)
{
    for (const QWidget* w = &receiver; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant act = w->property(kSpotChangingAct);
        if (act.isValid())
            return act.toString();
        if (const auto* painted = dynamic_cast<const PaintedControls*>(w))
            return painted->spotChangingActAt(global);
    }
    return {};
}

// The act of what stands under `mouse` on `window`: at a release, the control
// it is let go on, whichever one the press came down on.
QString actUnder(const QWindow& window, const QMouseEvent& mouse)
{
    const QPoint global = mouse.globalPosition().toPoint();
    QWidget* top = QApplication::activePopupWidget();
    if (!top)
        top = widgetOf(window);
    if (!top)
        return {};
    QWidget* child = top->childAt(top->mapFromGlobal(global));
    return actAt(child ? *child : *top, global);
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
            return takeOtherAct(*static_cast<QWindow*>(watched), static_cast<QMouseEvent&>(*event));
        case QEvent::MouseMove: {
            // Gone from the spot with no button held: the next click there is a new aim.
            // A drift while the button is held is still the click.
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            if (watched->isWindowType() && mouse->buttons() == Qt::NoButton) {
                const QPoint at = mouse->globalPosition().toPoint();
                if (g_aim && !atAim(at))
                    g_aim.reset();
                if (g_click && !near(g_click->spots, at))
                    g_click.reset();
            }
            return false;
        }
        case QEvent::Wheel:
            // A scroll the user made brings what he aims at next under the pointer.
            if (watched->isWindowType())
                forgetSpots();
            return false;
        case QEvent::KeyPress: {
            // Typed between two clicks (a form filled after « Modifier »): the
            // next click is no second click of the same gesture.
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (watched->isWindowType() && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt
                && key != Qt::Key_Meta && key != Qt::Key_AltGr)
                forgetSpots();
            return false;
        }
        case QEvent::Hide:
            // Every window over others closes over them: a dialog (a sheet, a
            // question, which Qt makes a sheet of, a file panel) and a popup (a
            // popover, a menu, a list's drop-down, a completion).
            if (watched->isWidgetType()) {
                const auto* widget = static_cast<const QWidget*>(watched);
                const Qt::WindowType type = widget->windowType();
                if (widget->isWindow() && (type == Qt::Dialog || type == Qt::Sheet || type == Qt::Popup))
                    closedByClick(*widget);
            }
            return false;
        case QEvent::MouseButtonDblClick:
            return takeDoubleClick(watched, static_cast<QMouseEvent&>(*event));
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const auto button = mouse->button();
            if (!watched->isWindowType())
                return false;
            if (button == Qt::LeftButton) {
                const QPoint at = mouse->globalPosition().toPoint();
                settleAim(*static_cast<QWindow*>(watched), *mouse);
                endClick(at);
            }
            // The release that ends a click taken: a list would count it as a click.
            if (!(m_taken & button))
                return false;
            m_taken &= ~Qt::MouseButtons(button);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A left press at the spot aimed at: it reaches only the aim's own act;
    // anything else there gets neither it nor its release. A press on a
    // control that changes its spot, elsewhere, makes a new aim.
    bool takeOtherAct(QWindow& window, const QMouseEvent& press)
    {
        m_click = AimedClick::none;
        if (press.button() != Qt::LeftButton)
            return false;
        const QPoint at = press.globalPosition().toPoint();
        g_click = Click {&window, {at}};
        if (g_aim && !atAim(at))
            g_aim.reset(); // the pointer left the spot unseen
        const QWidget* receiver = receiverOf(window, press);
        const QString act = receiver ? actAt(*receiver, at) : QString();
        if (g_aim) {
            addSpot(g_aim->spots, at);
            if (act == g_aim->act) {
                m_click = AimedClick::again; // the same act again: a try after a refusal
                return false;
            }
            m_click = AimedClick::taken;
            m_taken |= press.button();
            return true;
        }
        if (!act.isEmpty()) {
            g_aim = Aim {act, {at}};
            m_click = AimedClick::first;
        }
        return false;
    }

    // At the release of a left click, before the control under it acts. A
    // control acts only when let go on, so the aim holds only when the click
    // ends on the same act: a press dragged off it carried out nothing and
    // leaves no spot. A click taken at the aim stays part of it wherever it ends.
    void settleAim(const QWindow& window, const QMouseEvent& release)
    {
        const AimedClick click = std::exchange(m_click, AimedClick::none);
        if (!g_aim || click == AimedClick::none)
            return;
        const QPoint at = release.globalPosition().toPoint();
        if (click == AimedClick::taken || actUnder(window, release) == g_aim->act)
            addSpot(g_aim->spots, at);
        else if (click == AimedClick::first)
            g_aim.reset();
    }

    // The release of a left click at `at`. Let go on a popup, it is the click
    // that chooses there, wherever its press came down: a menu or a list that
    // opens as its button is pressed is chosen by sliding onto the item.
    static void endClick(const QPoint& at)
    {
        const QWidget* popup = QApplication::activePopupWidget();
        QWindow* shown = popup ? popup->windowHandle() : nullptr;
        if (shown && popup->frameGeometry().contains(at) && (!g_click || g_click->window != shown))
            g_click = Click {shown, {at}};
        else if (g_click)
            addSpot(g_click->spots, at);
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

    // What the left click under way is to the aim.
    enum class AimedClick {
        none,   // no aim at its press
        first,  // its press made the aim
        again,  // pressed at the aim on the aim's own act
        taken,  // pressed at the aim on another act, and taken
    };

    Qt::MouseButtons m_taken;
    AimedClick m_click = AimedClick::none;
};

} // namespace

void install(QApplication& app)
{
    if (!app.findChild<QObject*>(QString::fromLatin1(kRuleName), Qt::FindDirectChildrenOnly))
        new DoubleClickRule(app);
}

void install()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        install(*app);
}

void changesItsSpot(QWidget& control, const QString& act)
{
    control.setProperty(kSpotChangingAct, act);
    install(); // the mark means nothing without it
}

PaintedControls::PaintedControls()
{
    install();
}

void closedByClick(const QWidget& closed)
{
    if (!g_click || !g_click->window || g_click->window != closed.window()->windowHandle())
        return;
    // Closed by a click on it, not outside it (a click outside a popover only closes it).
    const QRect area(closed.mapToGlobal(QPoint(0, 0)), closed.size());
    if (std::all_of(g_click->spots.begin(), g_click->spots.end(), [&](const QPoint& p) { return area.contains(p); })) {
        static int closings = 0;
        g_aim = Aim {QStringLiteral("fermé %1").arg(++closings), g_click->spots};
    }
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
