/*
 * Asks the user where to save a file and returns the chosen path, or nullopt when there is none.
 * The caller awaits the answer, so the event loop keeps running while the dialog is open.
 */
#include "Views/SavePanel.hpp"

#include "ViewModels/ViewModelSupport.hpp"

#include <QCoro/QCoroSignal>

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace vermix {

namespace {

// An empty chooser means the real dialog is used.
SavePanel::Chooser& testChooser()
{
    static SavePanel::Chooser chooser;
    return chooser;
}

} // namespace

void SavePanel::setChooserForTesting(Chooser chooser)
{
    testChooser() = std::move(chooser);
}

QCoro::Task<std::optional<QString>> SavePanel::choose(QPointer<QWidget> parent, QString suggestedName)
{
    // The name is cleaned first, so a test chooser receives the same name as the dialog.
    const QString name = safeFileName(suggestedName, QStringLiteral("document"));
    if (testChooser())
        co_return testChooser()(name);

    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    // A top-level dialog: it cannot be deleted with the screen while awaited;
    // the screen going away cancels it instead.
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setDirectory(folder);
    dialog->selectFile(name);
    if (parent)
        QObject::connect(parent.data(), &QObject::destroyed, dialog.data(), &QDialog::reject);
    dialog->open();

    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    // Cancelling gives an empty list, and so the same nullopt as an empty path.
    const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    // Deletion waits for the event loop, as the dialog may still be emitting `finished`.
    dialog->deleteLater();
    if (files.isEmpty() || files.front().isEmpty())
        co_return std::nullopt;
    co_return files.front();
}

} // namespace vermix
