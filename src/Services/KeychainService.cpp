#include "Services/KeychainService.hpp"

#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "Services/ByteView.hpp"
#include "Services/TextTrim.hpp"
#include "Services/Wake.hpp"

#include <QPointer>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <string>

namespace vermix {

namespace {

using Status = SecretResult::Status;

// See the header: a leading space keeps it apart from every normalised e-mail.
const QString indexAccount = QStringLiteral(" savedAccounts.index");


} // namespace

// Awaits the store's answer on behalf of bounded(), which may stop waiting
// first. Holds the store so that a late answer still finds it; any answer
// shows that the keychain answers again.
QCoro::Task<> KeychainService::relay(QCoro::Task<SecretResult> operation, std::shared_ptr<PendingCall> pending,
                                     std::shared_ptr<SecretStore> store, QPointer<KeychainService> service)
{
    pending->result = co_await operation;
    if (service && !service->m_closing)
        service->m_answering = true;
    emit pending->answered.fired();
    store.reset();
}

namespace {

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString KeychainService::applicationIdentifier()
{
    return QStringLiteral("com.vermix.desktop");
}

QString KeychainService::normalizedEmail(const QString& email)
{
    return trimSpacesAndTabs(email).toLower();
}

KeychainService::KeychainService(QObject* parent)
    : KeychainService(std::make_shared<QtKeychainStore>(), applicationIdentifier(), defaultTimeout, parent)
{
}

QString KeychainService::notAnsweringMessage()
{
    return QStringLiteral("Le trousseau du système ne répond pas.");
}

KeychainService::~KeychainService()
{
    // Calls still waiting on the store end now, quietly, while the service is
    // whole: also those on a store that answers later all the same.
    m_closing = true;
    m_store->abandonWaits();
    emit m_closed.fired();
}

KeychainService::KeychainService(std::shared_ptr<SecretStore> store, QString identifier,
                                 std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_service(identifier)
    , m_accountsService(identifier + QStringLiteral(".savedAccounts"))
    , m_timeout(timeout)
{
}

QCoro::Task<SecretResult> KeychainService::bounded(QCoro::Task<SecretResult> operation)
{
    const SecretResult unanswered {Status::Failed, {}, notAnsweringMessage()};
    if (m_closing)
        co_return unanswered;
    auto pending = std::make_shared<PendingCall>();
    // Dropping the relay's task lets it run on: a late answer lands in
    // `pending`, which nobody reads any more.
    QCoro::Task<> running = relay(std::move(operation), pending, m_store, QPointer<KeychainService>(this));
    if (!pending->result) {
        // Not answering already: reported once, no more waiting.
        if (!m_answering)
            co_return unanswered;
        Wake wake;
        wake.on(&pending->answered, &SecretStoreSignal::fired).on(&m_closed, &SecretStoreSignal::fired).after(m_timeout);
        co_await wake;
        if (m_closing)
            co_return unanswered;
        if (!pending->result) {
            // The limit counts from the call, and the thread may have been busy
            // meanwhile (at start-up: building and painting the window). An
            // answer that came in then waits in the event queue behind the
            // limit's timer: one more turn of the loop lets it count.
            Wake queued;
            queued.on(&pending->answered, &SecretStoreSignal::fired)
                .on(&m_closed, &SecretStoreSignal::fired)
                .after(std::chrono::milliseconds(0));
            co_await queued;
            if (m_closing)
                co_return unanswered;
        }
        if (!pending->result) {
            if (m_answering) {
                m_answering = false;
                emit failed(unanswered.message);
            }
            co_return unanswered;
        }
    }
    const SecretResult result = *pending->result;
    if (result.status == Status::Failed)
        emit failed(result.message);
    co_return result;
}

QCoro::Task<> KeychainService::save(QString key, QString value)
{
    co_await m_tokenLock.take();
    const TurnLock::Held turn(m_tokenLock);
    co_await bounded(m_store->write(m_service, key, value.toUtf8()));
}

QCoro::Task<std::optional<QString>> KeychainService::load(QString key)
{
    co_await m_tokenLock.take();
    const TurnLock::Held turn(m_tokenLock);
    const SecretResult result = co_await bounded(m_store->read(m_service, key));
    if (result.status != Status::Ok)
        co_return std::nullopt;
    co_return strictUtf8(result.data);
}

QCoro::Task<> KeychainService::remove(QString key)
{
    co_await m_tokenLock.take();
    const TurnLock::Held turn(m_tokenLock);
    co_await bounded(m_store->remove(m_service, key));
}

QCoro::Task<bool> KeychainService::saveAccount(QString email, QString password)
{
    const QString account = normalizedEmail(email);
    if (account.isEmpty())
        co_return false;
    const SecretResult written = co_await bounded(m_store->write(m_accountsService, account, password.toUtf8()));
    if (written.status != Status::Ok)
        co_return false;

    co_await m_indexLock.take();
    const TurnLock::Held lock(m_indexLock);
    std::optional<std::vector<QString>> index = co_await readIndex();
    if (!index || std::find(index->begin(), index->end(), account) != index->end())
        co_return true;
    index->push_back(account);
    co_await writeIndex(*index);
    co_return true;
}

QCoro::Task<QStringList> KeychainService::savedAccountEmails()
{
    const std::optional<std::vector<QString>> index = co_await readIndex();
    if (!index)
        co_return QStringList {};

    struct Entry {
        QString email;
        QList<uint> order;
    };
    std::vector<Entry> entries;
    for (const QString& email : *index) {
        if (email.isEmpty())
            continue;
        if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.email == email; }))
            continue;
        entries.push_back({email, email.normalized(QString::NormalizationForm_C).toUcs4()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });

