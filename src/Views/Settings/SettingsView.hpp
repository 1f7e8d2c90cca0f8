#pragma once

// The settings: the signed-in user and sign-out, account security (second
// factor, password), the legal texts and the update preferences. Shown in the
// settings window and as the shell's "settings" page, each with its own
// account-security view model, made when first shown. The user shown is the
// session's: none once it has ended, by a sign-out or an expiry alike; the
// sign-out is offered only while a session is on or being restored. When
// the session ends or another user signs in, that view model goes with every
// secret it held; the next appearance makes a fresh one.

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vermix {

class AppState;
class LegalInfoSection;
class SecuritySettingsSection;
class SecurityViewModel;
class WindowFit;
struct UserInfo;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(AppState& state, QWidget* parent = nullptr);
    ~SettingsView() override;

    // "Jamais", or the date and time as "dd/MM/yyyy HH:mm" in local time.
    static QString formatCheckDate(const std::optional<QDateTime>& date);

    SecurityViewModel* securityViewModel() const { return m_security.get(); }
    SecuritySettingsSection* securitySection() const;
    LegalInfoSection* legalSection() const { return m_legal; }
    QLabel* userValue() const { return m_user; }
    QPushButton* signOutButton() const { return m_signOut; }
    QLabel* lastCheckValue() const { return m_lastCheck; }
    QCheckBox* automaticCheck() const { return m_automatic; }
    QPushButton* checkButton() const { return m_check; }
    // The scrolling page: it holds the keyboard where keys press nothing but scroll.
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The signed-in user while a session lasts; null once it has ended.
    const UserInfo* sessionUser() const;
    void ensureSecurity();
    void dropSecurity();
    void refreshAccount();
    void refreshUpdates();

    AppState& m_state;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_user = nullptr;
    QWidget* m_signOutDivider = nullptr;
    QPushButton* m_signOut = nullptr;
    QVBoxLayout* m_securityPlace = nullptr;
    QWidget* m_securityProgress = nullptr;
    std::unique_ptr<SecurityViewModel> m_security;
    QPointer<SecuritySettingsSection> m_securitySection;
    LegalInfoSection* m_legal = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_lastCheck = nullptr;
    QCheckBox* m_automatic = nullptr;
    QPushButton* m_check = nullptr;
    std::optional<std::int64_t> m_userId;
};

// The top-level settings window ("Préférences…", Ctrl+,): kept while the
// application runs, so that closing and reopening it loads nothing new. It
// opens centred within its screen's available area, frame included, and
// stays within it (WindowFit); its content scrolls when it is taller. It
// opens with the keyboard on that scrolling page, never on a button, and
// Échap closes it.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kPreferredSize {600, 760};

    explicit SettingsWindow(AppState& state, QWidget* parent = nullptr);
    SettingsView* view() const { return m_view; }
    // Shows the window and brings it to the front; the first time, placed on its screen.
    void present();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsView* m_view = nullptr;
    WindowFit* m_fit = nullptr;
    bool m_placed = false;
};

} // namespace vermix
