#pragma once

// One screen shown as the shell shows it, for the view tests: a top-level
// backdrop (one fixed frame of its animation) with the large glass detail
// panel, the screen inside (in a clear scrolling area when asked, as the
// screen host does), at a fixed size. Helpers find widgets by accessible name,
// click and press keys, let coalesced redraws run, and write screenshots.
//
//     ScreenFrame frame(new AccountingView(*vm), {.scrolls = true});
//     frame.click(QStringLiteral("Actualiser"));

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusScrollArea.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "support/WidgetShots.hpp"

#include "Views/DesignSystem/FilePanels.hpp"

#include <QCoro/QCoroFuture>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QFuture>
#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vermix::testing {

// The application's look (Fusion, light palette, body font), as the program installs it.
inline void useAppAppearance()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::installAppearance(*app);
}

// Runs the posted events a few times: layouts, polish and the screens'
// coalesced redraws (single-shot timers of no delay) all travel that way.
inline void settleEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Brings the window of `widget` in front with the keys, as the user has it;
// answers whether it came.
[[nodiscard]] inline bool activateWindowOf(QWidget* widget)
{
    QWidget* window = widget->window();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    const bool active = QTest::qWaitForWindowActive(window);
    settleEvents();
    return active;
}

// The tooltip `widget` shows at `point` (its middle when none), as the user
// reads it: Qt renders a tooltip that looks like markup as rich text.
inline QString shownToolTip(QWidget* widget, QPoint point = {})
{
    const QPoint at = point.isNull() ? widget->rect().center() : point;
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

inline QCoro::Task<std::optional<QString>> answerNow(std::optional<QString> answer)
{
    co_return answer;
}

// A chooser of the panels from a test's function, which answers at once (a
// path or nothing) or later (a task, as HeldPanel's).
template <class Choose>
std::function<QCoro::Task<std::optional<QString>>(const QString&)> panelChooser(Choose choose)
{
    using Answer = std::invoke_result_t<Choose&, const QString&>;
    return [choose = std::move(choose)](const QString& asked) mutable -> QCoro::Task<std::optional<QString>> {
        if constexpr (std::is_same_v<Answer, QCoro::Task<std::optional<QString>>>)
            return choose(asked);
        else
            return answerNow(choose(asked));
    };
}

// Stands for the user in the open panel while it lives (restores the dialog after).
struct ScopedOpenPanel {
    template <class Choose>
    explicit ScopedOpenPanel(Choose choose) { OpenPanel::setChooserForTesting(panelChooser(std::move(choose))); }
    ~ScopedOpenPanel() { OpenPanel::setChooserForTesting({}); }
    ScopedOpenPanel(const ScopedOpenPanel&) = delete;
    ScopedOpenPanel& operator=(const ScopedOpenPanel&) = delete;
};

// Stands for the user in the save panel while it lives (restores the dialog after).
struct ScopedSavePanel {
    template <class Choose>
    explicit ScopedSavePanel(Choose choose) { SavePanel::setChooserForTesting(panelChooser(std::move(choose))); }
    ~ScopedSavePanel() { SavePanel::setChooserForTesting({}); }
    ScopedSavePanel(const ScopedSavePanel&) = delete;
    ScopedSavePanel& operator=(const ScopedSavePanel&) = delete;
};

// A user who leaves each panel up until the test answers it: its chooser
// counts the panels opened and each waits for answer().
class HeldPanel {
public:
    // For ScopedOpenPanel or ScopedSavePanel.
    auto chooser()
    {
        return [this](const QString& asked) {
            m_asked << asked;
            auto& pending = m_pending.emplace_back(std::make_shared<QPromise<std::optional<QString>>>());
            pending->start();
            return awaitAnswer(pending->future());
        };
    }
    // What each panel opened was asked with (a title or a proposed name), in order.
    const QStringList& asked() const { return m_asked; }
    bool isWaiting() const { return !m_pending.empty(); }
    // The first panel still up answers `path` (nothing: cancelled).
    void answer(std::optional<QString> path)
    {
        if (m_pending.empty())
            return;
        const auto pending = m_pending.front();
        m_pending.erase(m_pending.begin());
        pending->addResult(std::move(path));
        pending->finish();
    }
    ~HeldPanel()
    {
        while (isWaiting())
            answer(std::nullopt);
    }

private:
    static QCoro::Task<std::optional<QString>> awaitAnswer(QFuture<std::optional<QString>> answered)
    {
        co_return co_await answered;
    }

    QStringList m_asked;
    std::vector<std::shared_ptr<QPromise<std::optional<QString>>>> m_pending;
};

class ScreenFrame {
public:
    struct Options {
        // Shown at once at this size; an empty size leaves the frame hidden
        // until the first shoot().
        QSize size {1180, 900};
        // The screen inside a clear scrolling area, as the screen host shows it.
        bool scrolls = false;
    };

    explicit ScreenFrame(QWidget* screen) : ScreenFrame(screen, Options {}) {}

    ScreenFrame(QWidget* screen, Options options)
        : m_screen(screen)
    {
        useAppAppearance();
        m_root = std::make_unique<GlassBackground>(0.6);
        m_root->setClock([] { return 7.0; }); // one fixed frame of the backdrop
        auto* row = new QHBoxLayout(m_root.get());
        row->setContentsMargins(16, 16, 16, 16);
        QWidget* inside = screen;
        if (options.scrolls) {
            m_scroll = new FocusScrollArea;
            setUpClearScrollArea(m_scroll);
            keepVerticalScrollBarRoom(m_scroll);
            m_scroll->setWidget(screen);
            inside = m_scroll;
        }
        m_panel = glassPanel(inside, 24, 0.0);
        row->addWidget(m_panel);
        if (!options.size.isEmpty()) {
            m_root->resize(options.size);
            m_root->show();
            settleEvents();
        }
    }

    ~ScreenFrame()
    {
        // Sheets, popovers and message boxes the screen opened go first.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_root.get() && w->isVisible())
                w->close();
        m_root.reset();
    }

    ScreenFrame(const ScreenFrame&) = delete;
    ScreenFrame& operator=(const ScreenFrame&) = delete;

    QWidget& root() const { return *m_root; }
    GlassPanel* panel() const { return m_panel; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* screen() const { return m_screen; }

    void resize(const QSize& size)
    {
        m_root->resize(size);
        settleEvents();
    }

    // The first widget of the frame (or of an open window of the application)
    // whose accessible name is `name`; null when there is none.
    template <class W = QWidget>
    W* find(const QString& name) const
    {
        if (W* found = findIn<W>(m_root.get(), name))
            return found;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != m_root.get() && window->isVisible())
                if (W* found = findIn<W>(window, name))
                    return found;
        return nullptr;
    }

    // Clicks the middle of `widget` (or a point of it) with the left button, as
    // the pointer would: the screen is scrolled so that the point is in view
    // first. Then lets the redraws run.
    void click(QWidget* widget, QPoint at = {}) const
    {
        const QPoint point = at.isNull() ? widget->rect().center() : at;
        bringIntoView(widget, point);
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
        settleEvents();
    }
    // Clicks the widget named `name`; false when there is none.
    bool click(const QString& name) const
    {
        QWidget* widget = find(name);
        if (!widget)
            return false;
        click(widget);
        return true;
    }

    // Replaces the text of `field` as the user does: a click in it, all of it
    // selected, the new text typed (an empty one erases it).
    void retype(QLineEdit* field, const QString& text) const
    {
        click(field);
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        settleEvents();
    }

    // Presses a key on `widget`, then lets the redraws run.
    void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::keyClick(widget, key, modifiers);
        settleEvents();
    }

    // Scrolls the screen so that `point` of `widget` is in view (nothing for a
    // widget outside the scrolling screen).
    void bringIntoView(QWidget* widget, QPoint point) const
    {
        if (!m_scroll || !m_screen || !m_screen->isAncestorOf(widget))
            return;
        settleEvents();
        const QPoint inScreen = widget->mapTo(m_screen, point);
        m_scroll->ensureVisible(inScreen.x(), inScreen.y(), 40, 40);
        settleEvents();
    }

    // Scrolls so that `top` (a widget inside the scrolling screen) is near the top; none: the start.
    void scrollTo(QWidget* top = nullptr) const
    {
        if (!m_scroll)
            return;
        settleEvents();
        m_scroll->verticalScrollBar()->setValue(top ? top->mapTo(m_screen, QPoint(0, 0)).y() - 28 : 0);
    }

    // Renders the frame at `size` and writes "<name>.png" in the screenshot folder.
    QString shoot(const QString& name, const QSize& size) const { return testing::shoot(*m_root, size, name); }

private:
    template <class W>
    static W* findIn(QWidget* parent, const QString& name)
    {
        if (!parent)
            return nullptr;
        for (W* w : parent->findChildren<W*>())
            if (w->accessibleName() == name)
                return w;
        return nullptr;
    }

    std::unique_ptr<GlassBackground> m_root;
    GlassPanel* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_screen = nullptr;
};

} // namespace vermix::testing
