// Key-case conversion of arbitrary names: no crash, snake_case output has no
// capital, and for identifier-like names one pass there and back is stable.

#include "FuzzSupport.hpp"

#include "Models/KeyCase.hpp"

#include <string>

namespace {

using vermix::fuzz::check;

// A name of plain words: letters and digits, starting lower-case, each
// capital starting a word of its own (after a lower-case letter or a digit,
// before a lower-case letter), no lower-case letter right after a digit.
// Others do not come back from snake_case, by design: a run of capitals is
// one word ("vatID" -> "vat_id" -> "vatId"), and a letter after a digit is
// capitalised ("uploaded_via_e2e" -> "uploadedViaE2E"). Fields with such names
// are matched by their exact key, which the reader tries first (fuzzing found
// "erNnt9o" and "rateP1RLVe"; see KeyCaseTest).
bool isPlainWords(std::string_view name)
{
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !lower(name.front()))
        return false;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        const char before = name[i - 1];
        if (!lower(c) && !upper(c) && !digit(c))
            return false;
        if (lower(c) && digit(before))
            return false;
        if (upper(c) && (upper(before) || i + 1 == name.size() || !lower(name[i + 1])))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name = vermix::fuzz::bytesOf(data, size);
    const std::string snake = vermix::wire::toSnakeCase(name);
    const std::string camel = vermix::wire::fromSnakeCase(name);
    for (char c : snake)
        check(!(c >= 'A' && c <= 'Z'), "toSnakeCase left a capital");
    (void)vermix::wire::fromSnakeCase(snake);
    (void)vermix::wire::toSnakeCase(camel);
    if (isPlainWords(name)) {
        const std::string back = vermix::wire::fromSnakeCase(snake);
        check(vermix::wire::toSnakeCase(back) == snake, "snake_case, camelCase, snake_case is not stable");
    }
    return 0;
}
