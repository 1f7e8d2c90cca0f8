// The glass pieces drawn under the offscreen platform: a gallery of every piece is rendered to a
// PNG and its pixels checked against what each piece promises.

#include "Views/DesignSystem/AppLogo.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "support/WidgetShots.hpp"

#include <QPainter>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>

using namespace vermix;

namespace {

// A fixed instant, so that every rendering of the backdrop is the same picture.
constexpr double kFrameTime = 7.0;

int channelDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QColor pixelAt(const QImage& image, QPoint p)
{
    return QColor::fromRgb(image.pixel(p));
}

QPoint topLevelPos(const QWidget* w, QPoint local)
{
    return w->mapTo(w->window(), local);
}

// Every glass piece on one backdrop, laid out like a sign-in panel next to a sidebar.
struct Gallery {
    std::unique_ptr<GlassBackground> root;
    GlassPanel* sidebar = nullptr;
    GlassPanel* panel = nullptr;
    GlassPanel* card = nullptr;
    QWidget* emptyArea = nullptr;
    GlassField* plainField = nullptr;
    GlassField* focusedField = nullptr;
    GlassPrimaryButton* primary = nullptr;
    GlassPrimaryButton* greyed = nullptr;
    GlassPrimaryButton* busy = nullptr;

    Gallery()
    {
        root = std::make_unique<GlassBackground>(1.0);
        root->setClock([] { return kFrameTime; });
        auto* row = new QHBoxLayout(root.get());
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);

        // Sidebar-like column: logo, name, symbol rows.
        auto* side = new QWidget;
        auto* sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(16, 14, 16, 18);
        sideColumn->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        auto* logo = new AppLogo;
        logo->setFixedSize(30, 30);
        header->addWidget(logo);
        header->addWidget(theme::makeLabel(QStringLiteral("Vermix"), theme::systemFont(17, QFont::Bold, true), theme::black(0.88)));
        header->addStretch();
        sideColumn->addLayout(header);
        sideColumn->addSpacing(10);
        const std::pair<const char*, const char*> rows[] = {{"square.grid.2x2", "Dashboard"}, {"rocket", "Lancement"},
            {"banknote", "Trésorerie"}, {"book.closed", "Comptabilité"}, {"building.columns", "Immobilisations"},
            {"doc.text", "Facturation"}, {"cart", "Achats"}, {"eurosign.circle", "Notes de frais"},
            {"person.2", "Ressources humaines"}, {"checkmark.shield", "Sécurité"}, {"chart.bar", "Reporting"},
            {"doc.badge.gearshape", "Déclarations"}, {"wand.and.stars", "Simulateur"}, {"building.2", "Mon entreprise"},
            {"person.3", "Équipe"}, {"gearshape", "Paramètres"}, {"clock.arrow.circlepath", "Mises à jour"}};
        bool first = true;
        for (const auto& [symbol, text] : rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(12);
            auto* tile = new QLabel;
            tile->setFixedSize(30, 30);
            tile->setAlignment(Qt::AlignCenter);
            tile->setPixmap(symbolPixmap(QString::fromUtf8(symbol), first ? theme::accent() : theme::black(0.5), 15));
            line->addWidget(tile);
            line->addWidget(theme::makeLabel(QString::fromUtf8(text),
                theme::systemFont(13, first ? QFont::DemiBold : QFont::Normal), theme::black(first ? 0.92 : 0.65)));
            line->addStretch();
            sideColumn->addLayout(line);
            first = false;
        }
        sideColumn->addStretch();
        sidebar = glassPanel(side, 24);
        sidebar->setFixedWidth(240);
        row->addWidget(sidebar);

        // Detail panel: a sign-in form and a section card.
        auto* detail = new QWidget;
        auto* column = new QVBoxLayout(detail);
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(22);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(6);
        titles->addWidget(theme::makeLabel(QStringLiteral("Connexion"), theme::systemFont(30, QFont::Bold, true), Qt::black));
        titles->addWidget(theme::makeLabel(QStringLiteral("Accédez à votre espace Vermix"), theme::font(theme::TextStyle::Body),
            theme::black(0.55)));
        column->addLayout(titles);

