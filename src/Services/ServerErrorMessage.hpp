#pragma once

// The message an error answer of the server gives the user: its JSON
// "message" when it has one, else its text, but never a web page's markup
// (a proxy's or a gateway's error page) and never nothing: "Erreur HTTP "
// and the status then.

#include <QByteArray>

#include <string>

namespace vermix {

std::string serverErrorMessage(const QByteArray& body, const QByteArray& contentType, int status);

} // namespace vermix
