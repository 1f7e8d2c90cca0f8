// The updates screen drawn under the offscreen platform: the built-in history,
// the installed version, the update note, the last check and the check button
// following the update service, which reads its feed from the fake server.

#include "Models/ChangelogEntry.hpp"
#include "Services/ToastService.hpp"
#include "Services/UpdateService.hpp"
#include "Views/Home/ChangelogView.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "support/FakeServer.hpp"
#include "support/WidgetShots.hpp"
#include "support/ScreenFrame.hpp"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vermix;
namespace shots = vermix::testing;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;

namespace {

// Checks the updates screen at two levels. Plain tests read the built-in release list and the
// static text helpers without drawing anything, while the fixture tests draw a real view joined to
// a real update service. In the fixture, show() builds the service on the fake server's address,
// hands it to the view and lays the view out in a frame, so a test that needs a scripted feed
// reply must register it before calling show(). Strings pass through q(), which reads the literals
// as UTF-8 so that accents and dashes compare correctly.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// Serves both as the path appended to the server's base address and as the key under which replies
// and request counts are looked up, so the two must stay the same string.
const std::string kFeed = "/desktop-mac/appcast.xml";

class ChangelogScreenTest : public ::testing::Test {
protected:
    // Declared before settings, whose file path comes from it. Members are destroyed in reverse
    // order, so the settings are written out before the directory is removed.
    QTemporaryDir temp;
    FakeServer server;
    QSettings settings {temp.filePath(q("settings.ini")), QSettings::IniFormat};
    ToastService toast;
    std::unique_ptr<UpdateService> updater;
    ChangelogView* view = nullptr;
    std::unique_ptr<shots::ScreenFrame> frame;

    void show()
    {
        updater = std::make_unique<UpdateService>(&toast, QString::fromStdString(server.baseUrl() + kFeed), &settings);
        view = new ChangelogView(*updater, q("maj.vermix.fr"));
        frame = std::make_unique<shots::ScreenFrame>(view, shots::ScreenFrame::Options {QSize(), false});
        shots::renderWidget(frame->root(), QSize(1000, 900));
    }

    QStringList cardTitles() const
    {
        QStringList titles;
        for (QWidget* card : view->historyCards())
            titles << card->accessibleName();
        return titles;
    }

