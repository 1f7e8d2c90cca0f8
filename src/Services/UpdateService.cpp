/*
 * Looks for a newer release in an RSS feed and reports the result in a toast. A check asked for by
 * the user or by the timer goes through runCheck(), which waits for fetchFeed() to download the
 * feed and have readFeed() turn it into releases, then hands the outcome to finishCheck(). There
 * the versions are compared, the toast is raised and the next automatic check is planned.
 * m_canCheck admits one check at a time, and m_alive tells a coroutine resuming after a wait
 * whether the service still exists.
 */
#include "Services/UpdateService.hpp"

#include "Services/APIService.hpp"
#include "Models/TextLimit.hpp"
#include "Services/HttpClient.hpp"
#include "Services/ToastService.hpp"

#include <QSettings>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>

namespace vermix {

namespace {

const QString automaticKey = QStringLiteral("updates/automaticChecks");
const QString lastCheckKey = QStringLiteral("updates/lastCheckDate");
const QString sparkleNamespace = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// A feed is far smaller; anything bigger is not read into memory.
constexpr qint64 maxFeedBytes = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds feedTimeout {60000};

// Gives a URL only for strictly valid https text with a host. An http link, a relative path or an
// empty text gives nothing, so such an address never becomes a download link.
std::optional<QUrl> httpsUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

struct VersionToken {
    bool number = false;
    QString text; // digits without leading zeros, or a lower-cased label
};

// Cuts a version wherever a separator stands or digits meet other characters, so "1.02b3" gives 1,
// 2, "b" and 3. Separators leave no token of their own: "1..2" reads like "1.2".
std::vector<VersionToken> tokenize(const QString& version)
{
    std::vector<VersionToken> tokens;
    const auto isSeparator = [](QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('_')
            || c.isSpace();
    };
    qsizetype i = 0;
    while (i < version.size()) {
        const QChar c = version.at(i);
        if (isSeparator(c)) {
            ++i;
            continue;
        }
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const qsizetype start = i;
        // The first character always matches its own kind, so this loop advances at least once and
        // no part is empty.
        while (i < version.size()) {
            const QChar d = version.at(i);
            const bool isDigit = d >= QLatin1Char('0') && d <= QLatin1Char('9');
            if (isSeparator(d) || isDigit != digit)
                break;
            ++i;
        }
        QString part = version.mid(start, i - start);
        if (digit) {
            qsizetype zeros = 0;
            // The last digit is kept even when it is a zero: "000" becomes "0", the form
            // compareVersions() looks for when one version is longer.
            while (zeros + 1 < part.size() && part.at(zeros) == QLatin1Char('0'))
                ++zeros;
            part.remove(0, zeros);
        } else {
            part = part.toLower();
        }
        tokens.push_back({digit, part});
    }
    return tokens;
}

// Works on the digits as text, so a number of any length cannot overflow. It relies on tokenize()
// having removed leading zeros: the longer number is then the larger ("10" over "9"), and equal
// lengths compare digit by digit.
int compareNumbers(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// QString::compare promises only the sign of its result, so it is brought down to -1, 0 or 1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

struct Item {
    QString version;
    QString shortVersion;
    QString link;
    QString enclosureUrl;
    QString os;
    bool otherChannel = false;
};

// Reads the text of the current element; a nested element is a damaged feed.
QString elementText(QXmlStreamReader& xml)
{
    return xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
}

// Expects the reader on the item's start tag and leaves it on the end tag. Each branch must
// consume its element whole, or the loop would take that element's end for the item's.
void readItem(QXmlStreamReader& xml, Item& item)
{
    while (xml.readNextStartElement()) {
        const bool sparkle = xml.namespaceUri() == sparkleNamespace;
        const auto name = xml.name();
        if (sparkle && name == QLatin1String("version")) {
            item.version = elementText(xml);
        } else if (sparkle && name == QLatin1String("shortVersionString")) {
            item.shortVersion = elementText(xml);
        } else if (sparkle && name == QLatin1String("channel")) {
            // The element's presence is enough to rule the item out later; its text is not looked
            // at.
            item.otherChannel = true;
            xml.skipCurrentElement();
        } else if (sparkle && name == QLatin1String("os")) {
            item.os = elementText(xml);
        } else if (xml.namespaceUri().isEmpty() && name == QLatin1String("link")) {
            item.link = elementText(xml);
        } else if (xml.namespaceUri().isEmpty() && name == QLatin1String("enclosure")) {
            // Taken before skipCurrentElement(), which moves the reader on and loses the
            // attributes of this tag.
            const QXmlStreamAttributes attributes = xml.attributes();
            item.enclosureUrl = attributes.value(QLatin1String("url")).toString();
            // The attributes only fill what no child element has given yet. A child that comes
            // after the enclosure overwrites them, so the order of the two does not matter.
            if (item.version.isEmpty())
                item.version = attributes.value(sparkleNamespace, QLatin1String("version")).toString().trimmed();
            if (item.shortVersion.isEmpty())
                item.shortVersion =
                    attributes.value(sparkleNamespace, QLatin1String("shortVersionString")).toString().trimmed();
            if (item.os.isEmpty())
                item.os = attributes.value(sparkleNamespace, QLatin1String("os")).toString().trimmed();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
}

// `error`: a QNetworkReply::NetworkError value (see HttpReply).
QString reasonFor(int error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("serveur injoignable");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("délai dépassé");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("connexion perdue");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("erreur TLS");
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("redirection refusée");
    default:
        return QStringLiteral("erreur réseau");
    }
}

} // namespace

struct UpdateService::FeedOutcome {
    std::optional<std::vector<FeedRelease>> releases; // set when the feed was read
    QString failure;                                  // French reason otherwise
};

QString UpdateService::currentVersion()
{
#ifdef VERMIX_VERSION
    const QString version = QStringLiteral(VERMIX_VERSION);
    if (!version.isEmpty())
        return version;
#endif
    return QStringLiteral("0.0.1");
}

// Negative when a is older, positive when it is newer, 0 when they rank the same. Tokens are
// compared pairwise first, and the extra ones of the longer version decide only if all pairs are
// equal.
int UpdateService::compareVersions(const QString& a, const QString& b)
{
    const std::vector<VersionToken> left = tokenize(a);
    const std::vector<VersionToken> right = tokenize(b);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const VersionToken& l = left[i];
        const VersionToken& r = right[i];
        if (l.number != r.number)
            return l.number ? 1 : -1; // "1.0.1" is newer than "1.0b1"
        const int order = l.number ? compareNumbers(l.text, r.text) : sign(l.text.compare(r.text));
        if (order != 0)
            return order;
    }
    // The longer one goes on: a label there marks its pre-release, a number
    // other than zero a later release.
    const bool leftLonger = left.size() > right.size();
    const std::vector<VersionToken>& rest = leftLonger ? left : right;
    const int longer = leftLonger ? 1 : -1;
    // Zeros are passed over, so "1.2.0" equals "1.2". "1.0b1" against "1.0" leaves "b" and 1: the
    // label comes first and makes the longer version the older one.
    for (std::size_t i = common; i < rest.size(); ++i) {
        if (!rest[i].number)
            return -longer;
        if (rest[i].text != QLatin1String("0"))
            return longer;
    }
    return 0;
}

// Nothing means a damaged feed or one that is not RSS; an empty list means a readable feed with no
// release for this application. fetchFeed() reports only the former as a failure.
std::optional<std::vector<UpdateService::FeedRelease>> UpdateService::readFeed(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    std::vector<FeedRelease> releases;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss"))
        return std::nullopt;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            Item item;
            readItem(xml, item);
            // The short version string is preferred, and the result is what gets compared with
            // currentVersion() and shown.
            const QString version = item.shortVersion.isEmpty() ? item.version : item.shortVersion;
            const bool forUs = item.os.isEmpty() || item.os.compare(QLatin1String("linux"), Qt::CaseInsensitive) == 0;
            if (item.otherChannel || !forUs || version.isEmpty())
                continue;
            // The enclosure comes before the link. With neither usable, the release is still
            // listed with an empty URL, and finishCheck() names the feed's host instead.
            FeedRelease release {version, {}};
            if (const auto url = httpsUrl(item.enclosureUrl))
                release.downloadUrl = *url;
            else if (const auto page = httpsUrl(item.link))
                release.downloadUrl = *page;
            releases.push_back(std::move(release));
        }
    }
    // Reading to the end catches damage after the last item too.
    while (!xml.atEnd())
        xml.readNext();
    // readNextStartElement() returns false both at an end tag and on an error, so the loops above
    // cannot tell them apart. An error anywhere discards the releases already collected.
    if (xml.hasError())
        return std::nullopt;
    return releases;
}