        auto* form = new QHBoxLayout;
        form->setSpacing(28);
        auto* fields = new QVBoxLayout;
        fields->setSpacing(8);
        fields->addWidget(theme::makeLabel(QStringLiteral("Adresse e-mail"), theme::font(theme::TextStyle::Callout, QFont::Medium),
            theme::black(0.75)));
        plainField = new GlassField;
        auto* envelope = new QLabel;
        envelope->setPixmap(symbolPixmap(QStringLiteral("envelope.fill"), theme::black(0.35), 14));
        plainField->addWidget(envelope);
        plainField->addLineEdit(QStringLiteral("nom@entreprise.fr"));
        fields->addWidget(plainField);
        fields->addSpacing(14);
        fields->addWidget(theme::makeLabel(QStringLiteral("Mot de passe"), theme::font(theme::TextStyle::Callout, QFont::Medium),
            theme::black(0.75)));
        auto* password = makePlainLineEdit(QStringLiteral("••••••••"));
        password->setEchoMode(QLineEdit::Password);
        password->setText(QStringLiteral("secret"));
        focusedField = glassFieldStyle(password, true);
        auto* lock = new QLabel;
        lock->setPixmap(symbolPixmap(QStringLiteral("lock.fill"), theme::accent(), 14));
        focusedField->rowLayout()->insertWidget(0, lock);
        auto* eye = new QToolButton;
        eye->setAutoRaise(true);
        eye->setIcon(icon(QStringLiteral("eye.fill"), theme::black(0.4), 14));
        focusedField->addWidget(eye);
        fields->addWidget(focusedField);
        fields->addSpacing(10);
        auto* remember = new QCheckBox(QStringLiteral("Rester connecté"));
        fields->addWidget(remember);
        fields->addSpacing(6);
        primary = new GlassPrimaryButton(QStringLiteral("Se connecter"));
        fields->addWidget(primary);
        form->addLayout(fields, 3);

        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(18);
        greyed = new GlassPrimaryButton(QStringLiteral("Vérifier"));
        greyed->setEnabled(false);
        buttons->addWidget(greyed);
        busy = new GlassPrimaryButton(QStringLiteral("Importer"));
        busy->setProgressVisible(true);
        buttons->addWidget(busy);
        auto* withIcon = new GlassPrimaryButton(QStringLiteral("Ajouter un scénario"));
        withIcon->setIcon(icon(QStringLiteral("plus"), Qt::white, 14));
        withIcon->setIconSize(QSize(14, 14));
        buttons->addWidget(withIcon);
        auto* spinners = new QHBoxLayout;
        spinners->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular));
        spinners->addWidget(new ActivityIndicator(ActivityIndicator::Size::Small));
        spinners->addStretch();
        buttons->addLayout(spinners);
        buttons->addStretch();
        form->addLayout(buttons, 2);
        column->addLayout(form);

        auto* cardBody = new QWidget;
        auto* cardColumn = new QVBoxLayout(cardBody);
        cardColumn->setContentsMargins(0, 0, 0, 0);
        cardColumn->setSpacing(12);
        cardColumn->addWidget(theme::makeLabel(QStringLiteral("Notifications"), theme::font(theme::TextStyle::Headline),
            theme::black(0.86)));
        const std::pair<const char*, QColor> notes[] = {
            {"checkmark.circle.fill", theme::named(theme::NamedColor::Green)},
            {"exclamationmark.triangle.fill", theme::named(theme::NamedColor::Orange)},
            {"xmark.octagon.fill", theme::named(theme::NamedColor::Red)},
            {"info.circle.fill", theme::named(theme::NamedColor::Blue)}};
        auto* symbols = new QHBoxLayout;
        symbols->setSpacing(14);
        for (const auto& [symbol, colour] : notes) {
            auto* l = new QLabel;
            l->setPixmap(symbolPixmap(QString::fromUtf8(symbol), colour, 18));
            symbols->addWidget(l);
        }
        symbols->addWidget(theme::makeLabel(QStringLiteral("<b>Texte reçu tel quel</b> — aucune mise en forme"),
            theme::font(theme::TextStyle::Caption), theme::black(0.5)));
        symbols->addStretch();
        cardColumn->addLayout(symbols);
        card = glassPanel(cardBody, 18, 18);
        column->addWidget(card);

        emptyArea = new QWidget;
        emptyArea->setMinimumHeight(60);
        column->addWidget(emptyArea, 1);

        panel = glassPanel(detail, 24, 0);
        row->addWidget(panel, 1);
    }
};

// The backdrop alone, at the gallery's instant.
QImage backdropOnly(const QSize& size, double intensity = 1.0)
{
    GlassBackground backdrop(intensity);
    backdrop.setClock([] { return kFrameTime; });
    return vermix::testing::renderWidget(backdrop, size);
}

} // namespace

