#pragma once

// Records of the request pipeline itself: the reply of calls whose body is
// ignored, the error body of a failed reply, and the two records of the
// encrypted channel (the server's key and the sealed body).

#include "Models/RecordSupport.hpp"
#include "Models/Wire.hpp"

namespace vermix {

// The reply of calls whose body is ignored, and the body of writes that carry
// no field ("{}"). As a plain response it is returned without reading the body;
// asked for as std::optional<EmptyResponse>, the body must be JSON (null gives none).
struct EmptyResponse {
    bool operator==(const EmptyResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(EmptyResponse, (), ())

// The error body of a failed reply; only "message" is read, other keys are ignored.
struct ApiErrorBody {
    std::optional<std::string> message;
};
BOOST_DESCRIBE_STRUCT(ApiErrorBody, (), (message))

// The server's P-256 public key: standard Base64 of its DER SubjectPublicKeyInfo.
struct PubKeyResponse {
    std::string publicKey;
};
BOOST_DESCRIBE_STRUCT(PubKeyResponse, (), (publicKey))

// A sealed request body: Base64 of nonce(12) | tag(16) | ciphertext, and the
// client's current public key (Base64 DER) so the server can derive the key.
struct E2EEnvelope {
    std::string payload;
    std::string clientPubkey;
};
BOOST_DESCRIBE_STRUCT(E2EEnvelope, (), (payload, clientPubkey))

// Records of this header that travel as JSON.
using ApiRecords = boost::mp11::mp_list<EmptyResponse, ApiErrorBody, PubKeyResponse, E2EEnvelope>;

} // namespace vermix
