#pragma once

// The failure of an HTTP exchange itself, with the French sentence a screen
// shows for it. Only Qt's error codes are used: nothing here links to Qt Network.

#include <QNetworkReply>

#include <exception>
#include <string>

namespace vermix {

// The HTTP exchange failed: no HTTP reply arrived, or a success's body was
// cut short or could not be decoded.
class TransportError : public std::exception {
public:
    explicit TransportError(QNetworkReply::NetworkError code);

    QNetworkReply::NetworkError code() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_message.c_str(); }

    // The French sentence shown for a network error code.
    static std::string describe(QNetworkReply::NetworkError code);

private:
    QNetworkReply::NetworkError m_code;
    std::string m_message;
};

} // namespace vermix
