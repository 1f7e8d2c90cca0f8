// The toast overlay under the offscreen platform: cards newest first at the
// top centre of their host, closing one card, wrapping long messages, and an
// empty list that leaves the window alone.

#include "Views/Shell/ToastOverlay.hpp"

#include "Services/ToastService.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"
#include "support/DoubleClick.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ScreenFrame.hpp"
#include "support/WidgetShots.hpp"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using vermix::ToastOverlay;
using vermix::ToastRow;
using vermix::ToastService;
using vermix::ToastType;

class ToastOverlayTest : public ::testing::Test {
protected:
    ToastService toasts;
    vermix::GlassBackground host {0.6};
    ToastOverlay* overlay = new ToastOverlay(toasts, &host);

    void SetUp() override { vermix::testing::renderWidget(host, QSize(1024, 700)); }

    // Lets the cards slide into place.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !overlay->isMoving(); }, 5000)); }

    QStringList messages() const
    {
        QStringList out;
        for (ToastRow* row : overlay->rows())
            out << row->message();
        return out;
    }
};

TEST_F(ToastOverlayTest, WithoutToastsNothingIsShown)
{
    EXPECT_FALSE(overlay->isVisible());
    toasts.show(QStringLiteral("Écriture enregistrée."), ToastType::success, 60000);
    EXPECT_TRUE(overlay->isVisible());
    toasts.remove(toasts.toasts().front().id);
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(ToastOverlayTest, CardsAreListedNewestFirstAtTheTopCentreEightPointsApart)
{
    toasts.show(QStringLiteral("Premier message"), ToastType::info, 60000);
    toasts.show(QStringLiteral("Second message"), ToastType::warning, 60000);
    settle();

    ASSERT_EQ(messages(), (QStringList {QStringLiteral("Second message"), QStringLiteral("Premier message")}));
    const auto rows = overlay->rows();
    EXPECT_EQ(rows[1]->geometry().top() - rows[0]->geometry().bottom() - 1, ToastOverlay::kSpacing);
    EXPECT_EQ(rows[0]->width(), ToastOverlay::kMaxCardWidth);
    const QRect onHost(rows[0]->mapTo(&host, QPoint(0, 0)), rows[0]->size());
    EXPECT_EQ(onHost.top(), ToastOverlay::kTopPadding);
    EXPECT_NEAR(onHost.center().x(), host.width() / 2, 1);
    // The overlay covers its cards, not the window.
    EXPECT_LT(overlay->height(), host.height() / 2);
}

TEST_F(ToastOverlayTest, ClosingTheMiddleCardRemovesOnlyThatToast)
{
    toasts.show(QStringLiteral("Un"), ToastType::info, 60000);
    toasts.show(QStringLiteral("Deux"), ToastType::error, 60000);
    toasts.show(QStringLiteral("Trois"), ToastType::success, 60000);
    settle();

    QTest::mouseClick(overlay->rows()[1]->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(messages(), (QStringList {QStringLiteral("Trois"), QStringLiteral("Un")}));
    ASSERT_EQ(toasts.toasts().size(), 2u);
    EXPECT_EQ(toasts.toasts()[1].message, QStringLiteral("Un"));
    const auto rows = overlay->rows();
    EXPECT_EQ(rows[1]->geometry().top() - rows[0]->geometry().bottom() - 1, ToastOverlay::kSpacing);
}

// Closing the top card slides the cards below up into its place: once they
// have slid, the next card's × stands under a pointer that has not moved. A
// double click, or two single clicks Qt does not join, close only the toast
// aimed at; a click after the pointer left the spot and came back closes the
// next one.
TEST_F(ToastOverlayTest, TwoClicksAtOneCrossCloseOnlyTheToastAimedAt)
{
    vermix::testing::useAppAppearance();
    host.setClock([] { return 7.0; });
    vermix::testing::showOnLaptopScreen(host);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(vermix::testing::activateWindowOf(&host));
    const QStringList newestFirst {QStringLiteral("Trois"), QStringLiteral("Deux"), QStringLiteral("Un")};
    for (const vermix::testing::SecondClick& c : vermix::testing::kSecondClicks) {
        SCOPED_TRACE(c.what);
        const vermix::testing::DoubleClickInterval interval(c.systemIntervalMs);
        toasts.clear();
        // Cards of one line each: the next one's × takes the exact place of the one closed.
        for (const QString& message : {QStringLiteral("Un"), QStringLiteral("Deux"), QStringLiteral("Trois")})
            toasts.show(message, ToastType::info, 60000);
        settle();
        ASSERT_EQ(messages().join(u' ').toStdString(), newestFirst.join(u' ').toStdString());
        const vermix::testing::DoubleClick click(*overlay->rows().front()->closeButton(), {}, c.gapMs);
        const QPoint place = click.global();
        const auto crossUnderPointer = [&] {
            const QWidget* under = host.childAt(host.mapFromGlobal(place));
            const auto rows = overlay->rows();
            return std::any_of(rows.begin(), rows.end(), [&](ToastRow* row) { return row->closeButton() == under; });
        };

        // Once the cards have slid, the next one's × stands there.
        ASSERT_TRUE(vermix::testing::playSecondClick(
            click, c, [&] { return overlay->rows().size() == 2 && !overlay->isMoving() && crossUnderPointer(); }));
        const QStringList left = newestFirst.mid(c.aimedAnew ? 2 : 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return toasts.toasts().size() == std::size_t(left.size()); }, 5000));
        settle();
        EXPECT_EQ(messages().join(u' ').toStdString(), left.join(u' ').toStdString());
    }
}

