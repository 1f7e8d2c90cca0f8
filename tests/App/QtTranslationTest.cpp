// Qt's own dialogs and context menus in French once the application starts:
// the open panel's button, a message box's standard button and the text
// fields' context menu.

#include "App/VermixApp.hpp"

#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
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

TEST(QtTranslation, TheApplicationLoadsQtsFrenchTextsAtStartUp)
{
    // Start from Qt's own language, whatever the test program loaded.
    for (QTranslator* loaded : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(loaded);
        delete loaded;
    }
    ASSERT_EQ(openPanelButton(), QStringLiteral("Open"));

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    vermix::AppState::Options options;
    options.settingsResource = dir.filePath(QStringLiteral("absent.json"));
    options.dataFolder = dir.filePath(QStringLiteral("data"));
    options.secretStore = std::make_shared<vermix::MemorySecretStore>();
    options.settings = &settings;
    options.e2eEnabled = false;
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

} // namespace
