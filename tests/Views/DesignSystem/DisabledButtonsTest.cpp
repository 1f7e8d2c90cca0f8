// Every button of the glass look is drawn dimmed while the widget is disabled,
// whatever disabled it (the button itself or what holds it), and drawn as
// before once enabled again: the enabled state is the only thing that counts.

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"
#include "support/ScreenFrame.hpp"

#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

// How much a button stands out from the white it is drawn on: the sum, over
// its pixels, of how far each is from white.
qint64 ink(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            sum += (255 - c.red()) + (255 - c.green()) + (255 - c.blue());
        }
    return sum;
}

// `button` on a white card inside `holder`, drawn with what lies around it.
QImage drawn(QWidget& card, QWidget& button)
{
    testing::settleEvents();
    return card.grab(button.geometry().marginsAdded(QMargins(8, 8, 8, 8)).translated(button.parentWidget()->mapTo(&card, QPoint(0, 0))))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST(DisabledButtons, EveryButtonIsDrawnDimmedWhileDisabledAndAsBeforeOnceEnabled)
{
    testing::useAppAppearance();
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] {
        {"primary", [] { return new GlassPrimaryButton(QStringLiteral("Soumettre")); }},
        {"primary with a symbol",
         [] {
             auto* button = new GlassPrimaryButton(QStringLiteral("Ajouter un associé"));
             button->setIcon(icon(QStringLiteral("person.badge.plus"), Qt::white, 14));
             return button;
         }},
        {"primary, busy",
         [] {
             auto* button = new GlassPrimaryButton(QString());
             button->setProgressVisible(true);
             return button;
         }},
        {"plain", [] { return plainButton(QStringLiteral("Annuler"), theme::font(theme::TextStyle::Body), theme::black(0.6)); }},
        {"plain in red with a symbol",
         [] {
             return plainButton(QStringLiteral("Supprimer"), theme::font(theme::TextStyle::Body), theme::named(theme::NamedColor::Red),
                                QStringLiteral("trash"));
         }},
        {"symbol", [] { return symbolButton(QStringLiteral("pencil"), theme::black(0.35), 14, QStringLiteral("Modifier")); }},
        {"busy", [] { return new BusyButton(QStringLiteral("Calculer"), theme::accent(), QStringLiteral("arrow.clockwise"), 60); }},
        {"busy, primary", [] { return new BusyButton(QStringLiteral("Valider"), Qt::white, QString(), 80, true); }},
        {"busy, while busy",
         [] {
             auto* button = new BusyButton(QStringLiteral("Valider"), Qt::white, QString(), 80, true);
             button->setBusy(true);
             return button;
         }},
    };
    for (const Case& c : cases) {
        for (const bool byItsHolder : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (byItsHolder ? ", disabled by its holder" : ""));
            QWidget card;
            card.setAutoFillBackground(true);
            QPalette white = card.palette();
            white.setColor(QPalette::Window, Qt::white);
            card.setPalette(white);
            auto* holder = new QWidget(&card);
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(24, 24, 24, 24);
            QWidget* button = c.make();
            row->addWidget(button);
            // The keyboard stays in a field beside it: no focus ring comes or goes.
            auto* field = new QLineEdit;
            auto* column = new QVBoxLayout(&card);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(field);
            column->addWidget(holder);
            card.resize(320, 150);
            card.show();
            field->setFocus();
            QWidget& disabled = byItsHolder ? *holder : *button;

            const QImage enabled = drawn(card, *button);
            disabled.setEnabled(false);
            const QImage dimmed = drawn(card, *button);
            disabled.setEnabled(true);
            const QImage again = drawn(card, *button);

            EXPECT_NE(dimmed, enabled);
            // Fainter, by a good deal: less of it stands out from the card.
            EXPECT_LT(ink(dimmed), ink(enabled) * 0.8) << ink(dimmed) << " " << ink(enabled);
            // A spinner turns meanwhile; the rest is drawn as it was.
            EXPECT_NEAR(double(ink(again)), double(ink(enabled)), ink(enabled) * 0.02);
        }
    }
}

} // namespace
} // namespace vermix
