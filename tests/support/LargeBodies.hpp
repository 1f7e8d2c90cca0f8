#pragma once

// Answers of many megabytes, as a large company's server would send them:
// for the tests and benchmarks of slow lines and of reading large answers.

#include <QByteArray>

namespace vermix::testing {

// GET /api/v1/users with at least `bytes` of members; `count` says how many.
inline QByteArray membersJson(qsizetype bytes, int& count)
{
    QByteArray json = R"({"current_user_role":"owner","current_user_id":1,"users":[)";
    json.reserve(bytes + 256);
    count = 0;
    while (json.size() < bytes) {
        if (count > 0)
            json += ',';
        ++count;
        const QByteArray n = QByteArray::number(count);
        json += R"({"id":)" + n + R"(,"first_name":"Prénom)" + n + R"(","last_name":"Nom)" + n
            + R"(","email":"membre)" + n + R"(@atelier-vert.fr","role":"employee","status":"active"})";
    }
    return json + "]}";
}

// A scanned document of `size` bytes, as a file picked for upload: bytes that
// no cut or shift leaves equal.
inline QByteArray scannedDocument(qsizetype size)
{
    QByteArray bytes("%PDF-1.7\n");
    bytes.reserve(size);
    for (quint32 i = 0; bytes.size() < size; ++i)
        bytes.append(char((i * 2654435761u) >> 24));
    return bytes;
}

} // namespace vermix::testing