// m_settings is taken from m_ownSettings when no settings are passed, so m_ownSettings must be
// declared before it in the class. The constructor plans no check: the timer is only set up here.
UpdateService::UpdateService(ToastService* toast, QString feedUrl, QSettings* settings, QObject* parent)
    : QObject(parent)
    , m_toast(toast)
    , m_feedUrl(feedUrl.trimmed(), QUrl::StrictMode)
    , m_ownSettings(settings ? nullptr : std::make_unique<QSettings>())
    , m_settings(settings ? settings : m_ownSettings.get())
    , m_automaticTimer(new QTimer(this))
{
    m_automaticTimer->setSingleShot(true);
    // The task can be dropped because a QCoro coroutine starts when called and carries on without
    // its task object.
    connect(m_automaticTimer, &QTimer::timeout, this, [this] { (void)checkForUpdatesInBackground(); });

    const QVariant stored = m_settings->value(lastCheckKey);
    const QDateTime last = stored.toDateTime();
    // A stored date that cannot be read counts as no check at all.
    if (stored.isValid() && last.isValid())
        m_lastCheck = last;
    m_canCheck = true;
}

// The flag falls before any member or child object is destroyed, so a coroutine resumed during
// that destruction already sees it.
UpdateService::~UpdateService()
{
    *m_alive = false;
}

