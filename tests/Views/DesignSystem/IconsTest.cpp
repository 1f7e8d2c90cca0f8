// Symbols and the application logo: every symbol of the table is a real SVG compiled into the
// resources, symbols are tinted as asked, unknown names fall back, and the logo draws its image
// or, without one, the building-columns symbol in the accent colour.

#include "Views/DesignSystem/AppLogo.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "support/WidgetShots.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <set>

using namespace vermix;

namespace {

// Colour and coverage of the opaque-ish pixels of an image.
struct Ink {
    // Pixels with an alpha of 250 or more.
    int covered = 0;
    // Those among the covered pixels whose red, green or blue strays from the expected colour, so
    // it never exceeds covered.
    int offColour = 0;
};

// Tells apart "nothing was drawn" and "drawn in the wrong colour": a blank image gives 0 and 0, so
// callers check covered before a zero offColour means anything.
Ink inkOf(const QImage& image, const QColor& expected)
{
    Ink ink;
    // ARGB32 keeps the colour channels unmultiplied by alpha, so they compare directly with the
    // expected colour.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Antialiased edges and transparent ground are left out; only nearly opaque pixels can
            // be held to an exact colour.
            if (qAlpha(p) < 250)
                continue;
            ++ink.covered;
            // Two steps of rounding are allowed per channel: for an expected red of 52, 50 to 54
            // pass and 55 counts as off.
            if (std::abs(qRed(p) - expected.red()) > 2 || std::abs(qGreen(p) - expected.green()) > 2
                || std::abs(qBlue(p) - expected.blue()) > 2)
                ++ink.offColour;
        }
    return ink;
}

} // namespace

TEST(Symbols, EveryTableEntryIsARealSvgResource)
{
    ensureViewResources();
    std::set<std::string> seen;
    for (const SymbolIcon& row : symbolTable()) {
        SCOPED_TRACE(row.symbol);
        // insert reports false in second when the name is already in the set, which catches a
        // duplicate row.
        EXPECT_TRUE(seen.insert(row.symbol).second) << "listed twice";
        const QString path = symbolResourcePath(QString::fromLatin1(row.symbol));
        // Existence alone would not do: a lookup that answered with another symbol's file would
        // pass the next check, but not this one.
        EXPECT_EQ(path, QStringLiteral(":/icons/%1.svg").arg(QLatin1String(row.bootstrap)));
        EXPECT_TRUE(QFile::exists(path));
        // The renderer parses the file, so a resource that is present but not readable as SVG
        // fails here.
        QSvgRenderer renderer(path);
        EXPECT_TRUE(renderer.isValid());
    }
    // A contact sheet of the whole table, for the eye.
    const int columns = 8;
    // Rounded up so that a last, partly filled row has room: 17 symbols give (17 + 7) / 8 = 3
    // rows.
    const int rows = int((symbolTable().size() + columns - 1) / columns);
    QImage sheet(columns * 150, rows * 64, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the sheet before the
        // sheet is saved.
        QPainter painter(&sheet);
        painter.setFont(theme::font(theme::TextStyle::Caption2));
        int i = 0;
        for (const SymbolIcon& row : symbolTable()) {
            // Cells fill row by row: i = 10 is column 2 of row 1, at (300, 64).
            const QPoint cell((i % columns) * 150, (i / columns) * 64);
            // 63 is (150 - 24) / 2, which centres the symbol in its cell; it ends at y = 32, above
            // the label that starts at 38.
            painter.drawPixmap(cell + QPoint(63, 8), symbolPixmap(QString::fromLatin1(row.symbol), theme::black(0.8), 24));
            painter.setPen(theme::black(0.6));
            painter.drawText(QRect(cell + QPoint(0, 38), QSize(150, 20)), Qt::AlignCenter, QString::fromLatin1(row.symbol));
            ++i;
        }
    }
    vermix::testing::saveShot(sheet, QStringLiteral("symbols"));

    // The symbols the sidebar draws are all known.
    for (const char* name : {"square.grid.2x2", "rocket", "banknote", "book.closed", "building.columns", "doc.text", "cart",
             "eurosign.circle", "person.2", "checkmark.shield", "chart.bar", "doc.badge.gearshape", "wand.and.stars",
             "building.2", "person.3", "gearshape", "clock.arrow.circlepath"})
        EXPECT_TRUE(isKnownSymbol(QString::fromLatin1(name))) << name;
}

