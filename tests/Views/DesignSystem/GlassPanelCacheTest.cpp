// The glass panel's kept picture: the same pixels as the surface drawn whole, and never larger
// than the window, however tall the panel (a long list's content inside a scroll area).

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vermix;

namespace {

QImage transparentImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The panel alone (no backdrop, no children) painted over transparency: the surface itself.
QImage renderPanel(GlassPanel& panel, const QRegion& region = {})
{
    // The region's top-left corner lands on the image's.
    QImage image = transparentImage(region.isEmpty() ? panel.size() : region.boundingRect().size());
    panel.render(&image, QPoint(), region, QWidget::RenderFlags());
    return image;
}

QImage surfaceOf(const GlassPanel& panel)
{
    return renderGlassSurface(panel.size(), 1.0, panel.modifier().surfaceLook()).toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(GlassPanelCache, PanelWithinItsWindowPaintsItsWholeSurfaceAsBefore)
{
    QWidget window;
    window.resize(500, 400);
    auto* panel = new GlassPanel(GlassPanelModifier{24, 0.0}, &window);
    panel->setGeometry(30, 30, 420, 300);
    const QImage painted = renderPanel(*panel);
    EXPECT_EQ(painted, surfaceOf(*panel));
    EXPECT_EQ(panel->cachedImageSize(), panel->size());
}

TEST(GlassPanelCache, TallPanelKeepsOnlyAWindowSizedPartWithTheSamePixels)
{
    // 3 000 px tall in a 1 000 px window: a part painted alone matches the same rows of the
    // whole surface, and the picture kept is no larger than the window.
    QWidget window;
    window.resize(400, 1000);
    auto* panel = new GlassPanel(GlassPanelModifier{24, 0.0}, &window);
    panel->setGeometry(0, 0, 400, 3000);
    const QImage whole = surfaceOf(*panel);
    for (const QRect part : {QRect(0, 0, 400, 600), QRect(0, 1200, 400, 600), QRect(0, 2500, 400, 500), QRect(0, 1450, 400, 40)}) {
        SCOPED_TRACE(part.y());
        const QImage painted = renderPanel(*panel, part);
        EXPECT_EQ(painted, whole.copy(part));
        EXPECT_LE(panel->cachedImageSize().height(), window.height());
        EXPECT_LE(panel->cachedImageSize().width(), window.width());
        EXPECT_FALSE(panel->cachedImageSize().isEmpty());
    }
    // Painting all of it at once (a grab) draws without keeping a picture the panel's height.
    const QImage all = renderPanel(*panel);
    EXPECT_LE(panel->cachedImageSize().height(), window.height());
    int worst = 0;
    for (int y = 0; y < all.height(); y += 37)
        for (int x = 0; x < all.width(); x += 3) {
            const QRgb a = all.pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 1);
}

TEST(GlassPanelCache, PanelFiftyThousandPixelsTallInAScrollAreaHoldsNoImageLargerThanTheWindow)
{
    QWidget window;
    window.resize(640, 480);
    auto* area = new QScrollArea(&window);
    setUpClearScrollArea(area);
    area->setGeometry(window.rect());
    auto* panel = new GlassPanel(GlassPanelModifier{24, 0.0});
    panel->setFixedHeight(50000);
    area->setWidget(panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const qreal dpr = window.devicePixelRatioF();
    const QSize limit = (QSizeF(window.size()) * dpr).toSize();
    QScrollBar* bar = area->verticalScrollBar();
    for (const int value : {0, 25000, 25300, bar->maximum()}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        window.repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->cachedImageSize().isEmpty(); }, 5000));
        EXPECT_LE(panel->cachedImageSize().width(), limit.width());
        EXPECT_LE(panel->cachedImageSize().height(), limit.height());
    }
}
