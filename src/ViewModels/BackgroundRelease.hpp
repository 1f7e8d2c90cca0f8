#pragma once

// Freeing a large structure (a whole ledger: a hundred thousand records and
// their texts) takes milliseconds. When a screen replaces one with another,
// the old one is dropped on a pool thread instead, once nothing else on the
// interface thread can reach it, so the new one is shown without waiting.

#include <QThreadPool>

#include <memory>
#include <utility>

namespace vermix {

// Drops `owner`; when it was the last owner, the structure is freed on the
// global pool (which the application waits for on exit).
template <class T>
void releaseInBackground(std::shared_ptr<T> owner)
{
    if (!owner || owner.use_count() > 1)
        return; // another owner frees it later, or nothing to free
    QThreadPool::globalInstance()->start([held = std::move(owner)]() mutable { held.reset(); });
}

} // namespace vermix