// A label drawn from its cached image looks like the QLabel it stands for, over an opaque ground,
// and follows changes of text, colour, size and state.
TEST(TextLabel, DrawsLikeAPlainLabel)
{
    struct Case {
        const char* name;
        std::function<void(QLabel&)> setUp;
        std::function<void(QLabel&)> change; // after a first paint
    };
    const QString longText = QStringLiteral("Importez la balance de l'exercice précédent pour reprendre tous les soldes, "
                                            "y compris les comptes clients et fournisseurs.");
    const std::vector<Case> cases {
        {"left", [](QLabel&) {}, {}},
        {"centred", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }, {}},
        {"right and bottom", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignBottom); }, {}},
        {"word wrap", [&](QLabel& l) { l.setWordWrap(true); l.setText(longText); }, {}},
        {"margins", [](QLabel& l) { l.setContentsMargins(7, 3, 2, 9); l.setMargin(4); }, {}},
        {"disabled", [](QLabel& l) { l.setEnabled(false); }, {}},
        {"new text", [](QLabel&) {}, [](QLabel& l) { l.setText(QStringLiteral("Solde -32450.00")); }},
        {"new colour", [](QLabel&) {}, [](QLabel& l) { theme::setTextColor(&l, QColor(220, 40, 40)); }},
        {"new size", [&](QLabel& l) { l.setWordWrap(true); l.setText(longText); }, [](QLabel& l) { l.resize(150, 90); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage shots[2];
        for (int i = 0; i < 2; ++i) {
            QWidget ground;
            ground.setAutoFillBackground(true);
            QPalette palette = ground.palette();
            palette.setColor(QPalette::Window, Qt::white);
            ground.setPalette(palette);
            ground.resize(320, 90);
            QLabel* label = i == 0 ? new QLabel(&ground) : new theme::TextLabel(&ground);
            label->setTextFormat(Qt::PlainText);
            label->setText(QStringLiteral("Exercice 2025 — Balance reprise"));
            label->setFont(theme::font(theme::TextStyle::Body));
            theme::setTextColor(label, QColor(30, 30, 30));
            label->setGeometry(0, 0, 320, 90);
            c.setUp(*label);
            shots[i] = vermix::testing::renderWidget(ground, ground.size());
            if (c.change) {
                c.change(*label);
                shots[i] = vermix::testing::renderWidget(ground, ground.size());
            }
            if (i == 1) {
                EXPECT_TRUE(static_cast<theme::TextLabel*>(label)->drawsFromCache());
            }
        }
        int worst = 0;
        int inked = 0;
        for (int y = 0; y < shots[0].height(); ++y)
            for (int x = 0; x < shots[0].width(); ++x) {
                worst = std::max(worst, channelDistance(pixelAt(shots[0], {x, y}), pixelAt(shots[1], {x, y})));
                inked += pixelAt(shots[0], {x, y}) != QColor(Qt::white);
            }
        EXPECT_LE(worst, 2);
        EXPECT_GT(inked, 100);
    }
}

TEST(TextLabel, LeavesRichSelectableAndPictureLabelsToQLabel)
{
    theme::TextLabel label;
    label.setText(QStringLiteral("Total"));
    EXPECT_TRUE(label.drawsFromCache());
    label.setText(QStringLiteral("<b>Total</b>"));
    EXPECT_FALSE(label.drawsFromCache());
    label.setTextFormat(Qt::PlainText);
    EXPECT_TRUE(label.drawsFromCache());
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    EXPECT_FALSE(label.drawsFromCache());
    label.setTextInteractionFlags(Qt::NoTextInteraction);
    label.setPixmap(QPixmap(4, 4));
    EXPECT_FALSE(label.drawsFromCache());
}

TEST(PaintCache, DrawsAgainOnlyWhenSizeOrLookChanges)
{
    QWidget widget;
    widget.resize(40, 20);
    PaintCache cache;
    int draws = 0;
    QColor fill = Qt::red;
    const auto paint = [&](double look) {
        QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::white);
        QPainter painter(&target);
        cache.paint(widget, painter, look, [&](QPainter& p) {
            ++draws;
            p.fillRect(QRect(QPoint(0, 0), widget.size()), fill);
        });
        painter.end();
        return target.pixelColor(widget.width() - 1, widget.height() - 1);
    };
    EXPECT_EQ(paint(0.0), QColor(Qt::red));
    EXPECT_EQ(paint(0.0), QColor(Qt::red));
    EXPECT_EQ(draws, 1);
    fill = Qt::blue;
    EXPECT_EQ(paint(0.5), QColor(Qt::blue));
    EXPECT_EQ(draws, 2);
    widget.resize(60, 30);
    EXPECT_EQ(paint(0.5), QColor(Qt::blue)); // the corner of the new size is drawn
    EXPECT_EQ(draws, 3);
}

