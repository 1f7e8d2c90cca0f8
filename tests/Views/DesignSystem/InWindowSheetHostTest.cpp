// The in-window sheet host: its card holds the whole sheet, also a sheet of a
// fixed width wider than what its own layout asks for.

#include "Views/DesignSystem/InWindowSheetHost.hpp"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(InWindowSheetHost, TheCardHoldsAFixedWidthSheetWhole)
{
    QWidget window;
    window.resize(1280, 800);
    auto* host = new InWindowSheetHost(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const int fixed : {560, 300}) {
        auto* sheet = new QWidget;
        sheet->setFixedWidth(fixed); // the layout alone would ask for less than 560
        auto* column = new QVBoxLayout(sheet);
        column->addWidget(new QLabel(QStringLiteral("Nouvelle immobilisation")));
        auto* save = new QPushButton(QStringLiteral("Ajouter"));
        column->addWidget(save, 0, Qt::AlignRight);
        host->present(sheet);
        QCoreApplication::processEvents();

        // What the card shows of the sheet: its holder's width, from the sheet's left edge.
        const QWidget* holder = sheet->parentWidget();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(sheet->width(), fixed);
        EXPECT_GE(holder->width(), sheet->width()) << fixed;
        const QRect saveInHolder(save->mapTo(holder, QPoint(0, 0)), save->size());
        EXPECT_TRUE(holder->rect().contains(saveInHolder)) << fixed;
    }
}

} // namespace
} // namespace vermix
