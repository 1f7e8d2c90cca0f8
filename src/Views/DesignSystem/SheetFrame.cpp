#include "Views/DesignSystem/SheetFrame.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix::sheetframe {

namespace {

class SheetPlacer : public QObject {
public:
    // Holds its sheet rather than casting the watched object: events still
    // reach the filter while the dialog is being destroyed, when it is no
    // longer a QDialog.
    explicit SheetPlacer(QDialog& sheet) : QObject(&sheet), m_sheet(sheet) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_sheet || (event->type() != QEvent::Show && event->type() != QEvent::Resize))
            return false;
        if (event->type() == QEvent::Show || m_sheet.isVisible())
            place(m_sheet);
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
    const QString name = QStringLiteral("sheetPlacer");
    if (sheet.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* placer = new SheetPlacer(sheet);
    placer->setObjectName(name);
    sheet.installEventFilter(placer);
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
