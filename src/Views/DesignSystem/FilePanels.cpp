#include "Views/DesignSystem/FilePanels.hpp"

#include "ViewModels/ViewModelSupport.hpp"

#include <QCoro/QCoroSignal>

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QStandardPaths>

namespace vermix {

namespace {

SavePanel::Chooser& saveChooser()
{
    static SavePanel::Chooser chooser;
    return chooser;
}

OpenPanel::Chooser& openChooser()
{
    static OpenPanel::Chooser chooser;
    return chooser;
}

bool panelOpen = false;

// Marks the one panel of the application as up while the choice that holds it runs.
class PanelMark {
public:
    PanelMark() { panelOpen = true; }
    ~PanelMark() { panelOpen = false; }
    PanelMark(const PanelMark&) = delete;
    PanelMark& operator=(const PanelMark&) = delete;
};

// Shows a top-level dialog and awaits its end: it cannot be deleted with the
// screen while awaited; the screen going away cancels it instead.
QCoro::Task<std::optional<QString>> run(QPointer<QFileDialog> dialog, QPointer<QWidget> parent)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    if (parent)
        QObject::connect(parent.data(), &QObject::destroyed, dialog.data(), &QDialog::reject);
    dialog->open();

    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    if (files.isEmpty() || files.front().isEmpty())
        co_return std::nullopt;
    co_return files.front();
}

// The file type of a proposed name ("devis.pdf": "pdf"); none without one.
QString typeSuffix(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

QString typeFilter(const QString& suffix)
{
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral("Documents PDF (*.pdf)");
    if (suffix == QLatin1String("csv"))
        return QStringLiteral("Fichiers CSV (*.csv)");
    return QStringLiteral("Fichiers ") + suffix.toUpper() + QStringLiteral(" (*.") + suffix + QLatin1Char(')');
}

// A name typed without a type gets the proposed one: "devis" saves as "devis.pdf".
std::optional<QString> withSuffix(std::optional<QString> path, const QString& suffix)
{
    if (path && !suffix.isEmpty() && typeSuffix(QFileInfo(*path).fileName()).isEmpty())
        *path += QLatin1Char('.') + suffix;
    return path;
}

// The user's documents folder (the one the XDG user-dirs name), else the home folder.
QString startFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder;
}

} // namespace

QStringList droppedLocalFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

bool isFilePanelOpen()
{
    return panelOpen;
}

void SavePanel::setChooserForTesting(Chooser chooser)
{
    saveChooser() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> SavePanel::choose(QPointer<QWidget> parent, QString suggestedName)
{
    if (panelOpen)
        co_return std::nullopt;
    const PanelMark mark;
    const QString name = safeFileName(suggestedName, QStringLiteral("document"));
    const QString suffix = typeSuffix(name);
    if (saveChooser()) {
        auto choosing = saveChooser()(name);
        std::optional<QString> chosen = co_await std::move(choosing);
        co_return withSuffix(std::move(chosen), suffix);
    }

    QPointer<QFileDialog> dialog = new QFileDialog(nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(startFolder());
    if (!suffix.isEmpty()) {
        dialog->setNameFilters({typeFilter(suffix), QStringLiteral("Tous les fichiers (*)")});
        dialog->setDefaultSuffix(suffix);
    }
    dialog->selectFile(name);
    std::optional<QString> chosen = co_await run(dialog, parent);
    co_return withSuffix(std::move(chosen), suffix);
}

void OpenPanel::setChooserForTesting(Chooser chooser)
{
    openChooser() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> OpenPanel::choose(QPointer<QWidget> parent, QString title, QStringList nameFilters)
{
    if (panelOpen)
        co_return std::nullopt;
    const PanelMark mark;
    if (openChooser()) {
        auto choosing = openChooser()(title);
        co_return co_await std::move(choosing);
    }

    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(startFolder());
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    co_return co_await run(dialog, parent);
}

} // namespace vermix
