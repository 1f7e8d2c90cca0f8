#pragma once

// Qt's own texts in French: the buttons and labels of its dialogs (file
// panels, message boxes) and the text fields' context menus come from Qt's
// French translation (Debian package qt6-translations-l10n). Header-only so
// that the program, the tour and every test program load the same file.

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vermix {

// Loads qtbase_fr into the running application, once; false when the file
// is missing (Qt's texts then stay in English, nothing else changes).
inline bool installQtFrenchTranslation()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString name = QStringLiteral("vermix.qtbase_fr");
    if (app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(name);
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace vermix
