// The number texts: whatever the reader accepts, the writers give back a text
// that reads to the very same double (JSON writer through the JSON reader,
// display forms through the text reader); integers likewise.

#include "FuzzSupport.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vermix::fuzz::check;
using namespace vermix;

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkDouble(double value)
{
    if (!std::isfinite(value))
        return;
    // The JSON writer, read back by the JSON reader.
    std::string json;
    numtext::appendJsonNumber(json, value);
    std::vector<double> back;
    try {
        back = wire::readList<double>("[" + json + "]");
    } catch (const wire::WireReadError&) {
        std::fprintf(stderr, "written: %s\n", json.c_str());
        check(false, "the JSON writer's number does not read back");
    }
    check(back.size() == 1 && sameDouble(back[0], value), "the JSON number reads back to another value");

    // The shortest display form, read back by the text reader.
    const std::string text = numtext::shortest(value);
    const auto parsed = numtext::parseNumber(text);
    check(parsed && sameDouble(*parsed, value), "shortest() does not read back");

    // Fixed forms always read (to the rounded value).
    check(numtext::parseNumber(numtext::twoDecimals(value)).has_value(), "twoDecimals() does not read");
    check(numtext::parseNumber(numtext::noDecimals(value)).has_value(), "noDecimals() does not read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = vermix::fuzz::bytesOf(data, size);
    if (const auto value = numtext::parseNumber(text))
        checkDouble(*value);
    if (const auto whole = numtext::parseInteger(text))
        check(numtext::parseInteger(numtext::integer(*whole)) == whole, "integer() does not read back");
    // The raw bytes as a double: every bit pattern, subnormals and extremes included.
    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        checkDouble(raw);
    }
    return 0;
}
