#include "ViewModels/ViewModelSupport.hpp"

#include "Services/InBackground.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBoundaryFinder>

namespace vermix {

QString wireDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    // QDate::toString with a format follows the C locale for digits; build it by hand to be sure.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseWireDate(const QString& text)
{
    if (text.size() < 10)
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString displayDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString displayWireDate(const QString& wireText)
{
    const auto date = parseWireDate(wireText);
    return date ? displayDate(*date) : wireText;
}

namespace {

// File systems take names of at most 255 bytes (ext4, btrfs, xfs: in UTF-8).
constexpr qsizetype kMaxFileNameBytes = 255;
// Past this, what follows the last dot is part of the name, not its type.
constexpr qsizetype kMaxSuffixCharacters = 16;

// A name cut to the limit before its suffix, between two characters as the
// reader sees them, so that the type of the file stays what it was.
QString withinNameLimit(const QString& name)
{
    if (name.toUtf8().size() <= kMaxFileNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasSuffix = dot > 0 && name.size() - dot <= kMaxSuffixCharacters;
    const QString suffix = hasSuffix ? name.mid(dot) : QString();
    const QString stem = hasSuffix ? name.left(dot) : name;
    const qsizetype room = kMaxFileNameBytes - suffix.toUtf8().size();
    qsizetype fit = 0; // code units of the whole code points that fit
    qsizetype bytes = 0;
    while (fit < stem.size()) {
        const qsizetype step = stem.at(fit).isHighSurrogate() && fit + 1 < stem.size() ? 2 : 1;
        bytes += QStringView(stem).mid(fit, step).toUtf8().size();
        if (bytes > room)
            break;
        fit += step;
    }
    // Back to the last boundary between two characters as the reader sees
    // them (an accent stays on its letter), unless not even one fits.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stem);
    graphemes.setPosition(fit);
    qsizetype cut = graphemes.isAtBoundary() ? fit : graphemes.toPreviousBoundary();
    if (cut <= 0)
        cut = fit;
    return stem.left(cut).trimmed() + suffix;
}

} // namespace

QString safeFileName(const QString& suggested, const QString& fallback)
{
    QString name = suggested;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = QFileInfo(name).fileName();
    // Bidirectional controls and zero-width characters would show a name other
    // than the one written ("fdp.exe" that reads "exe.pdf").
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == QLatin1Char('/'))
            continue;
        cleaned += c;
    }
    // No leading dot, even behind blanks: ". .bashrc" is not a hidden file.
    qsizetype start = 0;
    while (start < cleaned.size() && (cleaned.at(start) == QLatin1Char('.') || cleaned.at(start).isSpace()))
        ++start;
    cleaned = cleaned.mid(start).trimmed();
    return cleaned.isEmpty() ? fallback : withinNameLimit(cleaned);
}

UploadFile readUploadFile(const QString& path, qint64 maxBytes)
{
    UploadFile file;
    const QFileInfo info(path);
    file.name = info.fileName();
    if (!info.isFile()) {
        file.problem = UploadFile::Problem::unreadable;
        return file;
    }
    // The size is checked before reading: a huge file never enters memory.
    if (info.size() > maxBytes) {
        file.problem = UploadFile::Problem::tooLarge;
        return file;
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        file.problem = UploadFile::Problem::unreadable;
        return file;
    }
    // Read at most one byte past the limit: a file that grew since is still refused.
    file.bytes = source.read(maxBytes + 1);
    if (source.error() != QFileDevice::NoError) {
        file.bytes.clear();
        file.problem = UploadFile::Problem::unreadable;
    } else if (file.bytes.size() > maxBytes) {
        file.bytes.clear();
        file.problem = UploadFile::Problem::tooLarge;
    } else if (file.bytes.isEmpty()) {
        file.problem = UploadFile::Problem::empty;
    }
    return file;
}

QString uploadTooLargeMessage(const QString& fileName)
{
    static_assert(kMaxUploadFileBytes % (1000 * 1000) == 0);
    // One arg() for both: a "%2" in the name stays as it is.
    return QStringLiteral("Fichier trop volumineux : « %1 » dépasse %2 Mo.")
        .arg(fileName, QString::number(kMaxUploadFileBytes / (1000 * 1000)));
}

QCoro::Task<UploadFile> readUploadFileInBackground(QString path, qint64 maxBytes)
{
    // Named: GCC 12 destroys the temporaries of a co_await expression twice.
    auto reading = inBackground([path, maxBytes] { return readUploadFile(path, maxBytes); });
    co_return co_await std::move(reading);
}

QString typedRefusal(const QString& typed, const QString& why)
{
    // Quoted as typed, but short and without hidden characters: a pasted page
    // must not fill the toast, nor reorder it.
    constexpr qsizetype kQuoted = 40;
    QString shown = visibleText(typed).trimmed();
    if (shown.size() > kQuoted) {
        qsizetype cut = kQuoted;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    return QStringLiteral("Saisie invalide : « ") + shown + QStringLiteral(" » ") + why;
}

QString invalidNumberMessage(const QString& typed)
{
    return typedRefusal(typed, QStringLiteral("n'est pas un nombre."));
}

namespace {

std::optional<QString> saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("le fichier « ") + name + QStringLiteral(" » ne peut pas être créé à cet emplacement.");
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return QStringLiteral("l'écriture de « ") + name + QStringLiteral(" » a échoué (espace disque insuffisant ?).");
    }
    if (!file.commit())
        return QStringLiteral("le fichier « ") + name + QStringLiteral(" » n'a pas pu être enregistré.");
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QString>> saveFileAtomicallyInBackground(QString path, QByteArray bytes)
{
    // The bytes are shared with the thread, not copied. Named: GCC 12
    // destroys the temporaries of a co_await expression twice.
    auto saving = inBackground([path = std::move(path), bytes = std::move(bytes)] { return saveFileAtomically(path, bytes); });
    co_return co_await std::move(saving);
}

} // namespace vermix
