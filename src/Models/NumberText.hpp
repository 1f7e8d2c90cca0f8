#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Locale-free number texts. Qt and the C library follow the user's locale
// (a comma under fr_FR) and round ties their own way, so every text whose
// digits matter is made here with std::to_chars / std::from_chars.
namespace vermix::numtext {

// Fixed notation, correctly rounded from the binary value ("%.2f" in the C locale).
std::string fixed(double value, int decimals);
inline std::string twoDecimals(double value) { return fixed(value, 2); }
inline std::string noDecimals(double value) { return fixed(value, 0); }

// The shortest text that reads back as the same double, always with a point:
// 1250 -> "1250.0", 0.1 -> "0.1", -0.0 -> "-0.0". Magnitudes at or above 1e16,
// or below 1e-4 (but not zero), use the general form.
std::string shortest(double value);

// The shortest round-trip text for a JSON body: like shortest() but without
// the forced ".0" (1250 -> "1250", 12.5 -> "12.5"). Negative zero keeps its
// sign as "-0.0". The value must be finite.
void appendJsonNumber(std::string& out, double value);

// Decimal text of an integer: no separators, "-" when negative.
std::string integer(std::int64_t value);

// Reads a plain decimal number ("12.5", "-3", "1e3"), surrounding spaces
// allowed. Returns nothing for any other text, and for non-finite results.
std::optional<double> parseNumber(std::string_view text);

// Reads a whole decimal integer ("42", "-7"), surrounding spaces allowed.
std::optional<std::int64_t> parseInteger(std::string_view text);

} // namespace vermix::numtext
