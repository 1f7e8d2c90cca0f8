// What users type and what servers name: the typed-number readers and the
// safe file name never crash and keep their promises on any text.

#include "FuzzSupport.hpp"

#include "Services/TextTrim.hpp"
#include "ViewModels/TypedAmount.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <cmath>

namespace {

using vermix::fuzz::check;
using namespace vermix;

// The flags name the reader the reading came from: whole adds the no-fraction test, rate the 0 to
// 100 range, and a plain amount gets neither.
void checkReading(const TypedNumber& read, bool whole, bool rate)
{
    // Each state counts 0 or 1, so a sum of 1 rules out both no state and two at once: empty text
    // that also carried a value would give 2.
    check(int(read.empty) + int(read.invalid) + int(read.value.has_value()) == 1, "a reading is exactly one of empty, invalid, a value");
    check(read.invalid == !read.refusal.isEmpty(), "a refused reading says why, and only a refused one");
    // Empty and refused readings stop here, as the dereference below needs a value.
    if (!read.value)
        return;
    const double v = *read.value;
    check(std::isfinite(v), "a typed number is finite");
    check(std::fabs(v) <= kTypedNumberLimit, "a typed number stays within the limit");
    // Negative whole numbers pass: -3 equals its truncation, 12.5 does not.
    if (whole)
        check(v == std::trunc(v), "a whole number has no fraction");
    if (rate)
        check(v >= 0 && v <= 100, "a rate lies between 0 and 100");
}

// Tab and newline are control characters too, so callers that allow them must exempt them.
bool hidden(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = vermix::fuzz::bytesOf(data, size);
    // Bytes that are not UTF-8 become replacement characters, and the explicit length keeps
    // embedded zero bytes in the text.
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    checkReading(readTypedAmount(text), false, false);
    checkReading(readTypedWhole(text), true, false);
    checkReading(readTypedRate(text), false, true);
    // What reads as a whole number or a rate reads as the same amount.
    if (const auto whole = readTypedWhole(text).value)
        check(readTypedAmount(text).value == whole, "a whole number reads as the same amount");

    // Built for every reading, accepted ones included; the length limit counts UTF-16 units, label
    // included.
    const QString message = invalidFieldMessage(QStringLiteral("Montant"), readTypedAmount(text));
    check(message.size() <= 200, "the refusal quotes a short text");
    for (const QChar c : message)
        check(!hidden(c) || c == QLatin1Char('\n') || c == QLatin1Char('\t'), "the refusal shows no hidden character");

    const QString name = safeFileName(text, QStringLiteral("document.pdf"));
    check(!name.isEmpty(), "a file name is never empty");
    // This also rules out the names "." and "..".
    check(!name.startsWith(QLatin1Char('.')), "a file name never starts with a dot");
    check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')), "a file name has no folder");
    // Unlike the messages, a name may not hold even a tab or newline.
    for (const QChar c : name)
        check(!hidden(c), "a file name has no hidden character");
    // A second pass must find nothing left to clean or shorten.
    check(safeFileName(name, QStringLiteral("document.pdf")) == name, "a safe name stays as it is");

    const QString shown = visibleText(text);
    for (const QChar c : shown)
        check(!hidden(c) || c == QLatin1Char('\n') || c == QLatin1Char('\t'), "a shown text has no hidden character");
    return 0;
}
