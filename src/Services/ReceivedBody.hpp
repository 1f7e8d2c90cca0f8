#pragma once

// The body of one answer as its bytes come: as they are, or inflated from the
// content coding they came in (gzip or deflate), never held past the limit.
// Inflating goes in steps of a bounded output (step()), given their turn by
// InflateTurns, so that no answer holds the event loop in one go.
// Part of QtHttpClient's exchanges; nothing else uses it.

#include "Services/BodyInflater.hpp"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vermix {

class ReceivedBody {
public:
    enum class Take { ok, tooLarge, undecodable };

    explicit ReceivedBody(std::optional<qint64> limit);

    // The answer's Content-Encoding, before its first byte: a coding read is
    // inflated, any other one (asked for by nobody) is undecodable.
    void begin(const QByteArray& contentEncoding);
    // What came with a redirect is not the answer: all of it goes.
    void restart();

    bool inflates() const { return m_inflater.has_value(); }
    bool undecodable() const { return m_undecodable; }

    // Uncoded bytes: where the caller appends them, then says how many.
    QByteArray& body() { return m_body; }
    Take appended(qint64 bytes);
    // Coded bytes: kept for step().
    void feed(QByteArrayView coded);
    // Inflates no more than about `budget` bytes of what was fed.
    Take step(qsizetype budget);
    // Whether step() has more to do with what was fed.
    bool hasWork() const { return m_inflater && m_inflater->hasWork(); }

    // Bytes off the connection, before any inflating.
    qint64 codedBytes() const { return m_codedBytes; }
    // A coded stream that stopped before its end is cut.
    bool codingEnded() const;

private:
    Take tooLarge();

    std::optional<qint64> m_limit;
    QByteArray m_body;
    qint64 m_codedBytes = 0;
    std::optional<BodyInflater> m_inflater;
    bool m_undecodable = false;
};

} // namespace vermix
