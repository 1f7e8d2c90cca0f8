#pragma once

// A reply body under a content coding (gzip or deflate), inflated as its
// bytes come and never past a limit. Qt inflates on its own only to count
// the body first, unbounded, and ends a body that inflates too far with an
// error it may never finish; here a body is held inflated up to the limit and
// no further, and a stream that stops short of its end is known as such.
//
// Inflating goes in steps of a bounded output (step()), so that a small
// answer inflating to the limit never holds the event loop in one go.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

namespace vermix {

class BodyInflater {
public:
    enum class State {
        inflating, // more may come
        ended,     // the coded stream is complete
        damaged,   // the bytes do not inflate
        tooLarge,  // the inflated body passed the limit
    };

    // Whether a Content-Encoding is one this class reads ("gzip", "x-gzip",
    // "deflate"; case and blanks aside).
    static bool reads(const QByteArray& contentEncoding);
    // Whether a Content-Encoding names a coding at all (not empty, not "identity").
    static bool isCoded(const QByteArray& contentEncoding);

    explicit BodyInflater(std::optional<qint64> maxBodyBytes);
    ~BodyInflater();
    BodyInflater(BodyInflater&&) noexcept;
    BodyInflater& operator=(BodyInflater&&) noexcept;

    // Keeps the next coded bytes for step(). Ignored once damaged or too large.
    void feed(QByteArrayView coded);
    // Inflates what was fed onto the end of `body`, no more than about
    // `budget` bytes of it, keeping room after it for the JSON reader's
    // padding. Another gzip member after an ended one is read on; other
    // bytes after the end make the stream damaged.
    State step(QByteArray& body, qsizetype budget);
    // Whether step() has more to inflate from what was fed.
    bool hasWork() const;
    // feed() and every step at once.
    State take(QByteArrayView coded, QByteArray& body);
    State state() const { return m_state; }

private:
    struct Stream;

    std::optional<qint64> m_max;
    State m_state = State::inflating;
    std::unique_ptr<Stream> m_stream;
};

} // namespace vermix
