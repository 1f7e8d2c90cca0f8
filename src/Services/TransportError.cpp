/*
 * Turns a Qt network error code into an exception whose text can be shown as it is. The
 * constructor calls describe() once and keeps the sentence, so the pointer what() returns stays
 * valid as long as the exception does.
 */
#include "Services/TransportError.hpp"

namespace vermix {

TransportError::TransportError(QNetworkReply::NetworkError code)
    : m_code(code)
    , m_message(describe(code))
{
}

std::string TransportError::describe(QNetworkReply::NetworkError code)
{
    // Codes that call for the same reaction from the user share a sentence; the order of the
    // groups has no effect.
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return "Le serveur a refusé la connexion.";
    case QNetworkReply::HostNotFoundError:
        return "Serveur introuvable : vérifiez l'adresse du serveur et la connexion internet.";
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // a transfer time-out aborts the reply
        return "Le serveur n'a pas répondu à temps.";
    case QNetworkReply::RemoteHostClosedError:
        return "La connexion au serveur a été interrompue.";
    case QNetworkReply::SslHandshakeFailedError:
        return "La connexion sécurisée (TLS) avec le serveur a échoué.";
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return "Le réseau est indisponible.";
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return "Le proxy n'a pas permis de joindre le serveur.";
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return "Redirection du serveur refusée.";
    case QNetworkReply::UnknownContentError: // a success whose body did not decode
        return "Réponse du serveur incomplète ou illisible.";
    // Takes every code not listed above, including NoError and those Qt derives from an HTTP
    // status, such as ContentNotFoundError.
    default:
        return "Erreur réseau inattendue.";
    }
}

} // namespace vermix