TEST(Symbols, DrawnInTheColourAskedAndFallBackForUnknownNames)
{
    struct Case {
        const char* name;
        bool known;
        QColor colour;
    };
    const Case cases[] = {
        {"house", true, QColor(52, 199, 89)},
        {"checkmark.circle.fill", true, theme::accent()},
        {"no.such.symbol", false, QColor(255, 59, 48)},
        {"", false, QColor(20, 20, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(isKnownSymbol(name), c.known);
        // The fallback path is expected for unknown names, the empty one included, and for
        // "circle", whose own file is the fallback.
        EXPECT_EQ(symbolResourcePath(name) == fallbackSymbolResourcePath(), !c.known || name == QStringLiteral("circle"));
        // 24 logical pixels at a ratio of 2 make the 48 device pixels checked below.
        const QPixmap pixmap = symbolPixmap(name, c.colour, 24, 2.0);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(48, 48));
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
        const Ink ink = inkOf(pixmap.toImage(), c.colour);
        // Without this, an empty pixmap would satisfy the colour check that follows.
        EXPECT_GT(ink.covered, 20) << "the symbol draws something";
        EXPECT_EQ(ink.offColour, 0);

        // The icon renders at any size, sharply, and greys out when disabled.
        const QIcon ic = icon(name, c.colour, 16);
        EXPECT_EQ(ic.pixmap(QSize(32, 32)).size(), QSize(32, 32));
        const QImage disabled = ic.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
        // The highest alpha found anywhere bounds the whole icon: at most 90 of 255, about 35 %,
        // even at its most solid pixel.
        int strongest = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x)
                strongest = std::max(strongest, qAlpha(disabled.pixel(x, y)));
        EXPECT_LE(strongest, 90);
    }
    // A size of zero gives a null pixmap even for a known name.
    EXPECT_TRUE(symbolPixmap(QStringLiteral("house"), Qt::black, 0).isNull());
}

TEST(Symbols, DrawIconsOfTheSameMeaning)
{
    // A merge is not a collapse; a step still to do is not a plain circle.
    const std::pair<const char*, const char*> cases[] = {
        {"arrow.triangle.merge", ":/icons/sign-merge-left.svg"},
        {"circle.dashed", ":/icons/dash-circle-dotted.svg"},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(symbolResourcePath(QString::fromLatin1(name)), QString::fromLatin1(path));
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(path)));
        // "circle" resolves to the fallback file, so this also shows that neither name is merely
        // unknown.
        EXPECT_NE(symbolResourcePath(QString::fromLatin1(name)), symbolResourcePath(QStringLiteral("circle")));
    }
}

TEST(AppLogo, DrawsTheLogoClippedOrTheFallbackSymbol)
{
    struct Case {
        QString resource;
        bool image;
    };
    // The two failing cases differ in kind: a missing compiled resource and a missing file on
    // disk.
    const Case cases[] = {{AppLogo::defaultResource(), true}, {QStringLiteral(":/no-such-logo.svg"), false},
        {QStringLiteral("/nonexistent/logo.png"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource.toStdString());
        AppLogo logo;
        logo.setResource(c.resource);
        EXPECT_EQ(logo.showsLogoImage(), c.image);
        // A transparent window so that clipped corners stay transparent in the grab.
        logo.setAttribute(Qt::WA_TranslucentBackground);
        const QImage shot = vermix::testing::renderWidget(logo, QSize(64, 64));
        if (c.image) {
            vermix::testing::saveShot(shot, QStringLiteral("app-logo"));
            // Rounded corners clipped away; a green ground and a white mark inside.
            EXPECT_LT(qAlpha(shot.pixel(0, 0)), 40);
            EXPECT_LT(qAlpha(shot.pixel(63, 63)), 40);
            const QColor ground = QColor::fromRgb(shot.pixel(10, 32));
            EXPECT_GT(ground.green(), ground.red() + 60);
            EXPECT_GT(ground.green(), ground.blue() + 40);
            // Counts near-white pixels along one row just below the middle, 48 pixels wide from x
            // = 8 to 55; more than 8 must belong to the mark.
            int white = 0;
            for (int x = 8; x < 56; ++x)
                white += qGray(shot.pixel(x, 36)) > 235 ? 1 : 0;
            EXPECT_GT(white, 8);
        } else {
            vermix::testing::saveShot(shot, QStringLiteral("app-logo-fallback"));
            // Any opaque pixel that is not in the accent colour counts as off, so a ground painted
            // behind the symbol would fail too.
            const Ink ink = inkOf(shot, theme::accent());
            EXPECT_GT(ink.covered, 200);
            EXPECT_EQ(ink.offColour, 0);
        }
    }
}
