#include "Views/DesignSystem/SheetFrame.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix::sheetframe {

namespace {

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
        if (event->type() == QEvent::Show) {
            // Placed once, as it opens: afterwards it stays where the user put
            // it, also when it grows or shrinks, so nothing moves under the pointer.
            place(m_sheet);
            QWidget* focused = QApplication::focusWidget();
            m_opener = focused && focused->window() != &m_sheet ? focused : nullptr;
        } else if (event->type() == QEvent::Hide && m_opener && m_opener->isVisible() && m_opener->isEnabled()) {
            // The row or control that opened the sheet has the keyboard again.
            m_opener->activateWindow();
            m_opener->setFocus(Qt::OtherFocusReason);
            m_opener = nullptr;
        }
        return false;
    }

    static void place(QWidget& sheet)
    {
        const QWidget* parent = sheet.parentWidget();
        if (!parent)
            return;
        const QWidget* window = parent->window();
        const QPoint inside = placeFor(sheet.size(), QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
        // move() places the frame: its decorations, if any, go above and left of the content.
        sheet.move(inside - (sheet.geometry().topLeft() - sheet.frameGeometry().topLeft()));
    }

private:
    QWidget& m_sheet;
    QPointer<QWidget> m_opener;
};

} // namespace

QPoint placeFor(const QSize& size, const QRect& window)
{
    const int x = window.left() + (window.width() - size.width()) / 2;
    const int y = window.top() + std::max(0, (window.height() - size.height()) / 2);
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

QVBoxLayout* titledColumn(QDialog& sheet, const QString& title)
{
    dress(sheet, title);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(16);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(theme::makeLabel(title, theme::font(theme::TextStyle::Title3, QFont::Bold), theme::black(0.9)));
    return layout;
}

} // namespace vermix::sheetframe
