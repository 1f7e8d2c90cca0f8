#pragma once

// Helpers shared by every view model.
//
// Lifetime: a view model's coroutines keep a QPointer to it and re-check it
// after each co_await (`if (!self) co_return;`), so leaving a screen or signing
// out never lets a running task touch a destroyed object.

#include "Services/TextTrim.hpp"

#include "Models/ApiException.hpp"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vermix {

// The one conversion between the records' UTF-8 strings and Qt's.
inline QString qstr(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline QString qstr(const std::string& text) { return qstr(std::string_view(text)); }
inline QString qstr(const char* text) { return qstr(std::string_view(text)); }
inline std::string stdstr(const QString& text) { return text.toStdString(); }

// The one of `all` whose title is `title` (a screen opened on a tab named by
// its title), none when no title matches.
template <class Value, class TitleOf>
std::optional<Value> findTitled(const std::vector<Value>& all, TitleOf titleOf, const QString& title)
{
    for (const Value& value : all)
        if (titleOf(value) == title)
            return value;
    return std::nullopt;
}

// The value of a server call, or the French text of its failure (the
// server's message, or the client's own for transport faults).
template <class T>
struct Outcome {
    std::optional<T> value;
    QString error;
    std::int64_t status = 0;
    // The failure itself, for the callers that tell its kinds apart.
    std::exception_ptr failure;
    // Set by the write helper when the same write was already running.
    bool ignored = false;
    bool ok() const { return value.has_value(); }
};

// A call whose answer carries nothing.
struct NoValue {};

namespace detail {
inline void failed(QString& error, std::int64_t& status, std::exception_ptr& kept, std::exception_ptr failure)
{
    kept = failure;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        error = qstr(e.message);
        status = e.statusCode;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Erreur inattendue.");
    }
}
} // namespace detail

// Awaits a call and turns its exception into an Outcome: the one error idiom.
template <class T>
QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> call)
{
    Outcome<T> out;
    try {
        out.value.emplace(co_await std::move(call));
    } catch (...) {
        detail::failed(out.error, out.status, out.failure, std::current_exception());
    }
    co_return out;
}

inline QCoro::Task<Outcome<NoValue>> attempt(QCoro::Task<void> call)
{
    Outcome<NoValue> out;
    try {
        co_await std::move(call);
        out.value.emplace();
    } catch (...) {
        detail::failed(out.error, out.status, out.failure, std::current_exception());
    }
    co_return out;
}

// Asks the user where to save a file, proposing `suggestedName`; answers the
// chosen path, or nothing when the user cancels. Screens give the save panel;
// tests give a function of their own.
using SaveLocationPicker = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;

// Asks the user which file to read, the panel titled `title`; answers the
// chosen path, or nothing when the user cancels. Screens give the open panel;
// tests give a function of their own.
using OpenFilePicker = std::function<QCoro::Task<std::optional<QString>>(QString title)>;

// Latest-wins loads: when a newer load of the same kind starts, the older
// answer is dropped, and only the newest clears the busy state.
class LoadGuard {
public:
    using Token = std::uint64_t;

    Token begin(int kind = 0) { return ++m_generations[kind]; }
    bool isCurrent(Token token, int kind = 0) const { return m_generations.value(kind) == token; }
    // Forget every load in flight (sign-out, screen reset).
    void invalidateAll()
    {
        for (auto it = m_generations.begin(); it != m_generations.end(); ++it)
            ++it.value();
    }

private:
    QHash<int, Token> m_generations;
};

// Dates on the wire: Gregorian, ASCII digits, whatever the user's locale.
QString wireDate(const QDate& date);
std::optional<QDate> parseWireDate(const QString& text);
// "dd/MM/yyyy", the display form of the French screens.
QString displayDate(const QDate& date);
// Shows a wire date as "dd/MM/yyyy"; a text that is not a date is shown as it came.
QString displayWireDate(const QString& wireText);

// A file name suggested from server or user text, reduced to a safe base name:
// no directories, no leading dot, no control characters, and no longer than a
// file system takes (255 bytes of UTF-8, cut before the suffix, which stays).
QString safeFileName(const QString& suggested, const QString& fallback);

// Writes `bytes` at `path` beside the target and renames over it: a failure
// never leaves a truncated file, nor costs the file that was there. On
// failure, the French reason. Written and committed on a pool thread: a large
// download never holds the interface. Callers re-check their own lifetime after it.
QCoro::Task<std::optional<QString>> saveFileAtomicallyInBackground(QString path, QByteArray bytes);

// A local file read whole for an upload. It is not read when larger than
// `maxBytes`; a missing file, a folder or a read error is `unreadable`; a file
// without bytes is `empty`. `name` is the last path component.
struct UploadFile {
    enum class Problem { none, unreadable, empty, tooLarge };
    QByteArray bytes;
    QString name;
    Problem problem = Problem::none;
};
UploadFile readUploadFile(const QString& path, qint64 maxBytes);
// The largest file sent to the vault or an import, "50 Mo" in their messages:
// million bytes, as the vault shows sizes. One limit for every upload.
inline constexpr qint64 kMaxUploadFileBytes = qint64(50) * 1000 * 1000;
// "Fichier trop volumineux : « NOM » dépasse 50 Mo.": every upload's refusal
// of a file over kMaxUploadFileBytes.
QString uploadTooLargeMessage(const QString& fileName);
// The same, read on a pool thread: a slow disk or a large file never holds
// the interface. Only regular files are opened (a FIFO would block forever).
QCoro::Task<UploadFile> readUploadFileInBackground(QString path, qint64 maxBytes);

// A typed number, as TypedAmount.hpp reads it. Empty text is `empty`; text
// that the field cannot take is `invalid`, and `refusal` says why (the caller
// sends nothing and shows it).
struct TypedNumber {
    std::optional<double> value;
    bool empty = false;
    bool invalid = false;
    QString refusal;
};

// "Saisie invalide : « TEXTE » " followed by `why` (TEXTE trimmed, at most 40 characters).
QString typedRefusal(const QString& typed, const QString& why);
// "Saisie invalide : « TEXTE » n'est pas un nombre."
QString invalidNumberMessage(const QString& typed);

} // namespace vermix
