#include "Models/NumberText.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vermix::numtext {
namespace {

bool useGeneralForm(double value)
{
    const double a = std::fabs(value);
    return a >= 1e16 || (a > 0 && a < 1e-4);
}

std::string nonFiniteText(double value)
{
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
}

std::string_view trimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The whole text, spaces around it aside, as one number; a leading '+' is
// allowed (but not "+-").
template <class T>
std::optional<T> parseWhole(std::string_view text)
{
    text = trimSpaces(text);
    if (text.empty())
        return std::nullopt;
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    T value {};
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    // 1e308 in fixed notation needs about 310 characters.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::string shortest(double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    char buf[64];
    const auto res = useGeneralForm(value)
        ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general)
        : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string out(buf, res.ptr);
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

void appendJsonNumber(std::string& out, double value)
{
    if (value == 0 && std::signbit(value)) {
        out += "-0.0";
        return;
    }
    // A whole number outside the 64-bit integers would come out as an integer
    // literal ("18446744073709552000") that the reader refuses: such
    // magnitudes are written in exponent form. -2^63 itself belongs there
    // too, its shortest digits rounding to a literal below the range.
    constexpr double twoTo63 = 9223372036854775808.0;
    const bool beyondIntegers = value >= 2 * twoTo63 || value <= -twoTo63;
    char buf[64];
    const auto res = beyondIntegers ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific)
        : useGeneralForm(value)     ? std::to_chars(buf, buf + sizeof buf, value)
                                    : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    out.append(buf, res.ptr);
}

std::string integer(std::int64_t value)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

std::optional<double> parseNumber(std::string_view text)
{
    const std::optional<double> value = parseWhole<double>(text);
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    return parseWhole<std::int64_t>(text);
}

} // namespace vermix::numtext
