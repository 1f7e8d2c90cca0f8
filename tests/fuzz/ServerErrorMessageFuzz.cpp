// The message an error answer gives the user: whatever the body and its
// declared type, it is valid UTF-8, short and never empty.
//
// Input: one byte choosing the declared type, one the status, then the body.

#include "FuzzSupport.hpp"

#include "Services/ServerErrorMessage.hpp"

#include <QByteArray>
#include <QString>

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vermix::fuzz::check;
    if (size < 2)
        return 0;
    static const std::array<QByteArray, 5> types {QByteArray(), QByteArrayLiteral("application/json"),
                                                 QByteArrayLiteral("text/html; charset=utf-8"),
                                                 QByteArrayLiteral("text/plain"), QByteArrayLiteral("APPLICATION/XHTML+XML")};
    const QByteArray& type = types[data[0] % types.size()];
    const int status = 400 + data[1] % 200;
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const std::string message = vermix::serverErrorMessage(body, type, status);
    check(!message.empty(), "a message says something");
    const QString text = QString::fromStdString(message);
    check(text.toUtf8().toStdString() == message, "the message is valid UTF-8");
    check(message.size() <= 4 * 1024, "the message is bounded");
    return 0;
}