    // The view was given *updater, so the frame showing it goes first and the service after it.
    void TearDown() override
    {
        frame.reset();
        updater.reset();
    }
};

TEST(ChangelogData, NineteenReleasesNewestFirstWithFortyFiveLines)
{
    const auto& entries = ChangelogData::entries();
    ASSERT_EQ(entries.size(), 19u);
    EXPECT_EQ(entries.front().version, "0.0.80");
    EXPECT_EQ(entries.back().version, "0.0.2 \u2013 0.0.12");
    std::size_t lines = 0;
    // A set drops repeats, so equal sizes at the end prove that no two releases share an identity.
    std::set<std::string> versions;
    for (const ChangelogEntry& entry : entries) {
        lines += entry.items.size();
        versions.insert(entry.identity());
    }
    EXPECT_EQ(lines, 45u);
    EXPECT_EQ(versions.size(), entries.size()); // identities are distinct
    EXPECT_EQ(entries.back().items.back(), "Refonte visuelle complète \"Liquid Glass\".");
}

TEST_F(ChangelogScreenTest, ShowsVersionNoteAndEveryRelease)
{
    show();
    const QString path = shots::shoot(frame->root(), QSize(1000, 900), q("changelog"));
    EXPECT_FALSE(path.isEmpty());

    EXPECT_EQ(view->versionLabel()->text(), UpdateService::currentVersion());
    // The host in the note is the one passed to the view's constructor, not the fake server's
    // address that the service really reads.
    EXPECT_EQ(view->noteLabel()->text(), q("Les nouvelles versions sont signalées automatiquement depuis maj.vermix.fr."));
    // isVisibleTo asks whether the label would show if the view did, so the answer does not depend
    // on the window being on screen.
    EXPECT_FALSE(view->lastCheckLabel()->isVisibleTo(view)); // never checked: no line at all

    const QStringList titles = cardTitles();
    ASSERT_EQ(titles.size(), 19);
    EXPECT_EQ(titles.front(), q("Version 0.0.80"));
    EXPECT_EQ(titles.back(), q("Version 0.0.2 – 0.0.12"));

    // Quotes inside change lines are shown as typed, and long lines wrap.
    QList<QLabel*> labels;
    for (QWidget* card : view->historyCards())
        labels += card->findChildren<QLabel*>();
    const auto quoted = std::find_if(labels.begin(), labels.end(),
                                     [](QLabel* l) { return l->text() == q("Refonte visuelle complète \"Liquid Glass\"."); });
    ASSERT_NE(quoted, labels.end());
    const auto longest = std::find_if(labels.begin(), labels.end(),
                                      [](QLabel* l) { return l->text().startsWith(q("Déclarations TVA : refonte complète")); });
    ASSERT_NE(longest, labels.end());
    // Wrapping must really have happened: at this width the label has to be taller than two lines
    // of its own font.
    EXPECT_TRUE((*longest)->wordWrap());
    EXPECT_GT((*longest)->height(), 2 * QFontMetrics((*longest)->font()).height());
}

TEST_F(ChangelogScreenTest, CheckButtonFollowsTheServiceAndTheLastCheckAppears)
{
    // The 300 ms delay keeps the check running long enough for the button to be seen disabled
    // after the click. The channel holds no item, so the feed announces no release.
    server.reply("GET", kFeed,
                 FakeReply {200,
                            "<?xml version=\"1.0\"?><rss version=\"2.0\" "
                            "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel></channel></rss>",
                            "application/rss+xml", {}, std::chrono::milliseconds(300)});
    show();
    EXPECT_TRUE(view->checkButton()->isEnabled());

    QTest::mouseClick(view->checkButton(), Qt::LeftButton);
    EXPECT_FALSE(view->checkButton()->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return updater->canCheckForUpdates(); }, 10000));
    EXPECT_TRUE(view->checkButton()->isEnabled());
    EXPECT_EQ(server.count("GET", kFeed), 1u);
    // The date is optional, so it is asserted before being dereferenced below. The label is
    // compared through lastCheckText because the moment of the check varies; the wording has its
    // own test with fixed dates.
    ASSERT_TRUE(updater->lastUpdateCheckDate());
    EXPECT_TRUE(view->lastCheckLabel()->isVisibleTo(view));
    EXPECT_EQ(view->lastCheckLabel()->text(), ChangelogView::lastCheckText(*updater->lastUpdateCheckDate()));
}

TEST(ChangelogText, LastCheckIsWrittenInFrench)
{
    // The day has no leading zero, but hours and minutes keep two digits: 5 mars, 14:07 and 09:30.
    const QDateTime when(QDate(2025, 3, 5), QTime(14, 7), Qt::LocalTime);
    EXPECT_EQ(ChangelogView::lastCheckText(when), q("Dernière vérification : 5 mars 2025 à 14:07"));
    const QDateTime december(QDate(2024, 12, 13), QTime(9, 30), Qt::LocalTime);
    EXPECT_EQ(ChangelogView::lastCheckText(december), q("Dernière vérification : 13 déc. 2024 à 09:30"));
}

TEST(ChangelogText, UpdateHostComesFromTheFeedAddress)
{
    EXPECT_EQ(ChangelogView::hostOf("https://maj.vermix.fr/desktop-mac/appcast.xml"), q("maj.vermix.fr"));
    // Text without a host gives an empty string rather than the text itself.
    EXPECT_EQ(ChangelogView::hostOf("pas une adresse"), QString());
}

} // namespace