TEST(GlassGallery, PanelVeilFieldBordersAndButtonShadowsOverTheBackdrop)
{
    const QSize size(1120, 760);
    Gallery gallery;
    const QImage shot = vermix::testing::renderWidget(*gallery.root, size);
    const QString path = vermix::testing::saveShot(shot, QStringLiteral("design-gallery"));
    ASSERT_FALSE(path.isEmpty());
    const QImage backdrop = backdropOnly(size);
    const QColor accent = theme::accent();

    // The panel's material is a light veil over the backdrop, not an opaque fill: each channel is
    // the backdrop's lifted towards white by the material's opacity. Probe where the backdrop is
    // most colourful under the panel's empty area.
    const QRect area(topLevelPos(gallery.emptyArea, QPoint(0, 0)), gallery.emptyArea->size());
    QPoint inside = area.center();
    for (int y = area.top() + 4; y < area.bottom() - 4; y += 5)
        for (int x = area.left() + 4; x < area.right() - 4; x += 5)
            if (channelDistance(pixelAt(backdrop, {x, y}), QColor(250, 250, 250))
                > channelDistance(pixelAt(backdrop, inside), QColor(250, 250, 250)))
                inside = {x, y};
    const QColor under = pixelAt(backdrop, inside);
    const QColor seen = pixelAt(shot, inside);
    const qreal veil = ultraThinMaterial().alphaF();
    for (const auto& [b, s] : {std::pair{under.red(), seen.red()}, {under.green(), seen.green()}, {under.blue(), seen.blue()}})
        EXPECT_NEAR(s, b + (255 - b) * veil, 2.0);
    EXPECT_GT(channelDistance(under, QColor(250, 250, 250)), 12) << "the probe must sit on colour";

    // The panel casts its soft shadow below it.
    const QPoint belowPanel = topLevelPos(gallery.panel, QPoint(gallery.panel->width() / 2, gallery.panel->height() + 5));
    EXPECT_LT(qGray(shot.pixel(belowPanel)), qGray(backdrop.pixel(belowPanel)) - 3);

    // Focused field: its border is the accent colour at its outer pixel; unfocused: a faint
    // neutral line, far from the accent.
    const auto borderPixel = [&](const GlassField* field) {
        return pixelAt(shot, topLevelPos(field, QPoint(0, field->height() / 2)));
    };
    EXPECT_LE(channelDistance(borderPixel(gallery.focusedField), accent), 3);
    EXPECT_GT(channelDistance(borderPixel(gallery.plainField), accent), 60);
    // The focused field glows in the accent below its edge; the plain one does not.
    const auto glowPixel = [&](const GlassField* field) {
        return pixelAt(shot, topLevelPos(field, QPoint(field->width() / 2, field->height() + 2)));
    };
    const auto backdropBelow = [&](const GlassField* field) {
        return pixelAt(shot, topLevelPos(field, QPoint(field->width() / 2, field->height() + 9)));
    };
    EXPECT_LT(channelDistance(glowPixel(gallery.focusedField), accent), channelDistance(backdropBelow(gallery.focusedField), accent) - 4);
    EXPECT_LE(channelDistance(glowPixel(gallery.plainField), backdropBelow(gallery.plainField)), 3);

    // The same window without the two buttons shows what lies under them.
    for (QWidget* button : {static_cast<QWidget*>(gallery.primary), static_cast<QWidget*>(gallery.greyed)}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        button->hide();
    }
    const QImage bare = vermix::testing::renderWidget(*gallery.root, size);

    // Primary button: accent at the top of its gradient, a shadow in the accent underneath.
    const auto inPrimary = [&](int x, int y) { return topLevelPos(gallery.primary, QPoint(x, y)); };
    EXPECT_LE(channelDistance(pixelAt(shot, inPrimary(gallery.primary->width() / 2, 3)), accent), 6);
    const QPoint underPrimary = inPrimary(gallery.primary->width() / 2, gallery.primary->height() + 3);
    EXPECT_LT(channelDistance(pixelAt(shot, underPrimary), accent), channelDistance(pixelAt(bare, underPrimary), accent) - 10);

    // Grey look: black at 15 % over what lies under it, and no shadow at all.
    const auto inGrey = [&](int x, int y) { return topLevelPos(gallery.greyed, QPoint(x, y)); };
    const QPoint fill = inGrey(gallery.greyed->width() / 4, 6);
    EXPECT_NEAR(pixelAt(shot, fill).red(), pixelAt(bare, fill).red() * 0.85, 2);
    EXPECT_NEAR(pixelAt(shot, fill).green(), pixelAt(bare, fill).green() * 0.85, 2);
    EXPECT_NEAR(pixelAt(shot, fill).blue(), pixelAt(bare, fill).blue() * 0.85, 2);
    for (const int dy : {1, 3, 6}) {
        const QPoint below = inGrey(gallery.greyed->width() / 2, gallery.greyed->height() + dy);
        EXPECT_LE(channelDistance(pixelAt(shot, below), pixelAt(bare, below)), 1) << dy;
    }
}

