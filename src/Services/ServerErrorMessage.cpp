#include "Services/ServerErrorMessage.hpp"

#include "Models/ApiModels.hpp"
#include "Models/TextLimit.hpp"
#include "Models/WireReader.hpp"
#include "Services/ByteView.hpp"
#include "Services/TextTrim.hpp"

#include <QString>

#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace vermix {
namespace {

// A server text as it may be shown: cut to a readable length, without the
// characters that would hide or reorder what it says.
std::string shownText(std::string_view text)
{
    const std::string bounded = boundedText(text);
    return visibleText(QString::fromUtf8(bounded.data(), qsizetype(bounded.size()))).toStdString();
}

// How far into an untyped body its opening is looked for.
constexpr qsizetype kSniffedBytes = 16 * 1024;

// Whether an untyped body opens as a web page: "<html", "<head", "<body" or
// the doctype, after a byte-order mark, blanks, comments and an XML
// declaration; a comment or declaration that never closes is markup too.
bool opensAsHtml(const QByteArray& body)
{
    QByteArrayView rest = QByteArrayView(body).first(std::min(body.size(), kSniffedBytes));
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    for (;;) {
        rest = rest.trimmed();
        const bool comment = rest.startsWith("<!--");
        const bool declaration = rest.size() >= 5 && rest.first(5).compare("<?xml", Qt::CaseInsensitive) == 0;
        if (!comment && !declaration)
            break;
        const qsizetype end = rest.indexOf(comment ? QByteArrayView("-->") : QByteArrayView("?>"), comment ? 4 : 5);
        if (end < 0)
            return true;
        rest = rest.sliced(end + (comment ? 3 : 2));
    }
    // The tag's whole name: "<header>" is no "<head>".
    const auto opensWith = [&rest](QByteArrayView tag) {
        if (rest.size() <= tag.size() || rest.first(tag.size()).compare(tag, Qt::CaseInsensitive) != 0)
            return false;
        const char next = rest[tag.size()];
        return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
    };
    return opensWith("<!doctype html") || opensWith("<html") || opensWith("<head") || opensWith("<body");
}

// A web page (a proxy's or a gateway's error page) rather than the server's
// own message: by its declared type, or by how it opens when untyped.
bool isHtmlPage(const QByteArray& contentType, const QByteArray& body)
{
    const QByteArray type = contentType.left(contentType.indexOf(';')).trimmed().toLower();
    if (type == "text/html" || type == "application/xhtml+xml")
        return true;
    return opensAsHtml(body);
}

} // namespace

std::string serverErrorMessage(const QByteArray& body, const QByteArray& contentType, int status)
{
    const std::string_view text = byteView(body);
    std::optional<std::string> message;
    try {
        const auto error = wire::readRecord<ApiErrorBody>(text);
        if (error.message)
            message = shownText(*error.message);
    } catch (const wire::WireReadError&) {
        // Not an error body: fall back to the text.
    }
    // A page's markup says nothing a user can read: the status says more.
    if (!message && !isHtmlPage(contentType, body) && simdjson::validate_utf8(text.data(), text.size()))
        message = shownText(text);
    // An empty or blank answer would give a message that says nothing.
    if (!message || QString::fromStdString(*message).trimmed().isEmpty())
        return "Erreur HTTP " + std::to_string(status);
    return *message;
}

} // namespace vermix
