#pragma once

// Bodies of the sign-in endpoints: sign-in, second factor, token renewal and
// the current user. Keys are the snake_case forms of the field names.

#include "Models/CoreModels.hpp"
#include "Models/RecordSupport.hpp"
#include "Models/Wire.hpp"

#include <optional>
#include <string>

namespace vermix {

// POST /api/v1/auth/login
struct LoginBody {
    std::string email;
    std::string password;
};
BOOST_DESCRIBE_STRUCT(LoginBody, (), (email, password))

// The answer to a sign-in: either the session (token and user) or a
// second-factor challenge. Every field may be missing.
struct LoginResponse {
    std::optional<std::string> token;
    std::optional<std::string> refreshToken;
    std::optional<UserInfo> user;
    std::optional<bool> requiresTwoFactor;
    std::optional<std::string> challengeToken;
};
BOOST_DESCRIBE_STRUCT(LoginResponse, (), (token, refreshToken, user, requiresTwoFactor, challengeToken))

// POST /api/v1/auth/2fa/verify
struct VerifyBody {
    std::string challengeToken;
    std::string code;
};
BOOST_DESCRIBE_STRUCT(VerifyBody, (), (challengeToken, code))

namespace twofactor {

// The answer to a second-factor step: a record of its own, without the
// challenge fields of the sign-in answer.
struct LoginResponse {
    std::optional<std::string> token;
    std::optional<std::string> refreshToken;
    std::optional<UserInfo> user;
};
BOOST_DESCRIBE_STRUCT(LoginResponse, (), (token, refreshToken, user))

} // namespace twofactor

// POST /api/v1/auth/refresh
struct RefreshBody {
    std::string refreshToken;
};
BOOST_DESCRIBE_STRUCT(RefreshBody, (), (refreshToken))

// The renewed access token; the refresh token itself is not renewed.
struct RefreshResponse {
    std::string token;
};
BOOST_DESCRIBE_STRUCT(RefreshResponse, (), (token))

// GET /api/v1/auth/me
struct MeResponse {
    UserInfo user;
};
BOOST_DESCRIBE_STRUCT(MeResponse, (), (user))

using SessionRecords = boost::mp11::mp_list<LoginBody, LoginResponse, VerifyBody, twofactor::LoginResponse, RefreshBody,
                                            RefreshResponse, MeResponse>;

} // namespace vermix
