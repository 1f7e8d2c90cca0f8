#include "Services/HttpResponseReader.hpp"

#include "Services/PaddedBody.hpp"

#include <algorithm>

namespace vermix {
namespace {

// Far more than any server's status line and headers.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// A chunk-size line (with its extensions) or one trailer line.
constexpr qsizetype kMaxLineBytes = 4 * 1024;
constexpr qsizetype kMaxTrailerBytes = 64 * 1024;
// What is reserved for a declared length when no limit bounds it: the
// declared length is only the server's word.
constexpr qsizetype kUnboundedReserve = 1024 * 1024;
// A chunk larger than this is no chunk a server sends.
constexpr qint64 kMaxChunkBytes = qint64(1) << 56;
// Interim answers skipped before the answer: a "100 Continue", an early hint
// or two. A server sending more only holds the connection open.
constexpr int kMaxInterimAnswers = 4;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArrayView withoutCr(QByteArrayView line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// "HTTP/1.x 200" with an optional reason after a space.
std::optional<int> statusOf(QByteArrayView line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
        return std::nullopt;
    if (!isDigit(line[9]) || !isDigit(line[10]) || !isDigit(line[11]) || line[9] == '0')
        return std::nullopt;
    if (line.size() > 12 && line[12] != ' ')
        return std::nullopt;
    return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

// The end of the head inside `head` (the index just after its blank line),
// searching from `from`; -1 when it has not come yet. Lines may end with LF alone.
qsizetype headEnd(const QByteArray& head, qsizetype from)
{
    for (qsizetype i = head.indexOf('\n', from); i >= 0; i = head.indexOf('\n', i + 1)) {
        if (i + 1 < head.size() && head[i + 1] == '\n')
            return i + 2;
        if (i + 2 < head.size() && head[i + 1] == '\r' && head[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

} // namespace

HttpResponseReader::HttpResponseReader(std::optional<qint64> maxBodyBytes)
    : m_max(maxBodyBytes)
{
}

HttpResponseReader::State HttpResponseReader::fail(State why)
{
    m_state = why;
    m_body = QByteArray();
    return why;
}

std::optional<QByteArray> HttpResponseReader::header(QByteArrayView name) const
{
    for (auto it = m_headers.crbegin(); it != m_headers.crend(); ++it) {
        if (QByteArrayView(it->first).compare(name, Qt::CaseInsensitive) == 0)
            return it->second;
    }
    return std::nullopt;
}

HttpResponseReader::State HttpResponseReader::take(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        if (m_state == State::head) {
            readHead(bytes);
        } else if (m_state == State::body) {
            const qsizetype before = bytes.size();
            readBody(bytes);
            m_answerBytes += before - bytes.size();
        } else {
            break;
        }
    }
    return m_state;
}

void HttpResponseReader::readHead(QByteArrayView& bytes)
{
    const qsizetype before = m_head.size();
    // No more than a head can hold, plus its blank line.
    const qsizetype taken = std::min(bytes.size(), kMaxHeadBytes + 3 - before);
    m_head.append(bytes.first(taken));
    // What is not HTTP shows in its first line, which is not waited past.
    const QByteArrayView http("HTTP/1.");
    const qsizetype firstLine = m_head.indexOf('\n');
    if (QByteArrayView(m_head).first(std::min(m_head.size(), http.size())) != http.first(std::min(m_head.size(), http.size()))
        || (firstLine >= 0 && !statusOf(withoutCr(QByteArrayView(m_head).first(firstLine))))) {
        fail(State::malformed);
        return;
    }
    const qsizetype end = headEnd(m_head, std::max<qsizetype>(0, before - 2));
    if (end < 0) {
        if (m_head.size() > kMaxHeadBytes)
            fail(State::malformed);
        bytes = bytes.sliced(taken);
        return;
    }
    bytes = bytes.sliced(end - before);
    m_head.truncate(end);

    const QList<QByteArray> lines = m_head.split('\n');
    const std::optional<int> status = statusOf(withoutCr(lines.front()));
    if (!status) {
        fail(State::malformed);
        return;
    }
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = withoutCr(lines[i]);
        if (line.isEmpty())
            continue;
        if (line.front() == ' ' || line.front() == '\t') { // an old folded line: part of the one before
            if (m_headers.isEmpty()) {
                fail(State::malformed);
                return;
            }
            m_headers.back().second += ' ' + line.trimmed().toByteArray();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView name = colon > 0 ? line.first(colon) : QByteArrayView();
        if (name.isEmpty() || name.contains(' ') || name.contains('\t')) {
            fail(State::malformed);
            return;
        }
        m_headers.append({name.toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    const qsizetype headBytes = m_head.size();
    m_head.clear();
    // An interim answer (100 Continue...) is followed by the real one.
    if (*status >= 100 && *status < 200 && *status != 101) {
        m_headers.clear();
        if (++m_interimAnswers > kMaxInterimAnswers)
            fail(State::malformed);
        return;
    }
    m_answerBytes += headBytes;
    m_status = *status;
    if (startBody())
        m_state = m_framing == Framing::none ? State::whole : State::body;
}

bool HttpResponseReader::startBody()
{
    if (m_status < 200 || m_status == 204 || m_status == 304) {
        m_framing = Framing::none;
        return true;
    }
    QByteArray codings;
    std::optional<qint64> length;
    for (const auto& [name, value] : std::as_const(m_headers)) {
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            codings += ',' + value;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Repeated lengths must all say the same.
            for (const QByteArray& part : value.split(',')) {
                const QByteArray digits = part.trimmed();
                if (digits.isEmpty() || digits.size() > 18 || !std::all_of(digits.cbegin(), digits.cend(), isDigit)
                    || (length && *length != digits.toLongLong())) {
                    fail(State::malformed);
                    return false;
                }
                length = digits.toLongLong();
            }
        }
    }
    if (!codings.isEmpty()) {
        // "chunked" alone: no other transfer coding is ever asked for, and
        // under one the bytes would not be the body.
        if (codings.mid(1).trimmed().compare("chunked", Qt::CaseInsensitive) != 0) {
            fail(State::malformed);
            return false;
        }
        m_framing = Framing::chunked;
        m_chunkStep = ChunkStep::size;
        return true;
    }
    if (!length) {
        m_framing = Framing::untilClose;
        return true;
    }
    if (m_max && *length > *m_max) {
        fail(State::tooLarge);
        return false;
    }
    m_framing = *length == 0 ? Framing::none : Framing::length;
    m_remaining = *length;
    reservePadded(m_body, qsizetype(std::min<qint64>(*length, m_max.value_or(kUnboundedReserve))));
    return true;
}

bool HttpResponseReader::append(QByteArrayView data)
{
    if (m_max && m_body.size() + data.size() > *m_max) {
        fail(State::tooLarge);
        return false;
    }
    reservePadded(m_body, m_body.size() + data.size());
    m_body.append(data);
    return true;
}

void HttpResponseReader::readBody(QByteArrayView& bytes)
{
    switch (m_framing) {
    case Framing::none:
        m_state = State::whole;
        return;
    case Framing::untilClose:
        if (append(bytes))
            bytes = {};
        return;
    case Framing::length:
        if (takeRemaining(bytes))
            m_state = State::whole;
        return;
    case Framing::chunked:
        readChunked(bytes);
        return;
    }
}

bool HttpResponseReader::takeRemaining(QByteArrayView& bytes)
{
    const qsizetype n = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
    if (!append(bytes.first(n)))
        return false;
    bytes = bytes.sliced(n);
    m_remaining -= n;
    return m_remaining == 0;
}

bool HttpResponseReader::takeLine(QByteArrayView& bytes, qsizetype maxLine)
{
    const qsizetype lf = bytes.indexOf('\n');
    const QByteArrayView part = lf < 0 ? bytes : bytes.first(lf);
    if (m_line.size() + part.size() > maxLine + 1) { // +1: its CR
        fail(State::malformed);
        return false;
    }
    m_line.append(part);
    bytes = lf < 0 ? QByteArrayView() : bytes.sliced(lf + 1);
    if (lf < 0)
        return false;
    if (m_line.endsWith('\r'))
        m_line.chop(1);
    return true;
}

void HttpResponseReader::readChunked(QByteArrayView& bytes)
{
    while (!bytes.isEmpty() && m_state == State::body) {
        switch (m_chunkStep) {
        case ChunkStep::size: {
            if (!takeLine(bytes, kMaxLineBytes))
                return;
            // Hexadecimal digits, then optional blanks and extensions after ";".
            qint64 size = 0;
            qsizetype i = 0;
            for (; i < m_line.size() && hexValue(m_line[i]) >= 0; ++i) {
                size = size * 16 + hexValue(m_line[i]);
                if (size > kMaxChunkBytes) {
                    fail(State::malformed);
                    return;
                }
            }
            const QByteArrayView rest = QByteArrayView(m_line).sliced(i).trimmed();
            if (i == 0 || (!rest.isEmpty() && !rest.startsWith(';'))) {
                fail(State::malformed);
                return;
            }
            m_line.clear();
            if (m_max && m_body.size() + size > *m_max) {
                fail(State::tooLarge);
                return;
            }
            m_remaining = size;
            m_chunkStep = size == 0 ? ChunkStep::trailers : ChunkStep::data;
            break;
        }
        case ChunkStep::data:
            if (takeRemaining(bytes))
                m_chunkStep = ChunkStep::dataEnd;
            break;
        case ChunkStep::dataEnd:
            if (!takeLine(bytes, 0))
                return;
            if (!m_line.isEmpty()) {
                fail(State::malformed);
                return;
            }
            m_chunkStep = ChunkStep::size;
            break;
        case ChunkStep::trailers:
            if (!takeLine(bytes, kMaxLineBytes))
                return;
            // The blank line after the trailers ends the answer.
            if (m_line.isEmpty()) {
                m_state = State::whole;
                return;
            }
            m_trailerBytes += m_line.size();
            m_line.clear();
            if (m_trailerBytes > kMaxTrailerBytes)
                fail(State::malformed);
            break;
        }
    }
}

} // namespace vermix