bool UpdateService::automaticallyChecksForUpdates() const
{
    return m_settings->value(automaticKey, true).toBool();
}

void UpdateService::setAutomaticallyChecksForUpdates(bool enabled)
{
    if (enabled == automaticallyChecksForUpdates())
        return;
    m_settings->setValue(automaticKey, enabled);
    // While a check is running nothing is planned here: finishCheck() reads the setting again and
    // starts the timer itself.
    if (!enabled) {
        m_automaticTimer->stop();
    } else if (m_canCheck) {
        // Due one interval after the last check; at once when overdue or never done.
        std::chrono::milliseconds delay {0};
        if (m_lastCheck) {
            const auto due = m_lastCheck->addMSecs(std::chrono::milliseconds(automaticCheckInterval).count());
            delay = std::chrono::milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(due)));
        }
        scheduleAutomaticCheck(delay);
    }
    emit changed();
}

QCoro::Task<> UpdateService::checkForUpdates()
{
    return runCheck(CheckKind::User);
}

QCoro::Task<> UpdateService::checkForUpdatesInBackground()
{
    return runCheck(CheckKind::Background);
}

// A call made while another check runs ends at once, without a toast.
QCoro::Task<> UpdateService::runCheck(CheckKind kind)
{
    // With automatic checks off, only the user asks.
    if (!m_canCheck || (kind == CheckKind::Background && !automaticallyChecksForUpdates()))
        co_return;
    // Done before the first co_await, so no second check can start during the wait.
    setCanCheck(false);
    m_automaticTimer->stop();

    // The copy lives in the coroutine's frame and can still be read once the service and its
    // m_alive member are gone.
    const std::shared_ptr<bool> alive = m_alive;
    const FeedOutcome outcome = co_await fetchFeed();
    if (!*alive)
        co_return;
    finishCheck(kind, outcome);
}

QCoro::Task<UpdateService::FeedOutcome> UpdateService::fetchFeed()
{
    if (!ApiService::isAllowedUrl(m_feedUrl))
        co_return FeedOutcome {std::nullopt, QStringLiteral("adresse du flux invalide")};

    HttpRequest request;
    request.url = m_feedUrl;
    request.transferTimeout = feedTimeout;
    // The transfer time-out alone lets a trickling server hold the check
    // forever: a trickle is judged over the same time.
    request.paceWindow = feedTimeout;
    request.alwaysNetwork = true;
    request.maxBodyBytes = maxFeedBytes;
    // Only inside the feed's own scheme, host and port, like the API client.
    request.allowRedirect = [origin = m_feedUrl](const QUrl& target) {
        // The origin is a copy of the feed address, so this test reads nothing from the service.
        return ApiService::isSameOrigin(target, origin) && ApiService::isAllowedUrl(target);
    };

    // Made here, not at construction: start-up makes this service before its
    // first window is painted, and the client loads the network code.
    if (!m_client) {
        try {
            m_client = newHttpClient(this);
        } catch (const std::exception&) {
            // m_client stays empty after a failure, so the next check tries to make it again.
            co_return FeedOutcome {std::nullopt, QStringLiteral("une partie de Vermix est introuvable")};
        }
    }
    const std::shared_ptr<bool> alive = m_alive;
    const HttpReply reply = co_await m_client->exchange(std::move(request));
    // The client goes with this service; its exchange then ends after the
    // service's destructor, and nothing of the service may be touched.
    if (!*alive || reply.stop == HttpReply::Stop::ClientGone)
        co_return FeedOutcome {std::nullopt, QStringLiteral("erreur réseau")};

    // The client's own reason for stopping takes precedence over the status and the network error.
    switch (reply.stop) {
    case HttpReply::Stop::TooSlow:
        co_return FeedOutcome {std::nullopt, QStringLiteral("délai dépassé")};
    case HttpReply::Stop::TooLarge:
        co_return FeedOutcome {std::nullopt, QStringLiteral("flux de mises à jour trop volumineux")};
    case HttpReply::Stop::RedirectRefused:
        co_return FeedOutcome {std::nullopt, QStringLiteral("redirection refusée")};
    default:
        break;
    }
    // Looked at before the network error because Qt reports a 404 as an error too: the other order
    // would show a general network failure instead of "HTTP 404".
    if (reply.status && (*reply.status < 200 || *reply.status > 299))
        co_return FeedOutcome {std::nullopt, QStringLiteral("HTTP %1").arg(*reply.status)};
    // Also catches a 2xx answer whose transfer failed, before its body is parsed.
    if (reply.networkError != QNetworkReply::NoError)
        co_return FeedOutcome {std::nullopt, reasonFor(reply.networkError)};

    auto releases = readFeed(reply.body);
    if (!releases)
        co_return FeedOutcome {std::nullopt, QStringLiteral("flux de mises à jour illisible")};
    co_return FeedOutcome {std::move(releases), {}};
}

