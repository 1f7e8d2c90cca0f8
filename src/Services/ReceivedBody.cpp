/*
 * Takes an answer's bytes along one of two paths, which begin() picks and restart() undoes.
 * Uncoded bytes are put into body() and then reported to appended(); coded ones go through feed()
 * and come out inflated in step(). Both paths count what came off the connection.
 */
#include "Services/ReceivedBody.hpp"

namespace vermix {

ReceivedBody::ReceivedBody(std::optional<qint64> limit)
    : m_limit(limit)
{
}

void ReceivedBody::begin(const QByteArray& contentEncoding)
{
    if (!BodyInflater::isCoded(contentEncoding))
        return;
    if (BodyInflater::reads(contentEncoding))
        m_inflater.emplace(m_limit);
    else
        m_undecodable = true;
}

void ReceivedBody::restart()
{
    m_body.clear();
    m_codedBytes = 0;
    m_inflater.reset();
    m_undecodable = false;
}

ReceivedBody::Take ReceivedBody::tooLarge()
{
    m_body = QByteArray();
    return Take::tooLarge;
}

ReceivedBody::Take ReceivedBody::appended(qint64 bytes)
{
    m_codedBytes += bytes;
    // With a limit of 10, a body of 10 bytes passes and one of 11 does not.
    return m_limit && m_body.size() > *m_limit ? tooLarge() : Take::ok;
}

void ReceivedBody::feed(QByteArrayView coded)
{
    m_codedBytes += coded.size();
    if (m_inflater)
        m_inflater->feed(coded);
}

ReceivedBody::Take ReceivedBody::step(qsizetype budget)
{
    if (m_undecodable)
        return Take::undecodable;
    if (!m_inflater)
        return Take::ok;
    switch (m_inflater->step(m_body, budget)) {
    case BodyInflater::State::damaged:
        // Kept, so that later steps answer the same without going back to the damaged stream.
        m_undecodable = true;
        return Take::undecodable;
    case BodyInflater::State::tooLarge:
        return tooLarge();
    case BodyInflater::State::inflating:
    case BodyInflater::State::ended:
        break;
    }
    return m_limit && m_body.size() > *m_limit ? tooLarge() : Take::ok;
}

bool ReceivedBody::codingEnded() const
{
    // A coding announced with no byte behind it has no stream to cut.
    return !m_inflater || m_codedBytes == 0 || m_inflater->state() == BodyInflater::State::ended;
}

} // namespace vermix
