// The launch-centre screen over a view model loaded from the fake server,
// drawn under the offscreen platform: the score ring, the value sets of the
// blocks, the buttons in each state, and a screenshot of the loaded screen.

#include "ViewModels/Home/LaunchCenterViewModel.hpp"
#include "Views/Home/LaunchCenterView.hpp"
#include "Views/Home/ScoreRing.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>

using namespace vermix;
namespace shots = vermix::testing;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;
using vermix::testing::ModuleRig;
using vermix::testing::runTask;

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// The first path serves the record the screen shows, the second the PDF bytes of the export.
const std::string kCenter = "/api/v1/commercialization/launch-center";
const std::string kPdf = "/api/v1/commercialization/export/readiness-pdf";

// Loads and exports go through the rig's own view model, and the save panel is replaced for the
// life of the fixture. As no screen exists before show(), a test can set its replies first.
class LaunchScreenTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    ModuleRig<LaunchCenterViewModel> rig;
    std::unique_ptr<FakeServer>& server = rig.server;
    // References into the rig, so the tests and the screen work on the same objects.
    std::unique_ptr<LaunchCenterViewModel>& vm = rig.vm;
    ToastService& toast = rig.toast;
    // Empty unless a test sets it. The panel reads it when it is asked, so a path set after the
    // fixture is built still counts.
    std::optional<QString> chosenPath;
    // The save panel the screen installs answers `chosenPath`.
    shots::ScopedSavePanel panel {[this](const QString&) { return chosenPath; }};
    // Null until show() runs; named() needs it too.
    LaunchCenterView* screen = nullptr;
    std::unique_ptr<shots::ScreenFrame> frame;

    // The screen in a scroll area, as its host shows it, inside the shell's panel.
    void show(QSize size = QSize(1180, 1500))
    {
        screen = new LaunchCenterView(*vm);
        frame = std::make_unique<shots::ScreenFrame>(screen, shots::ScreenFrame::Options {QSize(), true});
        shots::renderWidget(frame->root(), size);
    }

    // Looks through all levels below the screen by type and object name. T may be a base class:
    // QWidget also finds labels and other subclasses of that name.
    template <class T>
    QList<T*> named(const char* name) const
    {
        return screen->findChildren<T*>(q(name));
    }

    // The screen refers to the rig's view model, so it is destroyed while the rig is still whole.
    void TearDown() override { frame.reset(); }
};

TEST_F(LaunchScreenTest, LoadedScreenShowsEveryBlockOfTheRecord)
{
    show();
    runTask(vm->load());
    // The blocks appear only with the record, after the render in show(), so a second one lays
    // them out for the screenshot.
    const QImage image = shots::renderWidget(frame->root(), QSize(1180, 1500));
    EXPECT_FALSE(shots::saveShot(image, q("launch-centre")).isEmpty());

    const auto rings = screen->findChildren<ScoreRing*>();
    ASSERT_EQ(rings.size(), 1);
    EXPECT_EQ(rings[0]->scoreText(), q("78%"));
    // 78 lies in the orange band, which runs from 65 to 84.
    EXPECT_EQ(rings[0]->arcColour(), theme::named(theme::NamedColor::Orange));

    // Notification symbols by level, in the order received.
    const auto panel = screen->findChild<QWidget*>(q("notifications"));
    ASSERT_TRUE(panel);
    // Symbol names hold dots, as in "info.circle.fill", so the test on the dot keeps the icons and
    // skips the text labels of the panel.
    QStringList symbols;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->objectName().contains(QLatin1Char('.')))
            symbols << label->objectName();
    EXPECT_EQ(symbols, (QStringList {q("exclamationmark.octagon.fill"), q("exclamationmark.triangle.fill"),
                                     q("checkmark.circle.fill"), q("info.circle.fill")}));

    // Two steps are not done: only they show their action.
    QStringList actions;
    for (QLabel* label : named<QLabel>("actionLabel"))
        actions << label->text();
    EXPECT_EQ(actions, (QStringList {q("Gérer les membres"), q("Activer la 2FA")}));
    // One dashed circle for each step not done, which matches the two actions above.
    EXPECT_EQ(named<QLabel>("circle.dashed").size(), 2);
    EXPECT_EQ(named<QLabel>("checkmark.circle.fill").size(), 5); // four done steps and one notification

    // The dots are searched for as plain widgets, so the check does not depend on their class.
    EXPECT_EQ(named<QWidget>("dot-ok").size(), 2);
    EXPECT_EQ(named<QWidget>("dot-other").size(), 1);

    QStringList values;
    for (QLabel* label : named<QLabel>("value"))
        values << label->text();
    // The tiles in screen order. 1342 has no thousands separator: counts are written as bare
    // digits.
    EXPECT_EQ(values, (QStringList {q("1"), q("16"), q("4"), q("1342")}));

    EXPECT_EQ(screen->exportButton()->text(), q("Dossier PDF"));
    EXPECT_TRUE(screen->exportButton()->isEnabled());
    EXPECT_TRUE(screen->reloadButton()->isEnabled());
    EXPECT_FALSE(screen->progress()->isVisibleTo(screen));
}

