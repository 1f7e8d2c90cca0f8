#pragma once

// The application: the French interface, the one AppState, the main window
// with its root view and menus, and the start-up sequence, run when the root
// view is first shown.

#include "ViewModels/AppState.hpp"

#include <QObject>

#include <memory>

class QAction;
class QMainWindow;

namespace vermix {

class MainWindowFit;
class RootView;
class SettingsWindow;

class VermixApp : public QObject {
    Q_OBJECT
public:
    explicit VermixApp(AppState::Options options = {}, QObject* parent = nullptr);
    ~VermixApp() override;

    // The interface is French whatever the system's language, Qt's own
    // dialogs and context menus included.
    static void forceFrenchLanguage();

    AppState& state() const { return *m_state; }
    QMainWindow& window() const { return *m_window; }
    RootView& rootView() const { return *m_root; }
    QAction* aboutAction() const { return m_about; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* preferencesAction() const { return m_preferences; }
    // The settings window, once opened.
    SettingsWindow* settingsWindow() const { return m_settings.get(); }

    // Opens the main window; the start-up sequence runs once it is shown.
    void show();
    // Runs the application until it is told to quit, then, its windows
    // gone, finishes a sign-out still under way; answers the exit code.
    int run();

private:
    void buildMenus();
    void showAbout();
    void showSettings();

    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QMainWindow> m_window;
    RootView* m_root = nullptr;
    MainWindowFit* m_fit = nullptr;
    QAction* m_about = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_preferences = nullptr;
    std::unique_ptr<SettingsWindow> m_settings;
};

} // namespace vermix
