// The file panels: the open panel shows its dialog without blocking the caller
// and answers the file chosen, or nothing when cancelled or when its screen
// goes; a panel is a child window of the window that asked for it, centred
// on it, and ends with nothing when that window goes; one panel is up at a
// time in the application; the save panel
// proposes a safe name; both open in the documents folder
// that the user's XDG user-dirs name, whatever the home folder; and tests can
// stand for the user.

#include "Views/DesignSystem/FilePanels.hpp"

#include "support/RunTask.hpp"
#include "support/ScreenFrame.hpp"
#include "support/ShownFilePanel.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace vermix::testing {
namespace {

QFileDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(OpenPanel, ShowsItsDialogWithoutBlockingAndAnswersTheChosenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("balance-2024.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CompteNum;CompteLib;Debit;Credit\n");
    }
    QWidget screen;
    screen.show();
    auto choosing = OpenPanel::choose(&screen, QStringLiteral("Sélectionner le fichier"));
    // The caller got its task back while the dialog is open.
    ASSERT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
    QFileDialog* dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sélectionner le fichier"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    dialog->setDirectory(dir.path());
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept(); // as the "Ouvrir" button does
    EXPECT_EQ(runTask(std::move(choosing)), std::optional<QString>(path));
}

TEST(OpenPanel, CancelOrAScreenThatGoesAnswersNothing)
{
    {
        QWidget screen;
        screen.show();
        auto choosing = OpenPanel::choose(&screen, QStringLiteral("Ouvrir"));
        ASSERT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
        openDialog()->reject();
        EXPECT_EQ(runTask(std::move(choosing)), std::nullopt);
    }
    auto* screen = new QWidget;
    screen->show();
    auto choosing = OpenPanel::choose(screen, QStringLiteral("Ouvrir"));
    ASSERT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
    delete screen;
    EXPECT_EQ(runTask(std::move(choosing)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([] { return openDialog() == nullptr; }, 5000));
}

TEST(FilePanels, APanelIsAChildWindowOfTheWindowThatAskedCentredOnItAndGoesWithIt)
{
    QWidget window;
    window.setObjectName(QStringLiteral("Vermix"));
    window.resize(1000, 760);
    auto* screen = new QWidget(&window); // the control that asks, inside the window
    screen->setGeometry(40, 40, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    using Ask = std::function<QCoro::Task<std::optional<QString>>(QWidget*)>;
    const std::pair<const char*, Ask> panels[] = {
        {"open", [](QWidget* asker) { return OpenPanel::choose(asker, QStringLiteral("Ouvrir")); }},
        {"save", [](QWidget* asker) { return SavePanel::choose(asker, QStringLiteral("export.csv")); }},
    };
    for (const auto& [kind, ask] : panels) {
        SCOPED_TRACE(kind);
        auto choosing = ask(screen);
        QFileDialog* panel = shownFilePanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), &window);
        EXPECT_TRUE(standsOver(*panel, window));
        EXPECT_TRUE(panel->isModal());
        panel->reject();
        EXPECT_EQ(runTask(std::move(choosing)), std::nullopt);
    }

    // The window goes while its panel is up: nothing is chosen and the next panel may open.
    for (const auto& [kind, ask] : panels) {
        SCOPED_TRACE(kind);
        auto* other = new QWidget;
        auto* asker = new QWidget(other);
        other->show();
        auto choosing = ask(asker);
        ASSERT_NE(shownFilePanel(), nullptr);
        delete other;
        EXPECT_EQ(runTask(std::move(choosing)), std::nullopt);
        EXPECT_FALSE(isFilePanelOpen());
        EXPECT_TRUE(QTest::qWaitFor([] { return openDialog() == nullptr; }, 5000));
    }
}

TEST(FilePanels, OnePanelIsUpAtATimeAndAnotherAskAnswersNothingAtOnce)
{
    QWidget screen;
    screen.show();
    auto opening = OpenPanel::choose(&screen, QStringLiteral("Ouvrir"));
    ASSERT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
    EXPECT_TRUE(isFilePanelOpen());
    EXPECT_EQ(runTask(SavePanel::choose(&screen, QStringLiteral("export.csv"))), std::nullopt);
    EXPECT_EQ(runTask(OpenPanel::choose(&screen, QStringLiteral("Ouvrir"))), std::nullopt);
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += qobject_cast<QFileDialog*>(w) && w->isVisible();
    EXPECT_EQ(shown, 1);
    openDialog()->reject();
    EXPECT_EQ(runTask(std::move(opening)), std::nullopt);
    EXPECT_FALSE(isFilePanelOpen());

    // Once it is down, the next one opens.
    auto saving = SavePanel::choose(&screen, QStringLiteral("export.csv"));
    ASSERT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
    openDialog()->reject();
    EXPECT_EQ(runTask(std::move(saving)), std::nullopt);
    EXPECT_FALSE(isFilePanelOpen());
}

