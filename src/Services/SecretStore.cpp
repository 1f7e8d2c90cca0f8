/*
 * Turns keychain jobs into coroutines answering a SecretResult, and plays the same operations over
 * a map. A system operation builds its job, waits for it in runJob() and has resultOf() translate
 * the outcome. A memory operation passes waitWhileSilent() first, then the set failure, and only
 * then reaches the map. Waits in both stores also watch abandoned(), so that they end when the
 * store gives them up or goes away.
 */
#include "Services/SecretStore.hpp"

#include "Services/Wake.hpp"

#include <QCoro/QCoroTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace vermix {

namespace {

struct JobOutcome {
    // A failure from the start: a wait abandoned before the job finished then reads as Failed with
    // no further case.
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
    bool finished = false;
    SecretStoreSignal done;
};

// Runs one QtKeychain job to its end. The job deletes itself once finished and
// is never deleted earlier: its backend calls back into it. A job that never
// finishes leaves this coroutine waiting until the store abandons its waits
// (the outcome is then a failure); the caller bounds the wait.
QCoro::Task<std::shared_ptr<JobOutcome>> runJob(QKeychain::Job* job, SecretStoreSignal* abandoned)
{
    // Shared with the job's handler: a job may finish after its wait was abandoned, and still
    // needs somewhere to write.
    auto outcome = std::make_shared<JobOutcome>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* finished) {
        outcome->error = finished->error();
        // Only a read brings bytes back; for a write or a removal the data stays empty.
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            outcome->data = reader->binaryData();
        outcome->finished = true;
        emit outcome->done.fired();
    });
    job->start();
    // A job that finished inside start() has already fired `done` with nobody listening: waiting
    // for it now would last until the store abandons its waits.
    if (!outcome->finished) {
        Wake wake;
        wake.on(&outcome->done, &SecretStoreSignal::fired).on(abandoned, &SecretStoreSignal::fired).gone(abandoned);
        co_await wake;
    }
    co_return outcome;
}

SecretResult resultOf(const JobOutcome& outcome)
{
    using Status = SecretResult::Status;
    switch (outcome.error) {
    case QKeychain::NoError:
        return {Status::Ok, outcome.data, {}};
    case QKeychain::EntryNotFound:
        return {Status::NotFound, {}, {}};
    case QKeychain::NoBackendAvailable:
        return {Status::Failed, {}, QStringLiteral("Aucun trousseau du système n'est disponible.")};
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return {Status::Failed, {}, QStringLiteral("L'accès au trousseau du système a été refusé.")};
    default:
        // The backend's own text is English and may name internals: not shown.
        return {Status::Failed, {}, QStringLiteral("Le trousseau du système a rencontré une erreur.")};
    }
}

} // namespace

SecretStore::SecretStore()
    : m_abandoned(std::make_unique<SecretStoreSignal>())
{
}

// m_abandoned is destroyed here, which the waits watch through gone().
SecretStore::~SecretStore() = default;

QCoro::Task<SecretResult> QtKeychainStore::read(QString service, QString account)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    // The store may be gone once this resumes: from here on only the local outcome is used, no
    // member.
    const auto outcome = co_await runJob(job, abandoned());
    co_return resultOf(*outcome);
}

QCoro::Task<SecretResult> QtKeychainStore::write(QString service, QString account, QByteArray secret)
{
    // The Secret Service replaces an item with the same attributes in place.
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(secret);
    const auto outcome = co_await runJob(job, abandoned());
    co_return resultOf(*outcome);
}

QCoro::Task<SecretResult> QtKeychainStore::remove(QString service, QString account)
{
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    const auto outcome = co_await runJob(job, abandoned());
    SecretResult result = resultOf(*outcome);
    // The item is absent either way, which is all a removal promises.
    if (result.status == SecretResult::Status::NotFound)
        result.status = SecretResult::Status::Ok;
    co_return result;
}

void MemorySecretStore::setSilent(bool silent)
{
    m_silent = silent;
    // Comes after the flag is cleared: a resumed call tests m_silent again and would go back to
    // waiting if it were still set.
    if (!silent)
        emit m_opened.fired();
}

QCoro::Task<bool> MemorySecretStore::waitWhileSilent()
{
    // Like a real keychain, answer from the event loop, never at once.
    SecretStoreSignal* gone = abandoned();
    {
        const std::uint64_t abandonedBefore = abandonCount();
        Wake tick;
        tick.on(gone, &SecretStoreSignal::fired).gone(gone).after(std::chrono::milliseconds(0));
        const Wake::Reason why = co_await tick;
        // The count catches an abandon that falls between the timer and the resumption: the reason
        // is still TimedOut, but the count went from 0 to 1, say. The reason is tested first, so
        // that on an unexpected one the store's count is not read.
        if (why != Wake::TimedOut || abandonCount() != abandonedBefore)
            co_return false;
    }
    // A loop, since the store may have been silenced again before the call resumed.
    while (m_silent) {
        const std::uint64_t abandonedBefore = abandonCount();
        Wake opened;
        opened.on(&m_opened, &SecretStoreSignal::fired).on(gone, &SecretStoreSignal::fired).gone(gone);
        const Wake::Reason why = co_await opened;
        // Reopening and abandoning are both signals, so the reason alone can't tell them apart:
        // the count does.
        if (why != Wake::Signalled || abandonCount() != abandonedBefore)
            co_return false;
    }
    co_return true;
}

QCoro::Task<SecretResult> MemorySecretStore::read(QString service, QString account)
{
    // Counted before the wait, so calls left unanswered or failing count too.
    ++m_calls;
    const bool open = co_await waitWhileSilent();
    if (!open)
        co_return SecretResult {SecretResult::Status::Failed, {}, QStringLiteral("Le trousseau du système ne répond pas.")};
    // Read after the wait: a failure set while the call was held back applies to it.
    if (!m_failure.isEmpty())
        co_return SecretResult {SecretResult::Status::Failed, {}, m_failure};
    const auto it = m_items.find({service, account});
    if (it == m_items.end())
        co_return SecretResult {SecretResult::Status::NotFound, {}, {}};
    co_return SecretResult {SecretResult::Status::Ok, it->second, {}};
}

QCoro::Task<SecretResult> MemorySecretStore::write(QString service, QString account, QByteArray secret)
{
    ++m_calls;
    const bool open = co_await waitWhileSilent();
    if (!open)
        co_return SecretResult {SecretResult::Status::Failed, {}, QStringLiteral("Le trousseau du système ne répond pas.")};
    if (!m_failure.isEmpty())
        co_return SecretResult {SecretResult::Status::Failed, {}, m_failure};
    m_items[{service, account}] = secret;
    co_return SecretResult {SecretResult::Status::Ok, {}, {}};
}

QCoro::Task<SecretResult> MemorySecretStore::remove(QString service, QString account)
{
    ++m_calls;
    const bool open = co_await waitWhileSilent();
    if (!open)
        co_return SecretResult {SecretResult::Status::Failed, {}, QStringLiteral("Le trousseau du système ne répond pas.")};
    if (!m_failure.isEmpty())
        co_return SecretResult {SecretResult::Status::Failed, {}, m_failure};
    // Erasing a missing key does nothing, so the answer is Ok as with the system store.
    m_items.erase({service, account});
    co_return SecretResult {SecretResult::Status::Ok, {}, {}};
}

} // namespace vermix
