// Every character the program writes, in its texts and symbols, has a glyph
// in the fonts it is installed with (DejaVu and Noto): none is drawn as an
// empty box on a Debian desktop.

#include "Views/DesignSystem/Theme.hpp"
#include "support/Glyphs.hpp"
#include "support/ScreenFrame.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(Glyphs, EveryCharacterOfTheProgramsTextsIsDrawn)
{
    testing::useAppAppearance();
    const QFont body = theme::font(theme::TextStyle::Body);
    // The check tells a box from a glyph: a private character no font draws, beside letters all do.
    EXPECT_EQ(testing::undrawable(QStringLiteral("Tout est classé \uE000"), body).toStdString(), "\uE000");

    const QString sources = QDir(QStringLiteral(VERMIX_FIXTURES_DIR "/../../src")).canonicalPath();
    ASSERT_FALSE(sources.isEmpty());
    int files = 0;
    QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.hpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ++files;
        EXPECT_EQ(testing::undrawable(QString::fromUtf8(file.readAll()), body).toStdString(), "")
            << QDir(sources).relativeFilePath(file.fileName()).toStdString();
    }
    EXPECT_GT(files, 100);
}

} // namespace
} // namespace vermix
