/*
 * Makes a coroutine function that asks for one file and yields its path, or nullopt when the panel
 * is cancelled, is destroyed or returns no file.
 */
#include "Views/Purchases/InvoiceOpenPanel.hpp"

#include <QCoro/QCoroSignal>

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace vermix {

PurchasesViewModel::OpenPanel InvoiceOpenPanel::forWidget(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](QString title) -> QCoro::Task<std::optional<QString>> {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
        // Top-level: it cannot be deleted with the screen while awaited; the screen going away cancels it.
        QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title, folder);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile); // one file, no folder; every type offered
        dialog->setWindowModality(Qt::ApplicationModal);
        // `owner` is a capture and lives in the lambda object, not in the coroutine frame, so it
        // is read only before the await.
        if (owner)
            QObject::connect(owner.data(), &QObject::destroyed, dialog.data(), &QDialog::reject);
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog)
            co_return std::nullopt;
        const QStringList files = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
        // Deferred because the dialog may still be emitting finished when this resumes; the
        // selection is read before.
        dialog->deleteLater();
        if (files.isEmpty() || files.front().isEmpty())
            co_return std::nullopt;
        co_return files.front();
    };
}

} // namespace vermix
