#include "Views/DesignSystem/SheetFrame.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix::sheetframe {

void dress(QDialog& sheet, const QString& title)
{
    sheet.setWindowTitle(title);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setAutoFillBackground(true);
    QPalette palette = theme::lightPalette();
    palette.setColor(QPalette::Window, Qt::white);
    sheet.setPalette(palette);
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