TEST_F(ToastOverlayTest, ALongMessageWrapsInsideTheCardAndMarkupIsShownAsTyped)
{
    toasts.show(QStringLiteral("Court"), ToastType::info, 60000);
    const QString longText = QStringLiteral("Import impossible : <b>le fichier</b> ne contient aucune ligne d'écriture "
                                            "reconnue, vérifiez qu'il s'agit bien d'un FEC ou d'un CSV de balance "
                                            "d'ouverture exporté depuis votre ancien logiciel.");
    toasts.show(longText, ToastType::error, 60000);
    settle();

    const auto rows = overlay->rows();
    EXPECT_EQ(rows[0]->width(), ToastOverlay::kMaxCardWidth);
    EXPECT_GT(rows[0]->height(), rows[1]->height() + 10);
    EXPECT_EQ(rows[0]->message(), longText);
    // Every word is drawn as typed, markup included, on lines within the card.
    vermix::ToastText* text = rows[0]->messageText();
    const QStringList lines = text->linesFor(text->width());
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QLatin1Char(' ')), longText);
    for (const QString& line : lines)
        EXPECT_LE(text->fontMetrics().horizontalAdvance(line), text->width()) << line.toStdString();
}

struct HugeCase {
    const char* name;
    QSize host;
    QString text;
};

