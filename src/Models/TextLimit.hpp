#pragma once

// Texts that come from a server and end up in a message, a label or a log are
// cut to a length a person reads: a 50 MB error body must not become a 50 MB
// message (laying it out froze the sign-in screen for most of a minute).

#include <cstddef>
#include <string>
#include <string_view>

namespace vermix {

inline constexpr std::size_t kMaxShownTextChars = 300;

// The text when it has at most `maxChars` characters; otherwise its first
// `maxChars` characters followed by "…". Characters are UTF-8 sequences: a cut
// never splits one.
inline std::string boundedText(std::string_view text, std::size_t maxChars = kMaxShownTextChars)
{
    const auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i]))
            continue;
        if (chars == maxChars)
            return std::string(text.substr(0, i)) + "\u2026";
        ++chars;
    }
    return std::string(text);
}

} // namespace vermix
