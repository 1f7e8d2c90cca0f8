#include "Views/DesignSystem/FilePanels.hpp"

#include "ViewModels/ViewModelSupport.hpp"

#include <QCoro/QCoroSignal>

#include <QDir>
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

void SavePanel::setChooserForTesting(Chooser chooser)
{
    saveChooser() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> SavePanel::choose(QPointer<QWidget> parent, QString suggestedName)
{
    const QString name = safeFileName(suggestedName, QStringLiteral("document"));
    if (saveChooser())
        co_return saveChooser()(name);

    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    QPointer<QFileDialog> dialog = new QFileDialog(nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(folder);
    dialog->selectFile(name);
    co_return co_await run(dialog, parent);
}

void OpenPanel::setChooserForTesting(Chooser chooser)
{
    openChooser() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> OpenPanel::choose(QPointer<QWidget> parent, QString title, QStringList nameFilters)
{
    if (openChooser())
        co_return openChooser()(title);

    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    co_return co_await run(dialog, parent);
}

} // namespace vermix