void PrintTo(const HugeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HugeToast : public ::testing::TestWithParam<HugeCase> {};

// A name of 10 000 characters quoted in a toast: the card stays within its
// host, cut with an ellipsis, and leaves room for the window below it.
TEST_P(HugeToast, IsBoundedWithinItsWindow)
{
    const HugeCase& c = GetParam();
    ToastService toasts;
    vermix::GlassBackground host {0.6};
    auto* overlay = new ToastOverlay(toasts, &host);
    vermix::testing::renderWidget(host, c.host);
    const QString message = QStringLiteral("Client « ") + c.text + QStringLiteral(" » créé.");
    toasts.show(message, ToastType::success, 60000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->isMoving(); }, 5000));

    ASSERT_EQ(overlay->rows().size(), 1u);
    ToastRow* row = overlay->rows().front();
    const QRect card(row->mapTo(&host, QPoint(0, 0)), row->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), host.size()).contains(card)) << card.width() << "x" << card.height();
    EXPECT_LE(card.width(), ToastOverlay::kMaxCardWidth);
    EXPECT_LE(card.height(), std::min(host.height() - ToastOverlay::kTopPadding, 200));
    EXPECT_EQ(row->message(), message);
    vermix::ToastText* text = row->messageText();
    const QStringList lines = text->linesFor(text->width());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    EXPECT_LE(text->heightForWidth(text->width()), text->height());
    for (const QString& line : lines)
        EXPECT_LE(text->fontMetrics().horizontalAdvance(line), text->width());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HugeToast,
    ::testing::Values(HugeCase {"OneWordInTheWindow", QSize(1024, 700), QString(10000, QLatin1Char('W'))},
                      HugeCase {"WordsInTheWindow", QSize(1024, 700), QStringLiteral("Atelier Vert ").repeated(770)},
                      HugeCase {"LinesInASmallSheet", QSize(360, 150), QStringLiteral("ligne\n").repeated(1700)}),
    [](const ::testing::TestParamInfo<HugeCase>& info) { return std::string(info.param.name); });

TEST_F(ToastOverlayTest, EachKindHasItsSymbolAndColour)
{
    const std::vector<std::pair<ToastType, const char*>> kinds {{ToastType::info, "info.circle.fill"},
                                                                {ToastType::success, "checkmark.circle.fill"},
                                                                {ToastType::warning, "exclamationmark.triangle.fill"},
                                                                {ToastType::error, "xmark.octagon.fill"}};
    for (const auto& [type, symbol] : kinds)
        EXPECT_EQ(ToastRow::symbolFor(type), QString::fromUtf8(symbol));
    EXPECT_EQ(ToastRow::colourFor(ToastType::error), vermix::theme::named(vermix::theme::NamedColor::Red));

    toasts.show(QStringLiteral("Fusion impossible : le compte 411000 est lettré."), ToastType::error, 60000);
    toasts.show(QStringLiteral("Ligne reclassée dans le compte 606100."), ToastType::warning, 60000);
    toasts.show(QStringLiteral("3 ligne(s) lettrée(s)."), ToastType::success, 60000);
    toasts.show(QStringLiteral("Votre session a expiré, merci de vous reconnecter."), ToastType::info, 60000);
    settle();
    EXPECT_FALSE(vermix::testing::shoot(host, QSize(1024, 700), QStringLiteral("toast-overlay")).isEmpty());
}

} // namespace

namespace {

TEST_F(ToastOverlayTest, CardsKeepClearOfTheScreenTitleAndHideWhatLiesBelow)
{
    // A screen's title block under the top centre, as a module screen lays it out.
    QLabel* title = vermix::theme::makeLabel(QStringLiteral("Un titre d'écran assez long pour passer sous les toasts"),
                                            vermix::theme::systemFont(28, QFont::Bold, true), Qt::black, &host);
    vermix::markScreenTitle(title);
    title->setGeometry(200, 20, 700, 40);
    title->show();
    toasts.show(QStringLiteral("Facture comptabilisée."), ToastType::success, 60000);
    settle();
    EXPECT_GE(overlay->geometry().top(), title->geometry().bottom() + 1);

    // Off the title's way, the column keeps its place at the top.
    title->hide();
    toasts.show(QStringLiteral("Encore un message."), ToastType::info, 60000);
    settle();
    EXPECT_EQ(overlay->geometry().top(), ToastOverlay::kTopPadding);

    // The card is opaque: a black page under it does not darken its middle.
    vermix::testing::renderWidget(host, QSize(1024, 700));
    ToastRow* row = overlay->rows().front();
    QImage under(row->size(), QImage::Format_ARGB32_Premultiplied);
    under.fill(Qt::black);
    QPainter painter(&under);
    row->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QColor middle = under.pixelColor(row->width() - 40, row->height() / 2);
    EXPECT_GT(middle.lightness(), 200);
}

} // namespace
