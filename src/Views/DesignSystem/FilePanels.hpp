#pragma once

// The file panels of the screens: the save panel asks where to save a file, the
// open panel which file to read. Both open in the user's documents folder, the
// one the XDG user-dirs name (the home folder when it does not exist). Each answers the chosen path, or nothing when
// the user cancels. The dialog is a child window of the window whose control
// asked for it (a window manager keeps it above that window) and opens centred
// on it; it is shown and awaited, never run in a nested event loop, so the
// screen keeps drawing. At most one panel, save or
// open, is up in the whole application: asking for another while one is up
// answers nothing at once, so a second press of the button that opened it does
// nothing. Tests replace the dialog with a function of their own
// (setChooserForTesting), which may answer later, as a user does.

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

namespace vermix {

// The local files a drag carries, in its order (other items are left out).
QStringList droppedLocalFiles(const QMimeData* mime);

// Whether a save or open panel is up (a test's chooser included).
bool isFilePanelOpen();

class SavePanel {
public:
    SavePanel() = delete;

    // Stands for the user: given the proposed name, answers a path or nothing.
    using Chooser = std::function<QCoro::Task<std::optional<QString>>(const QString& suggestedName)>;

    // Opens an application-modal save dialog proposing `suggestedName` (reduced
    // to a safe base name) in the user's documents folder, over the window of
    // `parent`, the control that asks. Closing `parent` while the dialog is
    // open cancels it.
    static QCoro::Task<std::optional<QString>> choose(QPointer<QWidget> parent, QString suggestedName);

    // Replaces the dialog for every later call; an empty function restores it.
    static void setChooserForTesting(Chooser chooser);
};

class OpenPanel {
public:
    OpenPanel() = delete;

    // Stands for the user: given the panel's title, answers a path or nothing.
    using Chooser = std::function<QCoro::Task<std::optional<QString>>(const QString& title)>;

    // Opens an application-modal dialog titled `title`, in the user's documents
    // folder, that picks one existing file, among those that `nameFilters` lets through ("Documents PDF (*.pdf)";
    // none: any file), over the window of `parent`, the control that asks.
    // Closing `parent` while the dialog is open cancels it.
    static QCoro::Task<std::optional<QString>> choose(QPointer<QWidget> parent, QString title,
                                                      QStringList nameFilters = {});

    // Replaces the dialog for every later call; an empty function restores it.
    static void setChooserForTesting(Chooser chooser);
};

} // namespace vermix