TEST(GlassBackground, FrameFollowsTheBlobTable)
{
    // Positions are the orbit formula: centre of the area plus the radius, flattened to 70 %
    // vertically, at angle phase + 2πt/speed.
    const GlassBlob& blue = GlassBackdropRenderer::blobs()[0];
    struct Case {
        QSizeF area;
        double t;
        QPointF centre;
    };
    const Case cases[] = {
        {{800, 600}, 0.0, {400 + 260, 300}},
        {{800, 600}, 4.5, {400, 300 + 0.7 * 260}}, // a quarter of an 18 s revolution
        {{800, 600}, 18.0, {400 + 260, 300}},      // a whole revolution
        {{1200, 900}, 9.0, {600 - 260, 450}},      // a larger window moves the orbit's centre
    };
    for (const Case& c : cases) {
        const QPointF p = GlassBackdropRenderer::blobCentre(blue, c.area, c.t);
        EXPECT_NEAR(p.x(), c.centre.x(), 1e-6) << c.t;
        EXPECT_NEAR(p.y(), c.centre.y(), 1e-6) << c.t;
    }
}

TEST(GlassBackground, PaintsTheBlobsWhereTheClockPutsThem)
{
    // Half an orbit apart (9 s), at instants when every other disc is far away: the light-blue
    // disc colours the place the clock puts it at, and leaves its former place to the flat base.
    const QSize size(1280, 800);
    const GlassBlob& blue = GlassBackdropRenderer::blobs()[0];
    const double times[] = {36.0, 45.0};
    QImage frames[2];
    for (int i = 0; i < 2; ++i) {
        GlassBackground backdrop;
        backdrop.setClock([t = times[i]] { return t; });
        frames[i] = vermix::testing::renderWidget(backdrop, size);
        vermix::testing::saveShot(frames[i], QStringLiteral("backdrop-t%1").arg(int(times[i])));
    }
    const QColor base(250, 250, 250);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(times[i]);
        const QPoint at = GlassBackdropRenderer::blobCentre(blue, QSizeF(size), times[i]).toPoint();
        const QColor here = pixelAt(frames[i], at);
        // Coloured, and bluish, where the disc is.
        EXPECT_GT(channelDistance(here, base), 25);
        EXPECT_GT(here.blue() - here.red(), 15);
        EXPECT_LE(channelDistance(pixelAt(frames[1 - i], at), base), 4);
    }
    // Two backdrops at the same instant are the same picture.
    EXPECT_EQ(backdropOnly(size), backdropOnly(size));
}

TEST(GlassBackground, PartialRepaintInPlaceMatchesTheWholeFrame)
{
    // A 24-bit target cannot take the frame in place: it gets the whole frame copied in. A 32-bit
    // one is drawn in place, and a partial repaint touches its region and nothing else.
    const QSize size(333, 211);
    const double t = 77.25;
    GlassBackdropRenderer copied;
    QImage reference(size, QImage::Format_RGB888);
    {
        QPainter painter(&reference);
        copied.paint(painter, QRect(QPoint(0, 0), size), t, 1.0);
    }
    reference = reference.convertToFormat(QImage::Format_RGB32);

    GlassBackground backdrop;
    backdrop.setClock([t] { return t; });
    backdrop.resize(size);
    const QPoint offset(5, 9);
    const QRegion dirty = QRegion(3, 4, 50, 31) + QRegion(101, 150, 77, 40) + QRegion(330, 0, 3, 211);
    QImage target(size + QSize(10, 20), QImage::Format_ARGB32_Premultiplied);
    target.fill(QColor(255, 0, 255));
    backdrop.render(&target, offset, dirty, QWidget::DrawWindowBackground);
    // The region's top-left corner lands on the offset.
    const QPoint shift = offset - dirty.boundingRect().topLeft();
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QPoint p(x, y);
            const QRgb expected = dirty.contains(p - shift) ? reference.pixel(p - shift) : qRgb(255, 0, 255);
            ASSERT_EQ(target.pixel(p), expected) << x << "," << y;
        }
}

