#include "Services/BodyInflater.hpp"

#include "Services/PaddedBody.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <limits>

namespace vermix {
namespace {

// Inflated per call into zlib: small enough that the limit is met within one.
constexpr qsizetype kChunk = 256 * 1024;
// The coded bytes kept until the first inflated byte, to read them again as
// deflate without its wrapper (which some servers send as "deflate").
constexpr qsizetype kMaxKeptStart = 64 * 1024;

} // namespace

struct BodyInflater::Stream {
    z_stream z {};
    bool open = false;
    bool raw = false;
    bool inflatedAny = false;
    // Coded bytes fed and not yet inflated start at `offset`; those before
    // it are kept while the stream may still be read again as raw deflate.
    QByteArray pending;
    qsizetype offset = 0;
    bool startKept = true;
    // zlib filled all the room it was given: it may hold more output.
    bool outputFull = false;

    // Gzip or zlib, told apart by their header; or raw deflate.
    void begin(bool rawDeflate)
    {
        if (open)
            inflateEnd(&z);
        z = z_stream {};
        raw = rawDeflate;
        open = inflateInit2(&z, rawDeflate ? -MAX_WBITS : MAX_WBITS + 32) == Z_OK;
    }

    // Nothing more is read: what waits goes.
    void drop()
    {
        pending = QByteArray();
        offset = 0;
    }

    void dropStart()
    {
        startKept = false;
        pending.remove(0, offset);
        offset = 0;
    }

    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

bool BodyInflater::reads(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toLower();
    return coding == "gzip" || coding == "x-gzip" || coding == "deflate";
}

bool BodyInflater::isCoded(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed();
    return !coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0;
}

BodyInflater::BodyInflater(std::optional<qint64> maxBodyBytes)
    : m_max(maxBodyBytes)
    , m_stream(std::make_unique<Stream>())
{
    m_stream->begin(false);
}

BodyInflater::~BodyInflater() = default;
BodyInflater::BodyInflater(BodyInflater&&) noexcept = default;
BodyInflater& BodyInflater::operator=(BodyInflater&&) noexcept = default;

void BodyInflater::feed(QByteArrayView coded)
{
    Stream& s = *m_stream;
    if (m_state == State::damaged || m_state == State::tooLarge || coded.isEmpty())
        return;
    if (!s.startKept) {
        s.pending.remove(0, s.offset);
        s.offset = 0;
    }
    s.pending.append(coded);
    if (s.startKept && s.pending.size() > kMaxKeptStart)
        s.dropStart();
}

bool BodyInflater::hasWork() const
{
    const Stream& s = *m_stream;
    return (m_state == State::inflating || m_state == State::ended)
        && (s.offset < s.pending.size() || s.outputFull);
}

BodyInflater::State BodyInflater::take(QByteArrayView coded, QByteArray& body)
{
    feed(coded);
    while (hasWork())
        step(body, std::numeric_limits<qsizetype>::max());
    return m_state;
}

BodyInflater::State BodyInflater::step(QByteArray& body, qsizetype budget)
{
    Stream& s = *m_stream;
    if (m_state == State::damaged || m_state == State::tooLarge)
        return m_state;
    if (!s.open) {
        s.drop();
        return m_state = State::damaged;
    }
    qsizetype produced = 0;
    while (produced < budget) {
        const QByteArrayView input = QByteArrayView(s.pending).sliced(s.offset);
        if (input.isEmpty() && !s.outputFull)
            break;
        if (m_state == State::ended) {
            // Another gzip member after the one that ended.
            inflateReset(&s.z);
            m_state = State::inflating;
        }
        s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        s.z.avail_in = uInt(std::min<qsizetype>(input.size(), UINT_MAX));
        const qsizetype before = body.size();
        qsizetype room = std::min(kChunk, budget - produced);
        if (m_max)
            room = std::min<qint64>(room, *m_max + 1 - before);
        reservePadded(body, before + room);
        body.resize(before + room);
        s.z.next_out = reinterpret_cast<Bytef*>(body.data() + before);
        s.z.avail_out = uInt(room);
        const int result = inflate(&s.z, Z_NO_FLUSH);
        const qsizetype got = room - qsizetype(s.z.avail_out);
        body.resize(before + got);
        produced += got;
        s.offset += input.size() - qsizetype(s.z.avail_in);
        s.outputFull = s.z.avail_out == 0;
        if (got > 0 && !s.inflatedAny) {
            s.inflatedAny = true;
            s.dropStart();
        }

        if (m_max && body.size() > *m_max) {
            body = QByteArray();
            s.drop();
            return m_state = State::tooLarge;
        }
        if (result == Z_STREAM_END) {
            s.outputFull = false;
            m_state = State::ended;
            continue;
        }
        if (result == Z_DATA_ERROR && !s.inflatedAny && !s.raw && s.startKept) {
            // No zlib or gzip header: deflate as some servers send it, read
            // again from its first byte.
            s.begin(true);
            s.offset = 0;
            s.outputFull = false;
            if (!s.open) {
                s.drop();
                return m_state = State::damaged;
            }
            continue;
        }
        if (result == Z_BUF_ERROR && got == 0 && input.isEmpty()) {
            s.outputFull = false; // zlib held nothing more
            break;
        }
        // Input and room, and no way forward: the stream is stuck.
        const bool stuck = result == Z_BUF_ERROR && got == 0;
        if ((result != Z_OK && result != Z_BUF_ERROR) || stuck) {
            s.drop();
            return m_state = State::damaged;
        }
    }
    return m_state;
}

} // namespace vermix
