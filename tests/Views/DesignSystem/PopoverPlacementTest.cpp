// Where the popovers open: below their anchor and centred on it, moved or
// turned above it as little as keeps them inside their window, also when they
// grow once open.

#include "Views/DesignSystem/PopoverPlacement.hpp"

#include "support/ScreenFrame.hpp"

#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(PopoverPlacement, BelowItsAnchorCentredElseMovedOrTurnedAsLittleAsKeepsItInside)
{
    const QRect room(0, 0, 1280, 720);
    const QSize entry(420, 60); // date, "Valider", "Annuler"
    struct Case {
        const char* what;
        QRect anchor;
        QSize size;
        QPoint expected;
    };
    const Case cases[] {
        {"room all round: below, centred", QRect(600, 300, 80, 24), entry, QPoint(430, 330)},
        {"by the right edge: moved left", QRect(1180, 300, 80, 24), entry, QPoint(860, 330)},
        {"by the left edge: moved right", QRect(10, 300, 80, 24), entry, QPoint(0, 330)},
        {"by the bottom: above", QRect(600, 680, 80, 24), entry, QPoint(430, 614)},
        {"by the bottom right corner: above, moved left", QRect(1250, 690, 20, 20), entry, QPoint(860, 624)},
        {"room neither below nor above: where there is more, inside", QRect(600, 200, 80, 24), QSize(300, 600),
         QPoint(490, 120)},
        {"larger than the room: its top left corner in", QRect(600, 300, 80, 24), QSize(1400, 800), QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(popover::placeFor(c.size, c.anchor, room, 6), c.expected) << c.what;
}

TEST(PopoverPlacement, APopoverThatGrowsStaysInsideItsWindow)
{
    testing::useAppAppearance();
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());

    auto* entry = new QFrame(&window, Qt::Popup);
    entry->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(entry);
    column->addWidget(new QLabel(QStringLiteral("Seuil d'alerte")));
    auto* message = new QLabel(QStringLiteral("« cent » n'est pas un nombre."));
    message->setMinimumHeight(160);
    message->hide();
    column->addWidget(message);
    // Anchored by the window's bottom right corner.
    const QRect anchor(inside.right() - 30, inside.bottom() - 60, 24, 24);
    popover::showAt(*entry, anchor, 6);
    EXPECT_TRUE(inside.contains(entry->frameGeometry()));

    message->show();
    entry->adjustSize();
    EXPECT_TRUE(inside.contains(entry->frameGeometry()));
    EXPECT_LE(entry->frameGeometry().bottom(), anchor.top()); // above the anchor, not over it
    entry->close();
}

} // namespace
} // namespace vermix
