/*
 * Plain text helpers that work on UTF-16 units and return a new string, leaving the one passed in
 * unchanged.
 */
#include "Services/TextTrim.hpp"

#include <QTextBoundaryFinder>

namespace vermix {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    // Stopping at begin matters for an all-blank text: the first loop has already brought begin up
    // to end, so the result is empty.
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString firstGrapheme(const QString& text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = graphemes.toNextBoundary();
    // The boundary is an index in UTF-16 units, so a letter followed by one combining accent gives
    // 2 and both are kept.
    return text.left(next > 0 ? next : 1);
}

QString visibleText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        // Format characters are the bidirectional marks, embeddings and isolates,
        // the zero-width characters and the byte-order mark.
        if (category == QChar::Other_Format)
            continue;
        if (category == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            continue;
        out += c;
    }
    return out;
}

} // namespace vermix
