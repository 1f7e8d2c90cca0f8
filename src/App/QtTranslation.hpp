#pragma once

// Qt's own texts in French: the buttons and labels of its dialogs (file
// panels, message boxes) and the text fields' context menus come from Qt's
// French translation (Debian package qt6-translations-l10n); the few texts it
// lacks, the types a file panel gives its folders ("Dossier"), from the
// program. Loaded whatever the machine's locale. Header-only so that the
// program, the tour and every test program load the same texts.

#include <QCoreApplication>
#include <QLatin1StringView>
#include <QLibraryInfo>
#include <QTranslator>

#include <utility>

namespace vermix {

// Qt's French translation, with what it leaves in English.
class QtFrenchTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isNull() && context && sourceText
            && QLatin1StringView(context) == QLatin1StringView("QAbstractFileIconProvider")) {
            // The type column of a file panel for entries that are not files.
            static const std::pair<const char*, const char*> types[] = {
                {"Folder", "Dossier"},     {"File Folder", "Dossier"}, {"Drive", "Lecteur"},
                {"Shortcut", "Raccourci"}, {"Alias", "Alias"},         {"File", "Fichier"},
                {"Unknown", "Inconnu"},
            };
            for (const auto& [english, french] : types)
                if (QLatin1StringView(sourceText) == QLatin1StringView(english))
                    return QString::fromUtf8(french);
        }
        return text;
    }
};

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
    auto* translator = new QtFrenchTranslator(app);
    translator->setObjectName(name);
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace vermix
