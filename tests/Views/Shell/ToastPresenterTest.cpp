// The toasts follow the window the user looks at, under the offscreen
// platform: a window-modal sheet over the main window, a sheet that closes or
// is deleted while shown, a window of its own in front, and a layer put over
// the main window's content after the toasts.

#include "Views/Shell/ToastPresenter.hpp"

#include "Services/ToastService.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Shell/ToastOverlay.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using vermix::ToastPresenter;
using vermix::ToastRow;
using vermix::ToastService;
using vermix::ToastType;

constexpr int kWaitMs = 5000;

const QString kRefusal = QStringLiteral("Sélectionnez un véhicule et une distance en km.");

// The card of `message` drawn on `window`: shown, inside it and on top there.
ToastRow* cardOn(QWidget& window, const QString& message)
{
    for (ToastRow* row : window.findChildren<ToastRow*>()) {
        if (!row->isVisible() || row->message() != message)
            continue;
        const QRect card(row->mapTo(&window, QPoint(0, 0)), row->size());
        QWidget* top = window.childAt(card.center());
        if (window.rect().contains(card) && top && (top == row || row->isAncestorOf(top)))
            return row;
    }
    return nullptr;
}

class ToastPresenterTest : public ::testing::Test {
protected:
    ToastService toasts;
    vermix::GlassBackground home {0.6};
    ToastPresenter* presenter = new ToastPresenter(toasts, home);

    void SetUp() override
    {
        vermix::testing::renderWidget(home, QSize(1024, 700));
        home.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &home; }, kWaitMs));
    }

    // A form sheet over `parent`'s window, as the modules open theirs.
    QDialog* openSheet(QWidget& parent)
    {
        auto* sheet = new QDialog(&parent);
        QVBoxLayout* column = vermix::sheetframe::titledColumn(*sheet, QStringLiteral("Ajouter une ligne")).body;
        auto* distance = new QLineEdit;
        distance->setMinimumWidth(360);
        column->addWidget(distance);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, kWaitMs));
        return sheet;
    }
};

TEST_F(ToastPresenterTest, ARefusalUnderASheetIsDrawnOnTheSheetThenReturnsWhenItCloses)
{
    QDialog* sheet = openSheet(home);
    toasts.show(kRefusal, ToastType::error, 60000);
    EXPECT_TRUE(cardOn(*sheet, kRefusal));
    EXPECT_FALSE(cardOn(home, kRefusal));
    EXPECT_EQ(presenter->host(), sheet);

    sheet->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(home, kRefusal); }, kWaitMs));
    EXPECT_EQ(presenter->host(), &home);
    delete sheet;
}

TEST_F(ToastPresenterTest, ASheetDeletedWhileShownGivesItsToastsBack)
{
    QPointer<QDialog> sheet = openSheet(home);
    toasts.show(kRefusal, ToastType::error, 60000);
    ASSERT_TRUE(cardOn(*sheet, kRefusal));
    delete sheet.data();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(home, kRefusal); }, kWaitMs));

    // The toast still goes away when its time comes, wherever it is drawn.
    toasts.remove(toasts.toasts().front().id);
    EXPECT_FALSE(cardOn(home, kRefusal));
}

TEST_F(ToastPresenterTest, AWindowOfItsOwnInFrontTakesTheToastsEvenWithASheetOnTheMainWindow)
{
    QDialog* sheet = openSheet(home);
    QWidget settings(nullptr, Qt::Window);
    settings.resize(600, 500);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &settings; }, kWaitMs));

    toasts.show(QStringLiteral("Vermix est à jour (version 1.0.0)."), ToastType::info, 60000);
    EXPECT_TRUE(cardOn(settings, QStringLiteral("Vermix est à jour (version 1.0.0).")));
    EXPECT_FALSE(cardOn(*sheet, QStringLiteral("Vermix est à jour (version 1.0.0).")));

    // Back on the main window, the sheet over it is in front.
    sheet->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(*sheet, QStringLiteral("Vermix est à jour (version 1.0.0).")); },
                                kWaitMs));
    delete sheet;
}

TEST_F(ToastPresenterTest, ALayerPutOverTheContentLaterStaysUnderTheToasts)
{
    toasts.show(kRefusal, ToastType::error, 60000);
    ASSERT_TRUE(cardOn(home, kRefusal));
    auto* layer = new QWidget(&home);
    layer->setGeometry(home.rect());
    layer->setAutoFillBackground(true);
    layer->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(home, kRefusal); }, kWaitMs));
}

} // namespace
