#pragma once

// The client's small secrets in the system keychain: the access and refresh
// tokens (under the application identifier) and the saved accounts, each an
// e-mail with its password (under the identifier + ".savedAccounts").
//
// The Secret Service answers asynchronously, so every operation is a coroutine
// to co_await on the main thread; the UI is never blocked. Failures keep the
// results of a missing item (nothing, an empty list, a write that did nothing)
// and are announced, in French, by failed(); the message never holds a secret.
// Nothing here is logged.
//
// A keychain that does not answer (a locked collection with no prompt agent)
// must not hold up sign-in, sign-out or start-up: a call waits at most
// timeout() (a few seconds). Once one call went unanswered, the keychain
// counts as not answering: failed() says so once, and later calls fail at
// once, without waiting, until the keychain answers any call again. Their
// writes are still handed to the keychain, so they land if it wakes up; the
// session meanwhile goes on in memory.
//
// Token calls (save, load, remove) reach the keychain one after another, in
// the order they were made: a deletion asked for before a write lands before
// it, whatever the keychain takes to answer each.
//
// QtKeychain cannot list the items of a service, so the saved e-mails are also
// kept in an index item under the accounts service. Its account name starts
// with a space, which no normalised e-mail can, so it never meets an account.
//
// Destroying the service ends the calls still waiting (as failures, without
// failed()): no coroutine stays suspended on the keychain.

#include "Services/SecretStore.hpp"
#include "Services/TurnLock.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vermix {

class KeychainService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultTimeout {3000};

    // The notice of a keychain that did not answer in time.
    static QString notAnsweringMessage();

    // Reverse-domain name of the application; both service names begin with it.
    static QString applicationIdentifier();

    // The e-mail with Unicode space separators and tabs removed at both ends
    // (newlines kept), then lower-cased.
    static QString normalizedEmail(const QString& email);

    // The system keychain under the application identifier.
    explicit KeychainService(QObject* parent = nullptr);
    ~KeychainService() override;
    KeychainService(std::shared_ptr<SecretStore> store, QString identifier,
                    std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);

    const QString& service() const { return m_service; }
    const QString& accountsService() const { return m_accountsService; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // False from a call that went unanswered until the keychain answers again.
    bool isAnswering() const { return m_answering; }

    // Tokens, by key ("auth.token", "auth.refreshToken"), one call at a time in
    // the order made: a call holds its place from the moment it is made.
    QCoro::Task<> save(QString key, QString value);
    QCoro::Task<std::optional<QString>> load(QString key); // nothing when missing, unreadable or not UTF-8
    QCoro::Task<> remove(QString key);                     // delete(key:); a missing item is no error

    // Saved accounts, by normalised e-mail.
    // True once the password is stored (listing the e-mail may still fail);
    // an empty e-mail stores nothing and answers false.
    QCoro::Task<bool> saveAccount(QString email, QString password);
    QCoro::Task<QStringList> savedAccountEmails();              // sorted by code points after NFC
    QCoro::Task<std::optional<QString>> savedPassword(QString email);
    QCoro::Task<> forgetAccount(QString email);

signals:
    // A keychain call failed or did not answer in time.
    void failed(const QString& message);

private:
    struct PendingCall {
        std::optional<SecretResult> result;
        SecretStoreSignal answered;
    };

    QCoro::Task<SecretResult> bounded(QCoro::Task<SecretResult> operation);
    static QCoro::Task<> relay(QCoro::Task<SecretResult> operation, std::shared_ptr<PendingCall> pending,
                               std::shared_ptr<SecretStore> store, QPointer<KeychainService> service);
    QCoro::Task<std::optional<std::vector<QString>>> readIndex();
    QCoro::Task<> writeIndex(const std::vector<QString>& emails);

    std::shared_ptr<SecretStore> m_store;
    QString m_service;
    QString m_accountsService;
    std::chrono::milliseconds m_timeout;
    bool m_answering = true;
    bool m_closing = false;
    // Fired as the service goes: the calls still waiting end while it is whole.
    SecretStoreSignal m_closed;
    // Index updates are read-modify-write across awaits: one at a time.
    TurnLock m_indexLock;
    // Token calls: one at a time, in the order made.
    TurnLock m_tokenLock;
};

} // namespace vermix
