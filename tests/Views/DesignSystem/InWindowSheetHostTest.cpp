// The in-window sheet host: its card holds the whole sheet, also a sheet of a
// fixed width wider than what its own layout asks for; a sheet that replaces a
// closing one at once stands over the dimming; a sheet that grows keeps its top.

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

struct HostRig {
    QWidget window;
    InWindowSheetHost* host = new InWindowSheetHost(&window);

    HostRig()
    {
        window.resize(1280, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    bool settled() const { return QTest::qWaitFor([this] { return !host->isFading(); }, 5000); }
};

TEST(InWindowSheetHost, ASheetThatReplacesAClosingOneAtOnceStandsOverTheDimming)
{
    HostRig rig;
    rig.host->present(new QLabel(QStringLiteral("Échéancier")));
    ASSERT_TRUE(rig.settled());
    EXPECT_DOUBLE_EQ(rig.host->dimming(), 0.35);

    // Closed and replaced before the fade-out has drawn a frame.
    rig.host->dismiss();
    rig.host->present(new QLabel(QStringLiteral("Annexe fiscale")));
    ASSERT_TRUE(rig.settled());
    EXPECT_DOUBLE_EQ(rig.host->dimming(), 0.35);
    EXPECT_TRUE(rig.host->isVisible());

    // Closed for good, the dimming goes.
    rig.host->dismiss();
    ASSERT_TRUE(rig.settled());
    EXPECT_DOUBLE_EQ(rig.host->dimming(), 0.0);
    EXPECT_FALSE(rig.host->isVisible());
}

TEST(InWindowSheetHost, ASheetThatGrowsOrShrinksKeepsItsTop)
{
    HostRig rig;
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(new QLabel(QStringLiteral("Nouvelle immobilisation")));
    auto* message = new QLabel(QStringLiteral("Un message qui vient et s'en va"));
    message->setMinimumHeight(160);
    message->hide();
    column->addWidget(message);
    rig.host->present(sheet);
    QCoreApplication::processEvents();
    const QWidget* card = sheet->parentWidget();
    ASSERT_NE(card, nullptr);
    const auto top = [&] { return card->mapTo(rig.host, QPoint(0, 0)).y(); };
    const int opened = top();
    EXPECT_NEAR(opened + card->height() / 2, rig.host->height() / 2, 2); // centred as it opens

    for (const bool shown : {true, false}) {
        const int height = card->height();
        message->setVisible(shown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() != height; }, 5000)) << shown;
        EXPECT_EQ(top(), opened) << shown;
    }
}

} // namespace
} // namespace vermix