// One score with its expected look. The fraction is the part of the circle drawn, from 0 to 1,
// while the text keeps the score as received.
struct ScoreCase {
    std::int64_t score;
    const char* text;
    theme::NamedColor colour;
    double fraction;
};

// gtest would otherwise print the case's raw bytes, the padding before `fraction` included.
void PrintTo(const ScoreCase& c, std::ostream* out)
{
    *out << "score " << c.score;
}

// Builds the ring alone, without the server or view model of the screen tests.
class ScoreRingLook : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ScoreRingLook, ColourTextAndArcFollowTheScore)
{
    const ScoreCase& c = GetParam();
    ScoreRing ring(c.score);
    EXPECT_EQ(ring.scoreText(), q(c.text));
    EXPECT_EQ(ring.arcColour(), theme::named(c.colour));
    EXPECT_DOUBLE_EQ(ring.arcFraction(), c.fraction);
}

// The pairs 85/84 and 65/64 sit on either side of the two colour limits: green from 85, orange
// from 65, red below. 120 and −5 show that only the arc is clamped, to 1 and 0, while the text
// still reads "120%" and "-5%".
INSTANTIATE_TEST_SUITE_P(Scores, ScoreRingLook,
                         ::testing::Values(ScoreCase {85, "85%", theme::NamedColor::Green, 0.85},
                                           ScoreCase {84, "84%", theme::NamedColor::Orange, 0.84},
                                           ScoreCase {65, "65%", theme::NamedColor::Orange, 0.65},
                                           ScoreCase {64, "64%", theme::NamedColor::Red, 0.64},
                                           ScoreCase {0, "0%", theme::NamedColor::Red, 0.0},
                                           ScoreCase {100, "100%", theme::NamedColor::Green, 1.0},
                                           ScoreCase {120, "120%", theme::NamedColor::Green, 1.0},
                                           ScoreCase {-5, "-5%", theme::NamedColor::Red, 0.0}));

// Colour of the ring's stroke at an angle measured clockwise from twelve o'clock.
QColor strokeAt(const QImage& image, double degrees)
{
    // The middle of the stroke: it lies half a line width inside the edge, so the sampled pixel is
    // well away from the blended borders.
    const double radius = (ScoreRing::kSide - ScoreRing::kLineWidth) / 2.0;
    const double a = degrees * M_PI / 180.0;
    const QPointF centre(ScoreRing::kSide / 2.0, ScoreRing::kSide / 2.0);
    // Image y grows downwards, hence the minus before the cosine: 0 degrees gives (0, −radius),
    // the top, and 90 degrees gives (radius, 0), the right.
    return QColor::fromRgb(image.pixel((centre + QPointF(radius * std::sin(a), -radius * std::cos(a))).toPoint()));
}

TEST(ScoreRingDrawing, ArcRunsClockwiseFromTwelveOClock)
{
    shots::useAppAppearance();
    // 50 fills 180 degrees and is below 65, so the arc is red. The four samples fall in the middle
    // of each quarter, away from the ends of the arc.
    ScoreRing half(50);
    const QImage image = shots::renderWidget(half, QSize(ScoreRing::kSide, ScoreRing::kSide));
    const QColor red = theme::named(theme::NamedColor::Red);
    // The margin on red allows for small differences in drawing. The limit on green rejects pale
    // colours, whose red is high too.
    auto isRed = [&](QColor c) { return std::abs(c.red() - red.red()) < 30 && c.green() < 120; };
    EXPECT_TRUE(isRed(strokeAt(image, 45)));   // within the first half, clockwise
    EXPECT_TRUE(isRed(strokeAt(image, 135)));
    EXPECT_FALSE(isRed(strokeAt(image, 225))); // the second half is track only
    EXPECT_FALSE(isRed(strokeAt(image, 315)));

    ScoreRing none(0);
    const QImage empty = shots::renderWidget(none, QSize(ScoreRing::kSide, ScoreRing::kSide));
    EXPECT_FALSE(isRed(strokeAt(empty, 0))); // no round-cap dot at the start
}

TEST_F(LaunchScreenTest, BeforeAnyRecordOnlyTheHeaderShowsAndExportIsDisabled)
{
    // The refusal waits until the loading state has been checked.
    auto release = std::make_shared<std::promise<void>>();
    // The handler is stored as a copyable callable, and a shared future can be copied where a
    // plain one cannot. The wait ends after five seconds at the latest, so a test that fails early
    // does not block the server for good.
    server->handle("GET", kCenter, [answer = release->get_future().share()](const vermix::testing::RecordedRequest&) {
        answer.wait_for(std::chrono::seconds(5));
        return FakeReply::error(500, "Indisponible");
    });
    show();
    // Starts the load without waiting for it, unlike runTask, and holds the task until the end of
    // the test.
    auto running = vm->load();
    shots::renderWidget(frame->root(), QSize(1000, 700));
    EXPECT_TRUE(screen->progress()->isVisibleTo(screen));
    EXPECT_FALSE(screen->reloadButton()->isEnabled());
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    // Only now may the server answer; releasing it earlier would let the loading state end before
    // the checks above.
    release->set_value();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isLoading(); }, 10000));
    EXPECT_FALSE(screen->progress()->isVisibleTo(screen));
    EXPECT_FALSE(screen->showsBlocks());
    EXPECT_TRUE(screen->findChildren<ScoreRing*>().isEmpty());
    // With no record there is nothing to export, but reload is enabled again so the user can
    // retry.
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    EXPECT_TRUE(screen->reloadButton()->isEnabled());
    // Asserted before the first toast is read. Its message joins the screen's own prefix to the
    // text the server sent.
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].message, q("Chargement du lancement impossible : Indisponible"));
}