TEST(FilePanels, TestsStandForTheUserAndTheSavePanelProposesASafeName)
{
    QStringList asked;
    {
        const ScopedOpenPanel open([&](const QString& title) {
            asked << title;
            return std::optional<QString>(QStringLiteral("/tmp/choisi.csv"));
        });
        EXPECT_EQ(runTask(OpenPanel::choose(nullptr, QStringLiteral("Titre"))), std::optional<QString>(QStringLiteral("/tmp/choisi.csv")));
    }
    EXPECT_EQ(asked, QStringList {QStringLiteral("Titre")});

    const ScopedSavePanel save([&](const QString& name) {
        asked << name;
        return std::optional<QString>();
    });
    EXPECT_EQ(runTask(SavePanel::choose(nullptr, QStringLiteral("../../etc/.dossier.pdf"))), std::nullopt);
    EXPECT_EQ(asked.back(), QStringLiteral("dossier.pdf"));
}

TEST(SavePanel, CarriesTheFileTypeAndAddsItToANameTypedWithoutOne)
{
    QTemporaryDir dir;
    QWidget screen;
    screen.show();
    auto choosing = SavePanel::choose(&screen, QStringLiteral("DEV-2025-0018.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
    QFileDialog* dialog = openDialog();
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pdf"));
    EXPECT_EQ(dialog->nameFilters().value(0), QStringLiteral("Documents PDF (*.pdf)"));
    dialog->setDirectory(dir.path());
    dialog->selectFile(dir.filePath(QStringLiteral("devis")));
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(runTask(std::move(choosing)), std::optional<QString>(dir.filePath(QStringLiteral("devis.pdf"))));

    // The same when a test stands for the user; a name with its own type keeps it.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/tmp/export"), QStringLiteral("/tmp/export.csv")},
        {QStringLiteral("/tmp/export.csv"), QStringLiteral("/tmp/export.csv")},
        {QStringLiteral("/tmp/export.txt"), QStringLiteral("/tmp/export.txt")},
        {QStringLiteral("/tmp/v1.2/export"), QStringLiteral("/tmp/v1.2/export.csv")},
    };
    for (const auto& [typed, saved] : cases) {
        const ScopedSavePanel save([&](const QString&) { return std::optional<QString>(typed); });
        EXPECT_EQ(runTask(SavePanel::choose(nullptr, QStringLiteral("transactions-2025.csv"))), std::optional<QString>(saved));
    }
}

// Sets an environment variable for the scope, then puts the former value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The folder a panel's dialog opens in, the dialog then cancelled.
template <class Open>
QString startFolderOf(Open open)
{
    QWidget screen;
    screen.show();
    auto choosing = open(&screen);
    EXPECT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, 5000));
    QFileDialog* dialog = openDialog();
    const QString folder = dialog ? QDir(dialog->directory()).canonicalPath() : QString();
    if (dialog)
        dialog->reject();
    runTask(std::move(choosing));
    return folder;
}

// A try-out runs the application with a home folder of its own that is thrown
// away at the end, and names the user's real documents folder in its user-dirs.
TEST(FilePanels, OpenInTheDocumentsFolderTheUserDirsNameElseTheHomeFolder)
{
    QTemporaryDir throwaway;
    QTemporaryDir real;
    ASSERT_TRUE(QDir(real.path()).mkpath(QStringLiteral("Mes documents")));
    const QString documents = QDir(real.filePath(QStringLiteral("Mes documents"))).canonicalPath();
    const QString home = QDir(throwaway.path()).canonicalPath();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral(".config")));
    const ScopedEnv homeEnv("HOME", home.toUtf8());
    const ScopedEnv configEnv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());

    const auto save = [](QWidget* screen) { return SavePanel::choose(screen, QStringLiteral("transactions-2025.csv")); };
    const auto open = [](QWidget* screen) { return OpenPanel::choose(screen, QStringLiteral("Ouvrir")); };
    const auto userDirs = [&](const QString& line) {
        QFile file(home + QStringLiteral("/.config/user-dirs.dirs"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(line.toUtf8());
    };

    userDirs(QStringLiteral("XDG_DOCUMENTS_DIR=\"") + documents + QStringLiteral("\"\n"));
    EXPECT_EQ(startFolderOf(save), documents);
    EXPECT_EQ(startFolderOf(open), documents);

    // A documents folder that does not exist: the home folder.
    userDirs(QStringLiteral("XDG_DOCUMENTS_DIR=\"") + real.filePath(QStringLiteral("absent")) + QStringLiteral("\"\n"));
    EXPECT_EQ(startFolderOf(save), home);
    EXPECT_EQ(startFolderOf(open), home);
}

} // namespace
} // namespace vermix::testing
