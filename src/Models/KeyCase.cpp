/*
 * Converts field names between camelCase and snake_case, comparing ASCII ranges directly so the
 * locale has no effect. toSnakeCase cuts a name into words at its capitals and hands them to
 * appendWord, which lowers and joins them; fromSnakeCase splits at underscores, then raises the
 * first letter of each later piece. The two are not exact inverses: case inside a run of capitals
 * is lost, so "amountHT" becomes "amount_ht" and comes back as "amountHt".
 */
#include "Models/KeyCase.hpp"

namespace vermix::wire {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLetter(char c) { return isUpper(c) || isLower(c); }
char lower(char c) { return isUpper(c) ? char(c - 'A' + 'a') : c; }
char upper(char c) { return isLower(c) ? char(c - 'a' + 'A') : c; }

void appendWord(std::string& out, std::string_view word)
{
    if (word.empty())
        return;
    if (!out.empty())
        out += '_';
    for (char c : word)
        out += lower(c);
}

} // namespace

std::string toSnakeCase(std::string_view name)
{
    const size_t n = name.size();
    size_t wordStart = 0;
    size_t pos = 1; // the search for the next capital starts after the first character
    std::string out;
    out.reserve(n + 8);
    for (;;) {
        size_t up = pos;
        while (up < n && !isUpper(name[up]))
            ++up;
        if (up >= n) {
            appendWord(out, name.substr(wordStart));
            break;
        }
        appendWord(out, name.substr(wordStart, up - wordStart));
        size_t low = up;
        // Digits do not end the run: in "rateP1Base" up is 4 and low is 7, so "P1" becomes a word
        // and "Base" starts at 6.
        while (low < n && !isLower(name[low]))
            ++low;
        if (low >= n) {
            appendWord(out, name.substr(up));
            break;
        }
        if (low == up + 1) {
            wordStart = up;
        } else {
            // A run of capitals (and digits) before a lower-case letter: all but the
            // last character form a word of their own.
            appendWord(out, name.substr(up, low - 1 - up));
            wordStart = low - 1;
        }
        pos = low + 1;
    }
    return out;
}

std::string fromSnakeCase(std::string_view name)
{
    size_t lead = 0;
    while (lead < name.size() && name[lead] == '_')
        ++lead;
    if (lead == name.size())
        return std::string(name);
    size_t trail = 0;
    while (trail < name.size() - lead && name[name.size() - 1 - trail] == '_')
        ++trail;
    const std::string_view core = name.substr(lead, name.size() - lead - trail);

    // Split the core at underscores, dropping empty pieces.
    std::string_view pieces[64];
    size_t count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= core.size(); ++i) {
        // The extra step at i == core.size() closes the last piece, which has no underscore after
        // it.
        if (i == core.size() || core[i] == '_') {
            if (i > start) {
                if (count == 64)
                    return std::string(name); // absurd names match nothing sensible anyway
                pieces[count++] = core.substr(start, i - start);
            }
            start = i + 1;
        }
    }
    // A single piece returns the name as received, with its case and outer underscores, which is
    // how a camelCase name gets through.
    if (count <= 1)
        return std::string(name);

    std::string out;
    out.reserve(name.size());
    out.append(lead, '_');
    for (char c : pieces[0])
        out += lower(c);
    for (size_t p = 1; p < count; ++p) {
        const std::string_view piece = pieces[p];
        for (size_t i = 0; i < piece.size(); ++i) {
            const char c = piece[i];
            // A letter after a digit is raised too, though not in the first piece: "rate_p1base"
            // gives "rateP1Base".
            if (!isLetter(c)) {
                out += c;
            } else if (i == 0 || (piece[i - 1] >= '0' && piece[i - 1] <= '9')) {
                out += upper(c);
            } else {
                out += lower(c);
            }
        }
    }
    out.append(trail, '_');
    return out;
}

} // namespace vermix::wire
