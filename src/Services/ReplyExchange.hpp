#pragma once

// One exchange on Qt's reply (everything but a file's download and a large
// body's upload): redirects put to the caller's rule, the body taken as it
// arrives and never held past its limit, a coded body inflated in steps of
// the event loop (a small answer inflating to the limit never holds the
// window), and a trickle ended.
// Part of QtHttpClient; nothing else uses it.
//
// finished() is emitted once the reply has finished and its body is taken
// whole, from a point where nothing of the exchange runs after it: whoever it
// resumes may destroy the client.

#include "Services/HttpClient.hpp"
#include "Services/ReceivedBody.hpp"
#include "Services/TransferPace.hpp"

#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace vermix {

class ReplyExchange : public QObject {
    Q_OBJECT

public:
    ReplyExchange(HttpRequest request, QObject* parent = nullptr);
    ~ReplyExchange() override;

    void start(QNetworkAccessManager& manager);
    bool isFinished() const { return m_finished; }
    // The outcome, once finished.
    HttpReply takeReply() { return std::move(m_outcome); }

signals:
    void finished();

private:
    void connectReply();
    // Takes what the reply holds of the body; once the reply has finished and
    // all of it is taken, completes. A coded body is inflated at its turns
    // (InflateTurns), and more of it taken only once that is done.
    void pump();
    // One turn's step of inflating; answers whether more is to be done.
    bool inflate(qsizetype budget);
    void stop(HttpReply::Stop why);
    void abort();
    void complete();

    HttpRequest m_request;
    QPointer<QNetworkReply> m_network;
    ReceivedBody m_received;
    bool m_codingKnown = false;
    bool m_inflating = false;
    TransferPace m_pace;
    qint64 m_sent = 0;
    qint64 m_came = 0;
    int m_redirectsFollowed = 0;
    bool m_redirectRefused = false;
    HttpReply::Stop m_stop = HttpReply::Stop::Completed;
    bool m_replyDone = false;
    bool m_aborted = false;
    // Whether finished() may resume the waiting task at once: nothing of
    // this exchange or its reply runs after the current call.
    bool m_resumeNow = false;
    bool m_finished = false;
    HttpReply m_outcome;
};

} // namespace vermix