void UpdateService::finishCheck(CheckKind kind, const FeedOutcome& outcome)
{
    if (outcome.releases) {
        // Only a feed that was read moves this date; a failed check leaves the previous one.
        m_lastCheck = QDateTime::currentDateTimeUtc();
        m_settings->setValue(lastCheckKey, *m_lastCheck);

        const FeedRelease* newest = nullptr;
        // Goes through the whole list, so the feed may be in any order; of equal versions the
        // first is kept. The pointer stays good because outcome outlives this call.
        for (const FeedRelease& release : *outcome.releases) {
            if (!newest || compareVersions(release.version, newest->version) > 0)
                newest = &release;
        }
        const QString current = currentVersion();
        // A new version is announced for background checks too, while the other two toasts answer
        // only the user. An empty list counts as up to date.
        if (newest && compareVersions(newest->version, current) > 0) {
            // Both come from the feed: kept to a length a toast can show.
            const QString host = QString::fromStdString(boundedText(
                (newest->downloadUrl.isValid() ? newest->downloadUrl.host() : m_feedUrl.host()).toStdString(), 100));
            if (m_toast)
                m_toast->show(QStringLiteral("Nouvelle version disponible : ")
                                  + QString::fromStdString(boundedText(newest->version.toStdString(), 40))
                                  + QStringLiteral(". Téléchargez-la depuis ") + host + QStringLiteral("."),
                              ToastType::info, ToastService::kStandardDurationMs);
        } else if (kind == CheckKind::User && m_toast) {
            m_toast->show(QStringLiteral("Vermix est à jour (version ") + current + QStringLiteral(")."),
                          ToastType::info, ToastService::kStandardDurationMs);
        }
    } else if (kind == CheckKind::User && m_toast) {
        m_toast->show(QStringLiteral("Impossible de rechercher les mises à jour : ") + outcome.failure
                          + QStringLiteral("."),
                      ToastType::error, ToastService::kStandardDurationMs);
    }

    // Set directly rather than through setCanCheck(), so that the single changed() below comes
    // once the next check is planned as well.
    m_canCheck = true;
    if (automaticallyChecksForUpdates())
        scheduleAutomaticCheck(automaticCheckInterval);
    emit changed();
}

std::optional<std::chrono::milliseconds> UpdateService::nextAutomaticCheckIn() const
{
    if (!m_automaticTimer->isActive())
        return std::nullopt;
    return std::chrono::milliseconds(m_automaticTimer->remainingTime());
}

// Starting an active timer restarts it, so at most one automatic check is pending. QTimer is given
// an int of milliseconds: a delay beyond INT_MAX, about 24.8 days, is cut to that.
void UpdateService::scheduleAutomaticCheck(std::chrono::milliseconds delay)
{
    m_automaticTimer->start(static_cast<int>(std::clamp<qint64>(delay.count(), 0, INT_MAX)));
}

void UpdateService::setCanCheck(bool value)
{
    if (m_canCheck == value)
        return;
    m_canCheck = value;
    emit changed();
}

} // namespace vermix
