// Qt's own dialogs and context menus in French once the application starts:
// the open panel's button, a message box's standard button and the text
// fields' context menu; the file panels list folders, sizes and dates in
// French, also on a machine whose locale is C or POSIX.

#include "App/VermixApp.hpp"

#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"

#include "support/RunTask.hpp"
#include "support/ShownFilePanel.hpp"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Qt's labels as the user reads them: without their mnemonic marks.
QString shown(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QString openPanelButton()
{
    QFileDialog panel(nullptr, QStringLiteral("Importer la balance d'ouverture"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    auto* buttons = panel.findChild<QDialogButtonBox*>();
    if (!buttons || !buttons->button(QDialogButtonBox::Open))
        return {};
    return shown(buttons->button(QDialogButtonBox::Open)->text());
}

QString messageBoxCancel()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return shown(box.button(QMessageBox::Cancel)->text());
}

QStringList contextMenuEntries()
{
    QLineEdit field;
    field.setText(QStringLiteral("411DUR"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            entries << shown(action->text()).section(QLatin1Char('\t'), 0, 0);
    return entries;
}

// Start from Qt's own language, whatever the test program loaded.
void removeTranslations()
{
    for (QTranslator* loaded : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
    }
}

// What the application starts with, in a folder of its own.
struct StartUp {
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    vermix::AppState::Options options;

    StartUp()
    {
        options.settingsResource = dir.filePath(QStringLiteral("absent.json"));
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        options.secretStore = std::make_shared<vermix::MemorySecretStore>();
        options.settings = &settings;
        options.e2eEnabled = false;
    }
};

TEST(QtTranslation, TheApplicationLoadsQtsFrenchTextsAtStartUp)
{
    removeTranslations();
    ASSERT_EQ(openPanelButton(), QStringLiteral("Open"));

    StartUp start;
    const vermix::AppState::Options& options = start.options;
    auto app = std::make_unique<vermix::VermixApp>(options);

    EXPECT_EQ(openPanelButton(), QStringLiteral("Ouvrir"));
    EXPECT_EQ(messageBoxCancel(), QStringLiteral("Annuler"));
    const QStringList entries = contextMenuEntries();
    EXPECT_TRUE(entries.contains(QStringLiteral("Copier"))) << entries.join(u", ").toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Coller"))) << entries.join(u", ").toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Tout sélectionner"))) << entries.join(u", ").toStdString();

    // The texts stay French after the window is gone: the translator belongs
    // to the application, and a second start adds none.
    app.reset();
    app = std::make_unique<vermix::VermixApp>(options);
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
    app.reset();
    EXPECT_EQ(openPanelButton(), QStringLiteral("Ouvrir"));
}

// The panel lists in French what Qt would leave in English or write in the
// machine's locale: a folder's type, a file's size and date.
TEST(QtTranslation, TheFilePanelsListInFrench)
{
    removeTranslations();
    StartUp start;
    const auto app = std::make_unique<vermix::VermixApp>(start.options);

    QTemporaryDir documents;
    ASSERT_TRUE(QDir(documents.path()).mkpath(QStringLiteral("Factures")));
    const QString invoice = documents.filePath(QStringLiteral("devis.pdf"));
    {
        QFile file(invoice);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 12, 16), QTime(10, 5)), QFileDevice::FileModificationTime));
    }

    const vermix::testing::RealFilePanels real;
    auto choosing = vermix::OpenPanel::choose(&app->window(), QStringLiteral("Importer la balance d'ouverture"));
    QFileDialog* panel = vermix::testing::shownFilePanel();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(documents.path());
    QAbstractItemView* listing = vermix::testing::shownListing(*panel);
    ASSERT_NE(listing, nullptr);
    const QModelIndex folder = vermix::testing::listedEntry(*listing, QStringLiteral("Factures"));
    const QModelIndex file = vermix::testing::listedEntry(*listing, QStringLiteral("devis.pdf"));
    ASSERT_TRUE(folder.isValid() && file.isValid());
    const auto shown = [](const QModelIndex& entry, int column) {
        return entry.sibling(entry.row(), column).data().toString().toStdString();
    };
    // The types come once the panel has read the entries.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown(folder, 2).empty() && !shown(file, 2).empty(); }, 10000));
    EXPECT_EQ(shown(folder, 2), "Dossier");
    EXPECT_EQ(shown(file, 2), "document PDF");
    EXPECT_EQ(shown(file, 1), "2,00 Kio");
    EXPECT_EQ(shown(file, 3), "16/12/2024 10:05");
    panel->reject();
    EXPECT_EQ(vermix::testing::runTask(std::move(choosing)), std::nullopt);
}

// The same on a machine left without a language: this test program started
// again with the locale the machine gives it (Qt reads it once, at its start).
TEST(QtTranslation, TheFilePanelsListInFrenchOnAMachineInCOrPosix)
{
    const std::pair<QString, QString> locales[] = {
        {QStringLiteral("LANG"), QStringLiteral("C")},
        {QStringLiteral("LC_ALL"), QStringLiteral("C")},
        {QStringLiteral("LC_ALL"), QStringLiteral("POSIX")},
    };
    for (const auto& [variable, value] : locales) {
        SCOPED_TRACE((variable + QLatin1Char('=') + value).toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(variable, value);
        QProcess again;
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=QtTranslation.TheFilePanelsListInFrench")});
        ASSERT_TRUE(again.waitForFinished(120000));
        const QString output = QString::fromUtf8(again.readAll());
        EXPECT_EQ(again.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

} // namespace
