#include "Services/BodyInflater.hpp"

#include "Services/PaddedBody.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vermix {
namespace {

// Inflated at a time: small enough that the limit is met within one step.
constexpr qsizetype kStep = 256 * 1024;
// The coded bytes kept until the first inflated byte, to read them again as
// deflate without its wrapper (which some servers send as "deflate").
constexpr qsizetype kMaxKeptStart = 64 * 1024;

} // namespace

struct BodyInflater::Stream {
    z_stream z {};
    bool open = false;
    bool raw = false;
    bool inflatedAny = false;
    QByteArray start;
    bool startWhole = true;

    // Gzip or zlib, told apart by their header; or raw deflate.
    void begin(bool rawDeflate)
    {
        if (open)
            inflateEnd(&z);
        z = z_stream {};
        raw = rawDeflate;
        open = inflateInit2(&z, rawDeflate ? -MAX_WBITS : MAX_WBITS + 32) == Z_OK;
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

BodyInflater::State BodyInflater::take(QByteArrayView coded, QByteArray& body)
{
    Stream& s = *m_stream;
    if (m_state == State::damaged || m_state == State::tooLarge)
        return m_state;
    if (!s.open)
        return m_state = State::damaged;
    if (coded.isEmpty())
        return m_state;
    if (m_state == State::ended) {
        // Another gzip member after the one that ended.
        inflateReset(&s.z);
        m_state = State::inflating;
    }
    if (!s.inflatedAny && !s.raw && s.startWhole) {
        if (s.start.size() + coded.size() <= kMaxKeptStart)
            s.start.append(coded);
        else
            s.startWhole = false;
    }

    QByteArrayView input = coded;
    for (;;) {
        s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        s.z.avail_in = uInt(std::min<qsizetype>(input.size(), UINT_MAX));
        const qsizetype before = body.size();
        const qsizetype room = m_max ? std::min<qint64>(kStep, *m_max + 1 - before) : kStep;
        reservePadded(body, before + room);
        body.resize(before + room);
        s.z.next_out = reinterpret_cast<Bytef*>(body.data() + before);
        s.z.avail_out = uInt(room);
        const int result = inflate(&s.z, Z_NO_FLUSH);
        const qsizetype produced = room - qsizetype(s.z.avail_out);
        body.resize(before + produced);
        input = input.sliced(input.size() - qsizetype(s.z.avail_in));
        if (produced > 0)
            s.inflatedAny = true;

        if (m_max && body.size() > *m_max) {
            body = QByteArray();
            return m_state = State::tooLarge;
        }
        if (result == Z_STREAM_END) {
            if (input.isEmpty())
                return m_state = State::ended;
            inflateReset(&s.z); // another gzip member
            continue;
        }
        if (result == Z_DATA_ERROR && !s.inflatedAny && !s.raw && s.startWhole) {
            // No zlib or gzip header: deflate as some servers send it, read
            // again from its first byte.
            s.begin(true);
            if (!s.open)
                return m_state = State::damaged;
            input = s.start;
            continue;
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
            return m_state = State::damaged;
        // Everything taken, and room left over: the rest is still to come.
        if (input.isEmpty() && s.z.avail_out > 0)
            return m_state;
        if (result == Z_BUF_ERROR && s.z.avail_out > 0)
            return m_state; // needs more input
    }
}

} // namespace vermix