    QStringList emails;
    emails.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& entry : entries)
        emails.push_back(std::move(entry.email));
    co_return emails;
}

QCoro::Task<std::optional<QString>> KeychainService::savedPassword(QString email)
{
    const SecretResult result = co_await bounded(m_store->read(m_accountsService, normalizedEmail(email)));
    if (result.status != Status::Ok)
        co_return std::nullopt;
    co_return strictUtf8(result.data);
}

QCoro::Task<> KeychainService::forgetAccount(QString email)
{
    const QString account = normalizedEmail(email);
    const SecretResult removed = co_await bounded(m_store->remove(m_accountsService, account));
    // A failed removal leaves the account listed, since it is still stored.
    if (removed.status != Status::Ok)
        co_return;

    co_await m_indexLock.take();
    const TurnLock::Held lock(m_indexLock);
    std::optional<std::vector<QString>> index = co_await readIndex();
    if (!index)
        co_return;
    const auto kept = std::remove(index->begin(), index->end(), account);
    if (kept == index->end())
        co_return;
    index->erase(kept, index->end());
    co_await writeIndex(*index);
}

// The listed e-mails; an absent or damaged index lists nothing. Nothing at all
// when the keychain failed, so that callers do not overwrite what they could
// not read.
QCoro::Task<std::optional<std::vector<QString>>> KeychainService::readIndex()
{
    const SecretResult result = co_await bounded(m_store->read(m_accountsService, indexAccount));
    if (result.status == Status::Failed)
        co_return std::nullopt;
    std::vector<QString> emails;
    if (result.status == Status::NotFound)
        co_return emails;
    try {
        const auto names = wire::readRecord<std::vector<std::string>>(byteView(result.data), wire::KeyMode::Plain);
        for (const std::string& name : names)
            emails.push_back(QString::fromStdString(name));
    } catch (const std::exception&) {
        emails.clear();
    }
    co_return emails;
}

QCoro::Task<> KeychainService::writeIndex(const std::vector<QString>& emails)
{
    std::vector<std::string> names;
    names.reserve(emails.size());
    for (const QString& email : emails)
        names.push_back(email.toStdString());
    const std::string text = wire::writeRecord(names, wire::KeyMode::Plain);
    co_await bounded(m_store->write(m_accountsService, indexAccount, QByteArray::fromStdString(text)));
}

} // namespace vermix
