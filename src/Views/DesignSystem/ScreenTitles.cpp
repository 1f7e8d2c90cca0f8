/*
 * Builds a title label over a subtitle label in a new layout and gives both the same object name,
 * by which other code can recognise them.
 */
#include "Views/DesignSystem/ScreenTitles.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

ScreenTitles makeScreenTitles(const QString& title, int pixelSize, const QString& subtitle)
{
    ScreenTitles titles;
    // Created without a parent: the caller must place it in a widget or another layout, which then
    // takes ownership.
    titles.layout = new QVBoxLayout;
    titles.layout->setSpacing(2);
    titles.title = theme::makeLabel(title, theme::systemFont(pixelSize, QFont::Bold, true), theme::black(0.9));
    titles.layout->addWidget(titles.title);
    titles.subtitle = theme::makeLabel(subtitle, theme::font(theme::TextStyle::Subheadline), theme::black(0.5));
    titles.layout->addWidget(titles.subtitle);
    markScreenTitle(titles.title);
    markScreenTitle(titles.subtitle);
    return titles;
}

void markScreenTitle(QLabel* label)
{
    label->setObjectName(QString::fromLatin1(kScreenTitleName));
}

} // namespace vermix
