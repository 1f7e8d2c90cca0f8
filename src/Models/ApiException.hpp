#pragma once

#include "Models/TextLimit.hpp"

#include <cstdint>
#include <exception>
#include <string>

namespace vermix {

// The error of every failed server call. Its description is `message`
// exactly; status 0 marks a failure found on the client. The text often comes
// from the server (an error body): it is cut to a readable length.
struct ApiException : std::exception {
    ApiException(std::int64_t status, std::string text)
        : statusCode(status), message(boundedText(text)) {}

    const char* what() const noexcept override { return message.c_str(); }

    std::int64_t statusCode = 0;
    std::string message;
};

} // namespace vermix
