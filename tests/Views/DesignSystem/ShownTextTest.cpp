// Texts from the server as the design system shows them: the characters that
// would reorder or hide what a text says are not drawn, a text of any length
// stays within the room its window has, and markup in a tooltip reads as
// written.

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "support/ScreenFrame.hpp"
#include "support/WidgetShots.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vermix;

namespace {

// A name that would read "exe.gpj" reversed, with zero-width characters in it.
const QString kReversing = QString::fromUtf8("\u202Egpj.exe\u200B \u2066Cie\u2069");
const QString kAsWritten = QStringLiteral("gpj.exe Cie");

QImage labelPicture(const QString& text, bool wrap)
{
    QWidget ground;
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, Qt::white);
    ground.setPalette(palette);
    QLabel* label = theme::makeLabel(text, theme::font(theme::TextStyle::Body), Qt::black, &ground);
    label->setWordWrap(wrap);
    label->setGeometry(0, 0, 240, 40);
    return vermix::testing::renderWidget(ground, QSize(240, 40));
}

QImage rowPicture(const QString& text)
{
    QImage image(240, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawRowText(painter, image.rect(), text, theme::font(theme::TextStyle::Body), Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    return image;
}

} // namespace

TEST(ShownText, CharactersThatReorderOrHideATextAreNotDrawn)
{
    const std::pair<const char*, std::function<QImage(const QString&)>> drawers[] = {
        {"label", [](const QString& text) { return labelPicture(text, false); }},
        {"wrapped label", [](const QString& text) { return labelPicture(text, true); }},
        {"row", rowPicture},
    };
    for (const auto& [name, draw] : drawers) {
        SCOPED_TRACE(name);
        const QImage written = draw(kAsWritten);
        EXPECT_EQ(draw(kReversing), written);
        EXPECT_NE(draw(QStringLiteral("exe.gpj Cie")), written); // the pictures do tell texts apart
    }
    EXPECT_EQ(fitText(QFontMetrics(theme::font(theme::TextStyle::Body)), kReversing, 1000), kAsWritten);
}

TEST(ShownText, ALabelOfAnyLengthStaysWithinItsWindow)
{
    const QString longName = QStringLiteral("Compte ") + QString(10000, QLatin1Char('W'));
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        QLabel* label = theme::makeLabel(longName, theme::font(theme::TextStyle::Body), Qt::black);
        label->setWordWrap(wrap);
        row->addWidget(label, 1);
        auto* button = new QPushButton(QStringLiteral("Synchroniser"));
        row->addWidget(button);
        EXPECT_LT(window.minimumSizeHint().width(), 480);
        vermix::testing::renderWidget(window, QSize(480, 400));
        EXPECT_LE(button->geometry().right(), window.width());
        EXPECT_LT(label->width(), label->fontMetrics().horizontalAdvance(longName));
        if (wrap) {
            // The one long word is broken inside: as many lines as it takes, all within the width.
            EXPECT_GT(label->heightForWidth(label->width()), 20 * label->fontMetrics().lineSpacing());
        } else {
            EXPECT_LT(label->sizeHint().height(), 3 * label->fontMetrics().lineSpacing());
        }
    }
}

TEST(ShownText, MarkupInATooltipReadsAsWritten)
{
    QPushButton button(QStringLiteral("Modifier"));
    button.setToolTip(plainToolTip(QStringLiteral("Modifier <b>Gras</b> & Cie") + QChar(0x202E)));
    vermix::testing::renderWidget(button, QSize(120, 30));
    EXPECT_EQ(vermix::testing::shownToolTip(&button), QStringLiteral("Modifier <b>Gras</b> & Cie"));
}

TEST(ShownText, AnIconButtonNamingARecordShowsItsNameAsWritten)
{
    // The inventory's and the asset detail's buttons quote the asset's name.
    std::unique_ptr<QToolButton> button(
        symbolButton(QStringLiteral("ellipsis.circle"), theme::black(0.4), 16, QStringLiteral("Pointer <b>Presse</b> & Cie")));
    vermix::testing::renderWidget(*button, QSize(28, 28));
    EXPECT_EQ(vermix::testing::shownToolTip(button.get()), QStringLiteral("Pointer <b>Presse</b> & Cie"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Pointer <b>Presse</b> & Cie"));
}