TEST(GlassBackground, IntensityZeroLeavesTheFlatBase)
{
    const QImage flat = backdropOnly(QSize(400, 300), 0.0);
    for (int y = 0; y < flat.height(); y += 7)
        for (int x = 0; x < flat.width(); x += 7)
            ASSERT_LE(channelDistance(pixelAt(flat, {x, y}), QColor(250, 250, 250)), 1) << x << "," << y;
    // With colour, the same frame is not flat.
    const QImage coloured = backdropOnly(QSize(400, 300), 0.6);
    EXPECT_GT(channelDistance(pixelAt(coloured, {200, 150}), QColor(250, 250, 250)), 5);
}

TEST(GlassBackground, FrameIntervalFollowsTheDisplayRefresh)
{
    // Whole divisions of the refresh, at most 24 frames a second; an unknown rate counts as 60 Hz.
    const std::pair<qreal, int> cases[] = {{60.0, 50}, {59.94, 50}, {120.0, 42}, {144.0, 42}, {75.0, 53}, {50.0, 60},
        {24.0, 42}, {0.0, 50}};
    for (const auto& [refresh, interval] : cases)
        EXPECT_EQ(GlassBackground::frameIntervalFor(refresh), interval) << refresh;
}

TEST(GlassBackground, AnimatesOnlyWhileShownAndNotMinimised)
{
    // The backdrop as its own window, and as a child of a window (the shell's case).
    for (const bool asChild : {false, true}) {
        SCOPED_TRACE(asChild ? "child" : "window");
        QWidget host;
        GlassBackground* backdrop = asChild ? new GlassBackground(0.6, &host) : new GlassBackground(1.0);
        std::unique_ptr<GlassBackground> owned(asChild ? nullptr : backdrop);
        QWidget* window = asChild ? &host : backdrop;
        window->resize(320, 200);
        if (asChild)
            backdrop->setGeometry(0, 0, 320, 200);

        EXPECT_FALSE(backdrop->isAnimating());
        window->show();
        EXPECT_TRUE(backdrop->isAnimating());
        // Appearing counts as input: the first frames come at the pace kept for busy moments.
        EXPECT_EQ(backdrop->frameInterval(),
                  std::max(GlassBackground::frameIntervalFor(backdrop->screen()->refreshRate()),
                           GlassBackground::kBusyFrameIntervalMs));

        window->showMinimized();
        EXPECT_FALSE(backdrop->isAnimating());
        window->showNormal();
        EXPECT_TRUE(backdrop->isAnimating());

        window->hide();
        EXPECT_FALSE(backdrop->isAnimating());
        window->show();
        EXPECT_TRUE(backdrop->isAnimating());

        if (asChild) {
            backdrop->hide();
            EXPECT_FALSE(backdrop->isAnimating());
            backdrop->show();
            EXPECT_TRUE(backdrop->isAnimating());
        }
    }
}

TEST(GlassBackground, RedrawsOnItsTimer)
{
    GlassBackground backdrop;
    int frames = 0;
    double now = 0.0;
    backdrop.setClock([&] {
        ++frames;
        return now += 0.05;
    });
    backdrop.resize(200, 120);
    backdrop.show();
    frames = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames >= 2; }, 5000));
    backdrop.hide();
    EXPECT_FALSE(backdrop.isAnimating()); // no timer left to draw a frame
    frames = 0;
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 0);
}

TEST(GlassPanel, PaddingInsetsTheContent)
{
    // Absent padding and padding 0 both let the content reach the panel's edge.
    const std::pair<std::optional<qreal>, int> cases[] = {{std::nullopt, 0}, {0.0, 0}, {18.0, 18}};
    for (const auto& [padding, inset] : cases) {
        QWidget host;
        auto* content = new QWidget;
        GlassPanel* panel = glassPanel(content, 18, padding, &host);
        panel->setGeometry(20, 20, 300, 200);
        host.resize(340, 240);
        host.show();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(content->geometry(), QRect(inset, inset, 300 - 2 * inset, 200 - 2 * inset));
    }
}

