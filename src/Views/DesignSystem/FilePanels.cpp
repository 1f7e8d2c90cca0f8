#include "Views/DesignSystem/FilePanels.hpp"

#include "ViewModels/ViewModelSupport.hpp"

#include <QCoro/QCoroFuture>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeData>
#include <QPromise>
#include <QTreeView>
#include <QUrl>
#include <QStandardPaths>

#include <memory>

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

// A panel's listing in French whatever the machine's locale: Qt writes the
// sizes and dates of its entries in the system's ("2 bytes", "16 Dec 2024" on
// a machine left in C or POSIX); here they are in the program's, French.
class FrenchListing : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex entry = mapToSource(index);
        if (index.column() == 1 && !files->isDir(entry))
            return QLocale().formattedDataSize(files->size(entry));
        if (index.column() == 3)
            return QLocale().toString(files->lastModified(entry), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// A new dialog, listing in French, for the window whose control `asker` asked
// for it: the panel is that window's child window, stays above it and opens
// centred on it. Always Qt's own panel: a desktop's would speak the desktop's
// language, and the listing would not be French.
QPointer<QFileDialog> newDialog(const QPointer<QWidget>& asker, const QString& title = {})
{
    QWidget* window = asker ? asker->window() : nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(window, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setProxyModel(new FrenchListing(dialog));
    // Qt's own size cuts the listing's dates short; wider, within the window it stands over.
    QSize size(860, 540);
    if (window)
        size = size.boundedTo(window->size() * 0.9);
    dialog->resize(size.expandedTo(dialog->minimumSizeHint()));
    // The detail columns as wide as what they show, the name taking the rest.
    if (auto* listing = dialog->findChild<QTreeView*>()) {
        QHeaderView* header = listing->header();
        const QFontMetrics metrics(listing->font());
        constexpr int kPadding = 28;
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("999,9 Mio")) + kPadding);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("document tableur")) + kPadding);
        header->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("Dernière modification")) + kPadding);
    }
    return dialog;
}

// Shows the dialog and awaits its end. It goes with its window; then, or when
// the control that asked goes first, the choice ends with nothing.
QCoro::Task<std::optional<QString>> run(QPointer<QFileDialog> dialog, QPointer<QWidget> asker)
{
    auto ended = std::make_shared<QPromise<int>>();
    ended->start();
    const auto end = [ended](int result) {
        if (ended->future().isFinished())
            return;
        ended->addResult(result);
        ended->finish();
    };
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), end);
    QObject::connect(dialog.data(), &QObject::destroyed, [end] { end(QDialog::Rejected); });
    if (asker)
        QObject::connect(asker.data(), &QObject::destroyed, dialog.data(), &QDialog::reject);
    // open() would make it modal to its window only: the one panel of the application holds every window.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();

    const int result = co_await ended->future();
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

    QPointer<QFileDialog> dialog = newDialog(parent);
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

    QPointer<QFileDialog> dialog = newDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(startFolder());
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    co_return co_await run(dialog, parent);
}

} // namespace vermix
