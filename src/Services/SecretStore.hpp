#pragma once

// Where the keychain service keeps its secrets: items named by a service and
// an account, holding bytes. Two stores: the system one (QtKeychain over the
// freedesktop Secret Service, never falling back to a clear-text file) and an
// in-memory one for tests, which can also play a failing or silent keychain.
//
// Operations are coroutines and never throw. A store may take long or never
// answer (a keyring waiting on a prompt nobody sees): bounding the wait is the
// caller's job (KeychainService does it).

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace vermix {

struct SecretResult {
    enum class Status { Ok, NotFound, Failed };

    Status status = Status::Failed;
    QByteArray data; // the secret, for a read that found its item
    QString message; // French, for a failure; never holds a secret
};

// A signal for a coroutine to await (QCoro awaits signals of QObjects): a
// keychain job that finished, a call that got its answer, a store reopened.
class SecretStoreSignal : public QObject {
    Q_OBJECT
signals:
    void fired();
};

class SecretStore {
public:
    SecretStore();
    virtual ~SecretStore();

    virtual QCoro::Task<SecretResult> read(QString service, QString account) = 0;
    // Creates the item or replaces its secret in place (no delete-then-add).
    virtual QCoro::Task<SecretResult> write(QString service, QString account, QByteArray secret) = 0;
    // Removing an item that does not exist is no failure.
    virtual QCoro::Task<SecretResult> remove(QString service, QString account) = 0;

    // Ends every call still waiting for the keychain, as a failure, so that no
    // coroutine stays suspended once its owner is gone. The store stays usable.
    // Destroying the store does the same.
    void abandonWaits()
    {
        ++m_abandonCount;
        emit m_abandoned->fired();
    }

protected:
    // Fired by abandonWaits(), destroyed with the store: waits watch both.
    SecretStoreSignal* abandoned() const { return m_abandoned.get(); }
    // How many times abandonWaits() ran: a wait compares it before and after.
    std::uint64_t abandonCount() const { return m_abandonCount; }

private:
    std::unique_ptr<SecretStoreSignal> m_abandoned;
    std::uint64_t m_abandonCount = 0;
};

// The system keychain through QtKeychain, insecure fallback off.
class QtKeychainStore final : public SecretStore {
public:
    QCoro::Task<SecretResult> read(QString service, QString account) override;
    QCoro::Task<SecretResult> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<SecretResult> remove(QString service, QString account) override;
};

// Items in a map, answered from the event loop as a real keychain would.
// setFailure() makes every later call fail with that message; setSilent(true)
// makes calls wait, unanswered, until setSilent(false).
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<SecretResult> read(QString service, QString account) override;
    QCoro::Task<SecretResult> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<SecretResult> remove(QString service, QString account) override;

    void setFailure(QString message) { m_failure = std::move(message); }
    void clearFailure() { m_failure.clear(); }
    void setSilent(bool silent);

    // For tests: what is stored, bypassing failure and silence.
    const std::map<std::pair<QString, QString>, QByteArray>& items() const { return m_items; }
    // For tests: how many reads, writes and removals were asked so far.
    int calls() const { return m_calls; }

private:
    // False when the wait was abandoned: the call then fails without touching the store.
    QCoro::Task<bool> waitWhileSilent();

    std::map<std::pair<QString, QString>, QByteArray> m_items;
    QString m_failure;
    bool m_silent = false;
    int m_calls = 0;
    SecretStoreSignal m_opened;
};

} // namespace vermix