TEST(GlassShadow, FollowsItsTarget)
{
    QWidget host;
    host.resize(400, 300);
    auto* panel = new GlassPanel(GlassPanelModifier{16, std::nullopt}, &host);
    panel->setGeometry(40, 40, 200, 120);
    host.show();
    QWidget* surface = panel->shadow()->surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->parentWidget(), &host);
    EXPECT_TRUE(surface->isVisible());
    const QRect around = surface->geometry();
    EXPECT_TRUE(around.contains(panel->geometry().adjusted(0, 0, 0, 8)));

    panel->setGeometry(100, 90, 160, 80);
    EXPECT_EQ(surface->geometry().center(), panel->geometry().center());
    // Directly below its panel, so it never covers it.
    const QObjectList& siblings = host.children();
    EXPECT_EQ(siblings.indexOf(surface) + 1, siblings.indexOf(panel));

    panel->hide();
    EXPECT_FALSE(surface->isVisible());
    panel->show();
    EXPECT_TRUE(surface->isVisible());

    QWidget other;
    panel->setParent(&other);
    EXPECT_EQ(surface->parentWidget(), &other);
    delete panel;
    EXPECT_EQ(other.findChildren<QWidget*>().size(), 0);

    // A splitter takes every child widget for a pane: a panel there casts no shadow.
    QSplitter splitter;
    auto* inSplitter = new GlassPanel(GlassPanelModifier{16, std::nullopt});
    splitter.addWidget(inSplitter);
    splitter.addWidget(new QWidget);
    EXPECT_EQ(splitter.count(), 2);
    EXPECT_EQ(inSplitter->shadow()->surface(), nullptr);
}

// A repaint of part of the screen shows the shadow as a whole repaint does,
// whether the part lies under the panel (where the shadow skips drawing), on
// its edge, at its rounded corners or around it.
TEST(GlassShadow, APartialRepaintShowsWhatAWholeOneShows)
{
    QWidget host;
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(QColor(236, 240, 246)));
    host.resize(400, 300);
    auto* panel = new GlassPanel(GlassPanelModifier{16, std::nullopt}, &host);
    panel->setGeometry(60, 60, 240, 160);
    host.show();
    const QImage whole = host.grab().toImage();
    const QRect p = panel->geometry();
    const std::vector<std::pair<const char*, QRect>> parts {
        {"inside the panel", p.adjusted(30, 30, -30, -30)},
        {"inside, along the top edge", QRect(p.left() + 40, p.top() + 1, 100, 20)},
        {"across the bottom edge", QRect(p.left() + 40, p.bottom() - 10, 100, 30)},
        {"a rounded corner, inside the bounds", QRect(p.topLeft(), QSize(6, 6))},
        {"the bottom-right corner", QRect(p.bottomRight() - QPoint(10, 10), QSize(24, 24))},
        {"the whole panel and its shadow", p.adjusted(-30, -30, 30, 30)},
    };
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(host.grab(part).toImage(), whole.copy(part));
    }
}

TEST(GlassShadow, StaysHiddenWithAPanelHiddenBeforeItsWindowShows)
{
    QWidget host;
    host.resize(400, 300);
    auto* panel = new GlassPanel(GlassPanelModifier{16, std::nullopt}, &host);
    panel->setGeometry(40, 40, 200, 120);
    panel->hide();
    host.show();
    QWidget* surface = panel->shadow()->surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->isVisible());
    host.hide();
    panel->show();
    host.show();
    EXPECT_TRUE(surface->isVisible());
}

TEST(GlassPrimaryButton, PressScalesOnlyWhenEnabled)
{
    // A disabled widget gets no press at all, so nothing can animate it.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        QWidget host;
        auto* button = new GlassPrimaryButton(QStringLiteral("Valider"), &host);
        button->setEnabled(enabled);
        button->move(20, 20);
        host.resize(240, 120);
        host.show();

        QTest::mousePress(button, Qt::LeftButton);
        EXPECT_EQ(button->isDown(), enabled);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->pressProgress() == (enabled ? 1.0 : 0.0); }, 5000));
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->pressProgress() == 0.0; }, 5000));
    }
}

