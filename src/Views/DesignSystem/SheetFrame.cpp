#include "Views/DesignSystem/SheetFrame.hpp"

#include "Views/DesignSystem/SheetBody.hpp"
#include "Views/DesignSystem/SheetKeys.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix::sheetframe {

namespace {

// The window manager's decorations around `framed` (none without one).
QMargins decorationsOf(const QWidget& framed)
{
    const QRect outer = framed.frameGeometry();
    const QRect inner = framed.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

class SheetWatcher : public QObject {
public:
    // Holds its sheet rather than casting the watched object: events still
    // reach the filter while the dialog is being destroyed, when it is no
    // longer a QDialog.
    explicit SheetWatcher(QDialog& sheet) : QObject(&sheet), m_sheet(sheet) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_sheet)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // Minimising and restoring the window hide and show its sheets as
            // well (spontaneous events): only the sheet's own opening counts.
            if (event->spontaneous())
                break;
            // Placed once, as it opens: afterwards it stays where the user put
            // it, also when it grows or shrinks, so nothing moves under the pointer.
            fitToScreen();
            if (QLayout* layout = m_sheet.layout())
                layout->activate();
            place();
            m_opener = openerOf(QApplication::focusWidget());
            // Return is the sheet's own (SheetKeys): no button of it answers
            // Return because it is the dialog's default.
            for (QPushButton* button : m_sheet.findChildren<QPushButton*>())
                button->setAutoDefault(false);
            sheetkeys::focusOpeningControl(m_sheet);
            break;
        case QEvent::Hide:
            if (event->spontaneous() || !m_opener)
                break;
            // The row or control that opened the sheet has the keyboard again.
            if (m_opener->isVisible() && m_opener->isEnabled()) {
                m_opener->activateWindow();
                m_opener->setFocus(Qt::OtherFocusReason);
            }
            m_opener = nullptr;
            break;
        case QEvent::LayoutRequest:
            // Before the layout sizes the sheet: its body gives up what the screen lacks.
            fitToScreen();
            break;
        case QEvent::Resize:
            if (m_sheet.isVisible())
                keepInside();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* openerOf(QWidget* focused) const { return focused && focused->window() != &m_sheet ? focused : nullptr; }

    const QWidget* window() const { return m_sheet.parentWidget() ? m_sheet.parentWidget()->window() : nullptr; }

    QRect available() const
    {
        const QWidget* over = window();
        const QScreen* screen = over ? over->screen() : m_sheet.screen();
        return screen ? screen->availableGeometry() : QRect();
    }

    // The sheet's own once it has been shown with them, else its window's.
    QMargins decorations() const
    {
        const QMargins own = decorationsOf(m_sheet);
        const QWidget* over = window();
        return own.isNull() && over ? decorationsOf(*over) : own;
    }

    void fitToScreen()
    {
        const QRect area = available();
        if (area.isEmpty())
            return;
        const QMargins frame = decorations();
        SheetBody::fit(m_sheet, area.height() - frame.top() - frame.bottom());
    }

    void place()
    {
        const QWidget* over = window();
        if (!over)
            return;
        const QSize frame = m_sheet.size().grownBy(decorations());
        // move() places the frame: its decorations, if any, go above and left of the content.
        m_sheet.move(placeFor(frame, QRect(over->mapToGlobal(QPoint(0, 0)), over->size()), available()));
    }

    // After a change of size: up or aside only as far as the screen's edge needs.
    void keepInside()
    {
        const QRect frame = m_sheet.frameGeometry();
        const QRect area = available();
        if (area.isEmpty())
            return;
        const QPoint inside = placeFor(frame.size(), frame, area);
        if (inside != frame.topLeft())
            m_sheet.move(inside);
    }

    QDialog& m_sheet;
    QPointer<QWidget> m_opener;
};

} // namespace

QPoint placeFor(const QSize& frame, const QRect& window, const QRect& available)
{
    int x = window.left() + (window.width() - frame.width()) / 2;
    int y = window.top() + std::max(0, (window.height() - frame.height()) / 2);
    if (available.isEmpty())
        return {x, y};
    // Inside the screen's available area; a sheet larger than it keeps its top left corner in.
    x = std::max(available.left(), std::min(x, available.right() + 1 - frame.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - frame.height()));
    return {x, y};
}

void keepPlaced(QDialog& sheet)
{
    const QString name = QStringLiteral("sheetWatcher");
    if (sheet.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* watcher = new SheetWatcher(sheet);
    watcher->setObjectName(name);
    sheet.installEventFilter(watcher);
    sheetkeys::install(sheet);
}

void dress(QDialog& sheet, const QString& title)
{
    sheet.setWindowTitle(title);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setAutoFillBackground(true);
    QPalette palette = theme::lightPalette();
    palette.setColor(QPalette::Window, Qt::white);
    sheet.setPalette(palette);
    keepPlaced(sheet);
}

Column titledColumn(QDialog& sheet, const QString& title, int margin, int spacing)
{
    dress(sheet, title);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(theme::makeLabel(title, theme::font(theme::TextStyle::Title3, QFont::Bold), theme::black(0.9)));
    QVBoxLayout* body = SheetBody::addTo(*layout);
    auto* footer = new QVBoxLayout;
    footer->setSpacing(spacing);
    layout->addLayout(footer);
    return {body, footer};
}

} // namespace vermix::sheetframe
