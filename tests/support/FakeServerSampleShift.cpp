/*
 * Moves the dates in fixture texts from the day they were written for to another day, by three
 * separate counts of days, months and years. One regular expression finds what moves, and text()
 * rebuilds the string match by match, choosing the count by the kind of match. json() scans a
 * fixture without parsing it, sends each quoted string through text() and moves bare numbers under
 * keys ending in "year". readSample() applies this to files as they are read.
 */
#include "support/FakeServerSampleShift.hpp"

#include "support/FakeServer.hpp"

#include <QRegularExpression>
#include <QString>

namespace vermix::testing {

namespace {

struct MonthName {
    const char* accented;
    const char* plain; // as banks print it
};
// Indexed from 0, so janvier is 0 while QDate counts it as 1; text() adds or takes off one when it
// passes between the two.
const MonthName kMonths[12] = {{"janvier", "janvier"}, {"février", "fevrier"}, {"mars", "mars"},
                               {"avril", "avril"},     {"mai", "mai"},         {"juin", "juin"},
                               {"juillet", "juillet"}, {"août", "aout"},       {"septembre", "septembre"},
                               {"octobre", "octobre"}, {"novembre", "novembre"}, {"décembre", "decembre"}};

// What a fixture's text holds that moves, first match wins at each place:
// an escape (kept), a date "yyyy-MM-dd", a date "dd/MM/yyyy", a day "dd/MM"
// (a card payment's), a month "yyyy-MM" ("TVA-2025-05"), a month's name with
// or without its year, another year.
const QRegularExpression& movable()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((\\u[0-9A-Fa-f]{4}|\\.))"
                       R"(|(?<![0-9])((?:19|20)\d\d)-(\d\d)-(\d\d)(?![0-9]))"
                       R"(|(?<![0-9/])(\d\d)/(\d\d)/((?:19|20)\d\d)(?![0-9]))"
                       R"(|(?<![0-9/])(\d\d)/(\d\d)(?![0-9/]))"
                       R"(|(?<![0-9])((?:19|20)\d\d)-(0[1-9]|1[0-2])(?![0-9-]))"
                       R"(|(?<![\p{L}\p{N}])(janvier|f[éÉeE]vrier|mars|avril|mai|juin|juillet|ao[ûÛuU]t|septembre|octobre|novembre|d[éÉeE]cembre))"
                       R"((?![\p{L}\p{N}])(?: ((?:19|20)\d\d)(?![0-9]))?)"
                       R"(|(?<![0-9])(20\d\d)(?![0-9]|[.,][0-9]))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Takes either spelling in any case, and gives -1 for a word that is no month.
int monthIndex(const QString& word)
{
    const QString lower = word.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == QString::fromUtf8(kMonths[i].accented) || lower == QString::fromUtf8(kMonths[i].plain))
            return i;
    return -1;
}

// The name of month `index` written as `like` is: its case, with or without accents.
QString monthNameLike(int index, const QString& like)
{
    // `like` must be a month's name, since its index is used unchecked. The plain spelling is
    // chosen only when it differs from the accented one: "FEVRIER" moved to December gives
    // "DECEMBRE", but "MARS", spelled one way only, gives "DÉCEMBRE".
    const QString lower = like.toLower();
    const bool plain = lower == QString::fromUtf8(kMonths[monthIndex(like)].plain)
        && lower != QString::fromUtf8(kMonths[monthIndex(like)].accented);
    QString name = QString::fromUtf8(plain ? kMonths[index].plain : kMonths[index].accented);
    // Tested before the capital initial, which an all-capitals word has too.
    if (like == like.toUpper())
        return name.toUpper();
    if (like.front().isUpper())
        name[0] = name[0].toUpper();
    return name;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The size is compared first, as the subtraction would wrap around for a text shorter than the
// tail, such as an empty key.
bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

SampleShift::SampleShift(const QDate& writtenFor, const QDate& day)
    : m_from(writtenFor)
    , m_to(day)
{
    // The counts are still zero here, so an unreadable day on either side gives a shift that moves
    // nothing.
    if (!writtenFor.isValid() || !day.isValid()) {
        m_from = m_to = QDate();
        return;
    }
    // From 2025-05-15 to 2026-01-10 this gives 240 days, 8 months and 1 year. Months and years
    // come from the calendar fields alone, whatever the day of the month.
    m_days = int(writtenFor.daysTo(day));
    m_months = (day.year() - writtenFor.year()) * 12 + day.month() - writtenFor.month();
    m_years = day.year() - writtenFor.year();
}

SampleShift::SampleShift(std::string_view writtenFor, std::string_view day)
    : SampleShift(QDate::fromString(QString::fromUtf8(writtenFor.data(), qsizetype(writtenFor.size())), Qt::ISODate),
                  QDate::fromString(QString::fromUtf8(day.data(), qsizetype(day.size())), Qt::ISODate))
{
}

std::string SampleShift::date(std::string_view text) const
{
    const QDate read = QDate::fromString(QString::fromUtf8(text.data(), qsizetype(text.size())), QStringLiteral("yyyy-MM-dd"));
    if (!read.isValid())
        return std::string(text);
    return date(read).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

std::string SampleShift::text(std::string_view raw) const
{
    if (m_days == 0 && m_months == 0 && m_years == 0)
        return std::string(raw);
    const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    for (auto it = movable().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart() - done);
        done = m.capturedEnd();
        // Starts as the matched text, so an escape or an impossible date such as 2025-02-30 comes
        // out unchanged.
        QString moved = m.captured(0);
        if (m.hasCaptured(2)) { // yyyy-MM-dd
            const QDate day(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            if (day.isValid())
                moved = date(day).toString(QStringLiteral("yyyy-MM-dd"));
        } else if (m.hasCaptured(5)) { // dd/MM/yyyy
            const QDate day(m.captured(7).toInt(), m.captured(6).toInt(), m.captured(5).toInt());
            if (day.isValid())
                moved = date(day).toString(QStringLiteral("dd/MM/yyyy"));
        } else if (m.hasCaptured(8)) { // dd/MM: the last such day up to the written-for day
            // The missing year decides whether a 29 February lies in the way. Written for
            // 2025-05-15, "03/05" is read in 2025 and "20/05" in 2024. A 29/02 that does not exist
            // in the year chosen is kept, hence the second validity check.
            const int d = m.captured(8).toInt();
            const int mo = m.captured(9).toInt();
            QDate day(m_from.year(), mo, d);
            if (day.isValid() && day > m_from)
                day = QDate(m_from.year() - 1, mo, d);
            if (day.isValid()) {
                const QDate to = date(day);
                moved = twoDigits(to.day()) + QLatin1Char('/') + twoDigits(to.month());
            }
        } else if (m.hasCaptured(10)) { // yyyy-MM
            const QDate to = month(QDate(m.captured(10).toInt(), m.captured(11).toInt(), 1));
            moved = to.toString(QStringLiteral("yyyy-MM"));
        } else if (m.hasCaptured(12)) { // a month's name, maybe with its year
            const int index = monthIndex(m.captured(12));
            if (m.hasCaptured(13)) {
                const QDate to = month(QDate(m.captured(13).toInt(), index + 1, 1));
                moved = monthNameLike(to.month() - 1, m.captured(12)) + QLatin1Char(' ') + QString::number(to.year());
            } else {
                // The remainder of a negative number is negative in C++, so 12 is added and the
                // remainder taken again: janvier moved by -1 gives -1, then 11, décembre.
                moved = monthNameLike(((index + m_months) % 12 + 12) % 12, m.captured(12));
            }
        } else if (m.hasCaptured(14)) { // a year
            moved = QString::number(m.captured(14).toInt() + m_years);
        }
        out += moved;
    }
    out += QStringView(text).mid(done);
    return out.toStdString();
}

std::string SampleShift::json(std::string_view json) const
{
    if (m_days == 0 && m_months == 0 && m_years == 0)
        return std::string(json);
    std::string out;
    out.reserve(json.size());
    std::string lastText; // the latest text read: a key when a colon follows
    std::string key;      // the key whose value is being read
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            const std::size_t start = ++i;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string; one at the very end of the input advances by one only, to stay within
            // bounds.
            while (i < json.size() && json[i] != '"')
                i += json[i] == '\\' && i + 1 < json.size() ? 2 : 1;
            lastText = std::string(json.substr(start, i - start));
            out += '"';
            // Keys pass through here as well, but lastText keeps the unmoved text for the test on
            // the key's name.
            out += text(lastText);
            if (i < json.size())
                out += json[i++];
            continue;
        }
        if (c == ':') {
            key = lastText;
        } else if (c == ',' || c == '{' || c == '[' || c == '}' || c == ']') {
            // An opening bracket also drops the key, so numbers inside an array are not moved,
            // even under a key ending in "year".
            key.clear();
        } else if (isDigit(c) && endsWith(key, "year") && (i == 0 || !isDigit(json[i - 1]))) {
            // The look at the previous character stops a longer number from being read from its
            // middle: 12025 is refused at its first digit for having five, and must not pass as
            // 2025 at the second.
            std::size_t end = i;
            while (end < json.size() && isDigit(json[end]))
                ++end;
            // A fraction or an exponent means the four digits are not the whole number, so 2025.5
            // stays.
            const bool whole = end == json.size() || (json[end] != '.' && json[end] != 'e' && json[end] != 'E');
            if (end - i == 4 && whole) {
                const int year = std::stoi(std::string(json.substr(i, 4)));
                if (year >= 1900 && year <= 2099) {
                    out += std::to_string(year + m_years);
                    i = end;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::optional<std::string> readSample(const std::filesystem::path& file, const SampleShift& shift)
{
    auto text = readFile(file);
    if (text && file.extension() == ".json")
        *text = shift.json(*text);
    return text;
}

} // namespace vermix::testing