TEST(GlassPrimaryButton, ShadowOnlyWhileEnabled)
{
    // Disabled by itself or by what holds it, the shadow goes; it comes back with the button.
    QWidget host;
    auto* holder = new QWidget(&host);
    auto* button = new GlassPrimaryButton(QStringLiteral("Fusionner"), holder);
    host.resize(240, 120);
    host.show();
    QWidget* surface = button->findChild<GlassShadow*>()->surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isVisible());
    button->setEnabled(false);
    EXPECT_FALSE(surface->isVisible());
    button->setEnabled(true);
    EXPECT_TRUE(surface->isVisible());
    holder->setEnabled(false);
    EXPECT_FALSE(surface->isVisible());
    holder->setEnabled(true);
    EXPECT_TRUE(surface->isVisible());
}

TEST(GlassField, FocusWidensTheBorderAndCanFollowAnEditor)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new GlassField;
    QLineEdit* edit = field->addLineEdit(QStringLiteral("Code"));
    field->followFocusOf(edit);
    auto* other = new QLineEdit;
    column->addWidget(field);
    column->addWidget(other);
    window.resize(320, 160);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->focusProgress() == 1.0; }, 5000));

    other->setFocus();
    EXPECT_FALSE(field->isFocused());
    // The change is animated, not immediate.
    EXPECT_DOUBLE_EQ(field->focusProgress(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->focusProgress() == 0.0; }, 5000));

    // A click on the row's padding types into its field.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(field->isFocused());
}

TEST(SlimScrollBars, ThinWithoutArrowsInsideTheCornersAndOnlyOnOverflow)
{
    QScrollArea area;
    setUpClearScrollArea(&area);
    auto* content = new QWidget;
    content->setMinimumHeight(100);
    area.setWidget(content);
    area.resize(300, 400);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible()); // the content fits

    content->setMinimumHeight(3000);
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }, 5000));
    EXPECT_LE(bar->width(), 10);

    // No arrow buttons at the ends: the first and last points of the bar stay
    // clear, and the handle is drawn between them.
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto inked = [&image](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    };
    EXPECT_EQ(inked(0, 10), 0);
    EXPECT_EQ(inked(image.height() - 10, image.height()), 0);
    EXPECT_GT(inked(10, image.height() - 10), 20);
}

TEST(ContinuousRoundedRect, StaysInsideItsRectangle)
{
    struct Case {
        QRectF rect;
        qreal radius;
    };
    for (const Case& c : {Case{{0, 0, 200, 100}, 24}, Case{{10, 10, 30, 30}, 12}, Case{{0, 0, 120, 18}, 9}, Case{{0, 0, 50, 40}, 0}}) {
        const QPainterPath path = continuousRoundedRect(c.rect, c.radius);
        EXPECT_TRUE(c.rect.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(path.boundingRect())) << c.radius;
        EXPECT_TRUE(path.contains(c.rect.center()));
        // The corner is cut exactly when a radius is asked.
        EXPECT_EQ(path.contains(c.rect.topLeft() + QPointF(0.5, 0.5)), c.radius == 0) << c.radius;
    }
}

// Filled in parts (two rounded ends and the rectangle between), a rounded
// rectangle on whole pixels is the same pixels as its path filled whole, at
// any scale, for wide rows, tall cards, capsules and shapes too narrow to part.
TEST(DesignSystem, ARoundedRectFilledInPartsIsThePathFilledWhole)
{
    struct Case {
        QRect rect;
        qreal radius;
    };
    const Case cases[] = {{{17, 3, 1100, 28}, 8}, {{0, 0, 640, 30}, 8},   {{5, 2, 300, 61}, 16}, {{3, 1, 90, 22}, 11},
                          {{2, 2, 40, 28}, 8},    {{1, 1, 500, 26}, 0},   {{0, 5, 200, 9}, 12}};
    const QColor colours[] = {QColor(0, 0, 0, 5), QColor(10, 132, 255, 31), QColor(255, 255, 255, 140), QColor(20, 30, 40)};
    for (const qreal scale : {1.0, 2.0, 1.5}) {
        for (const Case& c : cases) {
            for (const QColor& colour : colours) {
                const auto render = [&](bool parts) {
                    QImage image(QSize(1200, 80) * scale, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(scale);
                    image.fill(QColor(236, 240, 245));
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    if (parts)
                        fillContinuousRoundedRect(painter, c.rect, c.radius, colour);
                    else
                        painter.fillPath(continuousRoundedRect(QRectF(c.rect), c.radius), colour);
                    painter.end();
                    return image;
                };
                EXPECT_EQ(render(true), render(false)) << c.rect.width() << "x" << c.rect.height() << " radius " << c.radius
                                                       << " scale " << scale << " alpha " << colour.alpha();
            }
        }
    }
}
