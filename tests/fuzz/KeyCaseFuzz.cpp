// Key-case conversion of arbitrary names: no crash, snake_case output has no
// capital, and for identifier-like names one pass there and back is stable.

#include "FuzzSupport.hpp"

#include "Models/KeyCase.hpp"

#include <string>

namespace {

using vermix::fuzz::check;

bool isIdentifier(std::string_view name)
{
    if (name.empty() || !(name.front() >= 'a' && name.front() <= 'z'))
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok)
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
    if (isIdentifier(name)) {
        const std::string back = vermix::wire::fromSnakeCase(snake);
        check(vermix::wire::toSnakeCase(back) == snake, "snake_case, camelCase, snake_case is not stable");
    }
    return 0;
}
