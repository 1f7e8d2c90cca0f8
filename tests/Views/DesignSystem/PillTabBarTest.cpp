// The generic pill tab bar under the offscreen platform: it knows titles and
// an index only, a click or a key chooses a tab (the screen then makes it
// current), and the pill follows the current index.

#include "Views/DesignSystem/PillTabBar.hpp"

#include "support/ScreenFrame.hpp"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vermix::testing {
namespace {

std::vector<PillTabBar::Tab> threeTabs()
{
    return {{QStringLiteral("Écritures"), QStringLiteral("list.bullet.rectangle")},
            {QStringLiteral("Balance"), QString()},
            {QStringLiteral("Grand livre"), QStringLiteral("book.pages")}};
}

TEST(PillTabBar, KnowsTitlesSymbolsAndPlacesTheTabsSideBySide)
{
    useAppAppearance();
    PillTabBar bar(threeTabs(), 1);
    ASSERT_EQ(bar.count(), 3);
    EXPECT_EQ(bar.title(2), QStringLiteral("Grand livre"));
    EXPECT_EQ(bar.symbolFor(0), QStringLiteral("list.bullet.rectangle"));
    EXPECT_EQ(bar.symbolFor(1), QStringLiteral("circle")); // no symbol of its own
    EXPECT_EQ(bar.currentIndex(), 1);
    EXPECT_TRUE(bar.title(3).isEmpty());
    EXPECT_TRUE(bar.tabRect(3).isEmpty());
    EXPECT_LT(bar.tabRect(0).right(), bar.tabRect(1).left());
    EXPECT_LT(bar.tabRect(1).right(), bar.tabRect(2).left());
    EXPECT_TRUE(QRect(QPoint(0, 0), bar.sizeHint()).contains(bar.tabRect(2)));
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Onglets"));
    EXPECT_EQ(bar.focusPolicy(), Qt::TabFocus);

    PillTabBar clamped(threeTabs(), 7);
    EXPECT_EQ(clamped.currentIndex(), 2);
}

TEST(PillTabBar, ClicksAndKeysChooseATabAndOnlyTheScreenMovesThePill)
{
    useAppAppearance();
    PillTabBar bar(threeTabs(), 1);
    renderWidget(bar, bar.sizeHint());
    QSignalSpy chosen(&bar, &PillTabBar::tabChosen);

    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(2).center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().first().toInt(), 2);
    EXPECT_EQ(bar.currentIndex(), 1); // the screen decides

    struct Case {
        Qt::Key key;
        int current;
        int chosen; // -1: none
    };
    for (const Case& c : {Case {Qt::Key_Right, 1, 2}, Case {Qt::Key_Left, 1, 0}, Case {Qt::Key_Home, 1, 0},
                          Case {Qt::Key_End, 1, 2}, Case {Qt::Key_Right, 2, -1}, Case {Qt::Key_Left, 0, -1}}) {
        bar.setCurrentIndex(c.current);
        QTest::keyClick(&bar, c.key);
        if (c.chosen < 0) {
            EXPECT_EQ(chosen.count(), 0) << c.key;
        } else {
            ASSERT_EQ(chosen.count(), 1) << c.key;
            EXPECT_EQ(chosen.takeFirst().first().toInt(), c.chosen) << c.key;
        }
    }

    bar.setCurrentIndex(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.pillRect() == QRectF(bar.tabRect(0)); }, 5000));
    EXPECT_EQ(chosen.count(), 0); // setting the index emits nothing
}

// A tab is chosen by a click pressed and let go on it: a press on one tab let
// go on another, or a press beside the tabs let go on one, chooses none.
TEST(PillTabBar, ATabIsChosenOnlyWhenPressedAndLetGoOnIt)
{
    useAppAppearance();
    PillTabBar bar(threeTabs(), 1);
    renderWidget(bar, bar.sizeHint());
    QSignalSpy chosen(&bar, &PillTabBar::tabChosen);
    const QPoint beside(bar.tabRect(0).left() - 2, bar.tabRect(0).center().y());
    for (int tab = 0; tab < bar.count(); ++tab)
        ASSERT_FALSE(bar.tabRect(tab).contains(beside));
    const struct {
        const char* what;
        QPoint press;
        QPoint release;
        int chosen; // -1: none
    } cases[] {
        {"one tab let go on another", bar.tabRect(0).center(), bar.tabRect(2).center(), -1},
        {"beside the tabs let go on one", beside, bar.tabRect(0).center(), -1},
        {"a drift inside one tab", bar.tabRect(2).center() - QPoint(3, 0), bar.tabRect(2).center() + QPoint(3, 0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mousePress(&bar, Qt::LeftButton, {}, c.press);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, c.release);
        ASSERT_EQ(chosen.count(), c.chosen < 0 ? 0 : 1);
        if (c.chosen >= 0)
            EXPECT_EQ(chosen.takeFirst().first().toInt(), c.chosen);
    }
}

} // namespace
} // namespace vermix::testing
