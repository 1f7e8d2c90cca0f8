#pragma once

// A keychain that takes its time where a test says: a call of a held kind on
// a held account waits, unanswered, until release(), then reaches the memory
// store as it stands by then. Keep holds shorter than the keychain service's
// time-out, or the service stops waiting first.

#include "Services/SecretStore.hpp"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace vermix::testing {

class HoldingSecretStore final : public SecretStore {
public:
    enum class Call { read, write, remove };

    std::shared_ptr<MemorySecretStore> inner = std::make_shared<MemorySecretStore>();

    // From now on, calls of this kind on this account wait.
    void hold(Call call, QString account) { m_holds.emplace_back(call, std::move(account)); }
    void release() { m_holds.clear(); }
    // How many calls have waited so far.
    int held() const { return m_held; }

    QCoro::Task<SecretResult> read(QString service, QString account) override
    {
        co_await waitIfHeld(Call::read, account);
        co_return co_await inner->read(std::move(service), std::move(account));
    }
    QCoro::Task<SecretResult> write(QString service, QString account, QByteArray secret) override
    {
        co_await waitIfHeld(Call::write, account);
        co_return co_await inner->write(std::move(service), std::move(account), std::move(secret));
    }
    QCoro::Task<SecretResult> remove(QString service, QString account) override
    {
        co_await waitIfHeld(Call::remove, account);
        co_return co_await inner->remove(std::move(service), std::move(account));
    }

private:
    bool isHeld(Call call, const QString& account) const
    {
        for (const auto& [heldCall, heldAccount] : m_holds)
            if (heldCall == call && heldAccount == account)
                return true;
        return false;
    }

    QCoro::Task<> waitIfHeld(Call call, QString account)
    {
        if (!isHeld(call, account))
            co_return;
        ++m_held;
        while (isHeld(call, account))
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }

    std::vector<std::pair<Call, QString>> m_holds;
    int m_held = 0;
};

} // namespace vermix::testing