TEST_F(LaunchScreenTest, ExportButtonSavesTheDossierThroughTheSavePanel)
{
    show();
    runTask(vm->load());
    // Set before the click, as the panel answers with whatever path is held when the export asks
    // for it.
    chosenPath = temp.filePath(q("dossier.pdf"));
    // The delay keeps the export running while the button's busy text is checked.
    server->reply("GET", kPdf, FakeReply {200, "%PDF-1.4\n%fin\n", "application/pdf", {}, std::chrono::milliseconds(300)});

    QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
    EXPECT_EQ(screen->exportButton()->text(), q("Export..."));
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    // An export blocks only its own button; reload stays usable.
    EXPECT_TRUE(screen->reloadButton()->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isExporting(); }, 10000));
    EXPECT_EQ(screen->exportButton()->text(), q("Dossier PDF"));
    QFile saved(*chosenPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file must hold the bytes of the reply unchanged, line ends included.
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4\n%fin\n"));
    EXPECT_EQ(toast.toasts().at(0).message, q("Dossier PDF exporté."));
}

// The level and status are put into the JSON as they are, so they must not hold quotes or
// backslashes. The symbol and dot are the object names expected on the screen.
struct ValueSetCase {
    const char* level;
    const char* status;
    const char* symbol;
    const char* dot;
};

// Joins the screen fixture to the parameter, so each case gets its own server and view model.
class ValueSets : public LaunchScreenTest, public ::testing::WithParamInterface<ValueSetCase> {};

TEST_P(ValueSets, AreMatchedExactly)
{
    const ValueSetCase& c = GetParam();
    // One notification and one signal, so each expected name must be found exactly once. The
    // checklist is empty, so no step adds a symbol of its own.
    server->reply("GET", kCenter,
                  FakeReply::json(200, std::string(R"({"score": 70, "readiness_label": "En cours", "company_name": "Atelier Vert SARL",
        "checklist": [], "notifications": [{"level": ")") + c.level
                                           + R"(", "title": "T", "body": "B", "route": "r"}],
        "quality_signals": [{"label": "L", "status": ")"
                                           + c.status + R"(", "detail": "D"}],
        "stats": {"two_factor_enabled": false, "active_bank_accounts": -2, "fiscal_years": 0, "open_fiscal_years": 0,
        "customers": 0, "suppliers": 0, "quotes": 0, "sales_invoices": 12345, "posted_sales_invoices": 0,
        "unpaid_sales_invoices": 0, "overdue_sales_invoices": 0, "purchase_drafts": 0, "secure_documents": 0,
        "e2e_documents": 0, "audit_events": 0, "active_employees": 0, "active_contracts": 0, "pending_leaves": 0,
        "users": 0}})"));
    show();
    runTask(vm->load());
    shots::renderWidget(frame->root(), QSize(1000, 1000));
    EXPECT_EQ(named<QLabel>(c.symbol).size(), 1);
    EXPECT_EQ(named<QWidget>(c.dot).size(), 1);
    // Empty lists leave the checklist panel with its title alone; the tiles always show.
    const auto checklist = screen->findChild<QWidget*>(q("checklist"));
    ASSERT_TRUE(checklist);
    // The search covers all levels of the panel, so a single step with a label would raise the
    // count above the title's one.
    EXPECT_EQ(checklist->findChildren<QLabel*>().size(), 1);
    QStringList values;
    for (QLabel* label : named<QLabel>("value"))
        values << label->text();
    // The first two tiles are the active bank accounts and the sales invoices. A negative count is
    // shown as received, and 12345 is not grouped.
    EXPECT_EQ(values, (QStringList {q("-2"), q("12345"), q("0"), q("0")}));
}

// "Critical" and "OK" differ from the known values only by case and get the fallbacks, the info
// symbol and the other dot. An empty value does the same. "warning" has a symbol as a level but no
// dot of its own as a status.
INSTANTIATE_TEST_SUITE_P(Levels, ValueSets,
                         ::testing::Values(ValueSetCase {"critical", "ok", "exclamationmark.octagon.fill", "dot-ok"},
                                           ValueSetCase {"Critical", "OK", "info.circle.fill", "dot-other"},
                                           ValueSetCase {"warning", "warning", "exclamationmark.triangle.fill", "dot-other"},
                                           ValueSetCase {"", "", "info.circle.fill", "dot-other"}),
                         // Stable names: ctest lists each case by name across builds.
                         [](const ::testing::TestParamInfo<ValueSetCase>& info) { return "case" + std::to_string(info.index); });

} // namespace
