#pragma once

// Update notices. Linux has no update framework, so this is a small one of our
// own: it reads the release feed (an appcast: RSS items carrying Sparkle-style
// version fields), compares the newest release with the running version and
// tells the user through a toast when a newer one exists. It never downloads
// or runs anything.
//
// It plays the part of the framework's controller too: the menu command, the
// version-history and settings screens call checkForUpdates(), start-up calls
// checkForUpdatesInBackground(), the settings toggle reads and writes
// automaticallyChecksForUpdates(). The preference and the date of the last
// successful check live in QSettings (group "updates").
//
// Checks:
// - user-initiated: a toast for every outcome, since there is no framework
//   dialog to show it: a newer version, up to date, or why the check failed;
// - background (start-up, then every day, only while automatic checks are
//   on): a toast only when a newer version exists; failures stay silent.
// Only one check runs at a time; canCheckForUpdates() is false meanwhile.
//
// The feed address must be https (http only on loopback, for tests); redirects
// are held to the same rule. The feed is fetched with the service's own HTTP
// client, made on the first check: it is not an API call and carries no token.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QSettings;
class QTimer;

namespace vermix {

class HttpClient;
class ToastService;

class UpdateService : public QObject {
    Q_OBJECT

public:
    // One release of the feed.
    struct FeedRelease {
        QString version;   // compared with currentVersion()
        QUrl downloadUrl;  // https page or file of the release, when the feed gives one
    };

    static constexpr std::chrono::hours automaticCheckInterval {24};
    // How long until the next automatic check; none when none is planned.
    std::optional<std::chrono::milliseconds> nextAutomaticCheckIn() const;

    // The running version: VERMIX_VERSION, or "0.0.1" when the build has none.
    static QString currentVersion();

    // Negative, zero or positive as a is older than, the same as or newer than
    // b. Numbers compare numerically ("1.10" > "1.9"), missing parts count as
    // zero ("2.1" == "2.1.0"), and a trailing label marks a pre-release
    // ("2.1b1" < "2.1" < "2.1.1").
    static int compareVersions(const QString& a, const QString& b);

    // The releases of an appcast, in feed order; nothing when the bytes are not
    // an RSS document. Items of a named channel (betas), items for another
    // system and items without a version are left out.
    static std::optional<std::vector<FeedRelease>> readFeed(const QByteArray& bytes);

    // toast may be null: then nothing is ever shown. settings: the store of the
    // preference and the date (not owned); null uses the application's QSettings.
    UpdateService(ToastService* toast, QString feedUrl, QSettings* settings = nullptr, QObject* parent = nullptr);
    ~UpdateService() override;

    bool canCheckForUpdates() const { return m_canCheck; }
    std::optional<QDateTime> lastUpdateCheckDate() const { return m_lastCheck; }

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);

    // Both return at once when a check is already running, the background one
    // also while automatic checks are off. The returned task may be dropped:
    // it runs to its end and never throws.
    QCoro::Task<> checkForUpdates();
    QCoro::Task<> checkForUpdatesInBackground();

signals:
    void changed();

private:
    enum class CheckKind { User, Background };
    struct FeedOutcome;

    QCoro::Task<> runCheck(CheckKind kind);
    QCoro::Task<FeedOutcome> fetchFeed();
    void finishCheck(CheckKind kind, const FeedOutcome& outcome);
    void scheduleAutomaticCheck(std::chrono::milliseconds delay);
    void setCanCheck(bool value);

    QPointer<ToastService> m_toast;
    QUrl m_feedUrl;
    std::unique_ptr<QSettings> m_ownSettings;
    QSettings* m_settings = nullptr;
    HttpClient* m_client = nullptr;
    QTimer* m_automaticTimer = nullptr;
    bool m_canCheck = false;
    std::optional<QDateTime> m_lastCheck;
    // Cleared first thing in the destructor: a check still waiting on the
    // network must not come back into a service being destroyed.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vermix
