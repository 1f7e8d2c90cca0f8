// The encrypted channel as the client drives it: the handshake guard, sealed
// posts and puts, and the always-sealed vault upload.

#include "ApiTestSupport.hpp"

#include <httplib.h>

#include <QByteArray>

#include <set>

namespace vermix::apitest {
namespace {

// The body of the vault upload. Its field order is also the order of members in the JSON that the
// tests expect the server to open.
struct VaultBody {
    std::string documentType;
    std::string title;
    std::string contentBase64;
};
BOOST_DESCRIBE_STRUCT(VaultBody, (), (documentType, title, contentBase64))

ItemBody sampleBody()
{
    ItemBody body;
    body.firstName = "Sophie";
    body.internalNote = "Note de frais — déplacement à Grenoble";
    body.totalAmount = 184.6;
    return body;
}

// Builds the handshake answer around the fake server's real public key, so a session made from it
// can seal bodies which that server opens.
std::string keyReply(const FakeServer& server)
{
    return R"({"public_key":")" + server.publicKeyBase64() + R"("})";
}

// Each test starts with a client whose encryption switch is on and with canned answers for the
// item and vault routes. A test that needs other conditions replaces the client or the answer
// before its first request.
class ApiE2E : public ApiFixture {
protected:
    void SetUp() override
    {
        api = makeApi(true);
        server->reply("POST", "/api/v1/items", FakeReply::json(201, R"({"id":3,"label":"ok"})"));
        server->reply("PUT", "/api/v1/items/3", FakeReply::json(200, R"({"id":3,"label":"ok"})"));
        server->reply("GET", "/api/v1/items/3", FakeReply::json(200, R"({"id":3,"label":"ok"})"));
        server->reply("POST", "/api/v1/security/documents/upload-e2e", FakeReply::json(201, R"({"id":9,"label":"Statuts"})"));
    }

    // Counts handshakes as the server saw them. Many tests rest on this number, because it shows
    // whether a session was reused, remade or not tried.
    std::size_t keyFetches() const { return server->count("GET", "/api/v1/pubkey"); }
};

TEST_F(ApiE2E, ASealedBodyIsOpenedByTheServerToTheJsonSent)
{
    const ItemBody body = sampleBody();
    EXPECT_EQ(runTask(api->post<Item>(q("/api/v1/items"), body)).id, 3);
    EXPECT_EQ(runTask(api->put<Item>(q("/api/v1/items/3"), body)).id, 3);
    // A request without content still travels as a sealed "{}", so it too carries an envelope.
    runTask(api->post<EmptyResponse>(q("/api/v1/items"), EmptyResponse {}));

    const auto log = server->requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].method + " " + log[0].path, "GET /api/v1/pubkey"); // once, before the first body
    EXPECT_EQ(log[0].header("X-Vermix-Client"), "desktop-mac/1.0");
    EXPECT_TRUE(api->isCryptoReady());
    // Starts at 1 because entry 0 is the key fetch, which has no body to seal.
    for (std::size_t i = 1; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].header("X-E2E-Encrypted"), "1");
        EXPECT_EQ(log[i].header("Content-Type"), "application/json");
        const auto envelope = wire::readRecord<E2EEnvelope>(log[i].body);
        // Rebuilds the envelope text from its two parts, which pins the member order and shows
        // that nothing else is sent beside them.
        EXPECT_EQ(log[i].body, R"({"payload":")" + envelope.payload + R"(","client_pubkey":")" + envelope.clientPubkey + R"("})");
        EXPECT_EQ(envelope.clientPubkey, crypto->publicKeyBase64());
        ASSERT_TRUE(log[i].openedBody);
    }
    EXPECT_EQ(*log[1].openedBody, R"({"first_name":"Sophie","internal_note":"Note de frais — déplacement à Grenoble","total_amount":184.6})");
    EXPECT_EQ(*log[2].openedBody, *log[1].openedBody);
    EXPECT_EQ(*log[3].openedBody, "{}");
    // 40 base64 characters can hold 30 bytes: 12 of nonce, 2 for "{}" and 16 for the
    // authentication tag.
    EXPECT_EQ(wire::readRecord<E2EEnvelope>(log[3].body).payload.size(), 40u);
}

TEST_F(ApiE2E, TwoSealingsNeverShareANonce)
{
    for (int i = 0; i < 20; ++i)
        runTask(api->post<EmptyResponse>(q("/api/v1/items"), sampleBody()));
    // A set drops duplicates, so 20 entries after 20 posts mean 20 different nonces. The same body
    // is sent each time, so a difference cannot come from the content.
    std::set<std::string> nonces;
    for (const auto& request : server->requests("POST", "/api/v1/items")) {
        const auto payload = wire::readRecord<E2EEnvelope>(request.body).payload;
        // The nonce is the first 12 bytes of the decoded payload, ahead of the sealed text.
        nonces.insert(QByteArray::fromBase64(QByteArray::fromStdString(payload)).left(12).toStdString());
    }
    EXPECT_EQ(nonces.size(), 20u);
    EXPECT_EQ(keyFetches(), 1u);
}

TEST_F(ApiE2E, OneChangedByteMakesTheServerRefuseTheBody)
{
    runTask(api->post<EmptyResponse>(q("/api/v1/items"), sampleBody()));
    const auto sent = server->requests("POST", "/api/v1/items").at(0);
    const auto envelope = wire::readRecord<E2EEnvelope>(sent.body);
    const QByteArray sealed = QByteArray::fromBase64(QByteArray::fromStdString(envelope.payload));

    // A plain HTTP client sends the altered envelopes, because the API client would seal a fresh
    // body of its own.
    httplib::Client client("127.0.0.1", server->port());
    const httplib::Headers headers = {{"X-E2E-Encrypted", "1"}};
    auto post = [&](const QByteArray& bytes) {
        E2EEnvelope copy = envelope;
        copy.payload = bytes.toBase64().toStdString();
        return client.Post("/api/v1/items", headers, wire::writeRecord(copy), "application/json");
    };
    // The untouched bytes go through this same route first. Their 201 shows that a later 400 comes
    // from the changed byte and not from the way the request is built.
    const auto intact = post(sealed);
    ASSERT_TRUE(intact);
    EXPECT_EQ(intact->status, 201);
    // The offsets hit the first byte of the nonce, the first byte after it, a byte further in, and
    // the very last one. A change in any of these places must be noticed.
    for (qsizetype at : {qsizetype(0), qsizetype(12), qsizetype(30), sealed.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray tampered = sealed;
        // Flips one bit before the base64 step, so the payload is still well-formed base64 and
        // only the authentication can refuse it.
        tampered[at] = char(tampered[at] ^ 0x80);
        const auto refused = post(tampered);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
        EXPECT_EQ(wire::readRecord<ApiErrorBody>(refused->body).message, "Authentification du corps chiffré refusée.");
    }
}

TEST_F(ApiE2E, WithTheSwitchOffBodiesGoPlainAndTheKeyIsNeverFetched)
{
    // Takes the place of the client from SetUp, which has sent nothing yet, so the key count still
    // starts at zero.
    api = makeApi(false);
    runTask(api->post<EmptyResponse>(q("/api/v1/items"), sampleBody()));
    runTask(api->get<Item>(q("/api/v1/items/3")));
    EXPECT_EQ(keyFetches(), 0u);
    EXPECT_FALSE(api->isCryptoReady());
    const auto sent = server->requests("POST", "/api/v1/items").at(0);
    // The header tells the server that a body is sealed, so a plain body must go without it.
    EXPECT_FALSE(sent.header("X-E2E-Encrypted"));
    EXPECT_EQ(sent.body, R"({"first_name":"Sophie","internal_note":"Note de frais — déplacement à Grenoble","total_amount":184.6})");
}

TEST_F(ApiE2E, AFailedHandshakeIsRecordedBodiesGoPlainAndOnlyAForcedCallTriesAgainWithANewKeyPair)
{
    // Replaces the key answer before the first request, so the handshake that this request starts
    // fails.
    server->reply("GET", "/api/v1/pubkey", FakeReply::error(500, "Clé indisponible"));
    runTask(api->post<EmptyResponse>(q("/api/v1/items"), sampleBody()));
    runTask(api->get<Item>(q("/api/v1/items/3")));
    runTask(api->post<EmptyResponse>(q("/api/v1/items"), sampleBody()));

    // Three requests cause one fetch: the failure is remembered, and ordinary calls do not try the
    // handshake again.
    EXPECT_EQ(keyFetches(), 1u);
    EXPECT_TRUE(api->isCryptoFailed());
    EXPECT_FALSE(api->isCryptoReady());
    for (const auto& request : server->requests("POST", "/api/v1/items")) {
        EXPECT_FALSE(request.header("X-E2E-Encrypted"));
        // rfind with position 0 looks only at the start of the text, so this is a prefix test for
        // a readable body.
        EXPECT_EQ(request.body.rfind(R"({"first_name":"Sophie")", 0), 0u);
    }

    // Read before the forced call, because that call makes a new key pair and the old public key
    // could not be compared afterwards.
    const std::string keyBefore = crypto->publicKeyBase64();
    server->reply("GET", "/api/v1/pubkey", FakeReply::json(200, keyReply(*server)));
    VaultBody vault {"statuts", "Statuts", "JVBERi0xLjcK"};
    // postE2E forces a handshake despite the recorded failure. The server now answers with its
    // key, so the client goes from failed to ready and the upload is sealed.
    EXPECT_EQ(runTask(api->postE2E<Item>(q("/api/v1/security/documents/upload-e2e"), vault)).id, 9);

    EXPECT_EQ(keyFetches(), 2u);
    EXPECT_NE(crypto->publicKeyBase64(), keyBefore);
    EXPECT_TRUE(api->isCryptoReady());
    EXPECT_FALSE(api->isCryptoFailed());
    const auto upload = server->requests("POST", "/api/v1/security/documents/upload-e2e").at(0);
    // The envelope has to carry the new public key. With the old one, the server would derive a
    // different secret and could not open the body.
    EXPECT_EQ(wire::readRecord<E2EEnvelope>(upload.body).clientPubkey, crypto->publicKeyBase64());
    EXPECT_EQ(upload.openedBody, R"({"document_type":"statuts","title":"Statuts","content_base64":"JVBERi0xLjcK"})");
}

TEST_F(ApiE2E, AServerKeyThatCannotServeIsRecordedAsAFailedHandshakeNeverAsAnError)
{
    const std::string good = server->publicKeyBase64();
    // Each answer has status 200, so the fault lies in the content alone: a line break inside the
    // key, texts that are no usable key, a wrong member name, null, a list, and an empty body.
    const std::string replies[] = {
        R"({"public_key":")" + good.substr(0, 40) + "\\n" + good.substr(40) + R"("})",
        R"({"public_key":"@@@@"})",
        R"({"public_key":"bm90IGEga2V5"})",
        R"({"key":")" + good + R"("})",
        R"({"public_key":null})",
        "[]",
        "",
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply);
        // A fresh client for each answer, since a recorded failure would keep the next round from
        // fetching the key at all.
        api = makeApi(true);
        // Empties the log so that at(0) below finds this round's post and not one from an earlier
        // round.
        server->clearRequests();
        server->reply("GET", "/api/v1/pubkey", FakeReply::json(200, reply));
        // The post still succeeds: a bad key costs the ordinary call its sealing but not its
        // result.
        EXPECT_EQ(runTask(api->post<Item>(q("/api/v1/items"), sampleBody())).id, 3);
        EXPECT_TRUE(api->isCryptoFailed());
        EXPECT_FALSE(api->isCryptoReady());
        EXPECT_FALSE(server->requests("POST", "/api/v1/items").at(0).header("X-E2E-Encrypted"));
    }
}

TEST_F(ApiE2E, TheVaultUploadFailsClosedWhenNoSessionCanBeMade)
{
    server->reply("GET", "/api/v1/pubkey", FakeReply::error(503, "Maintenance"));
    // The upload must refuse to go plain whether the switch is on or off, unlike ordinary posts,
    // which fall back to a readable body.
    for (bool e2e : {true, false}) {
        api = makeApi(e2e);
        try {
            runTask(api->postE2E<Item>(q("/api/v1/security/documents/upload-e2e"), VaultBody {"kbis", "Kbis", "AA=="}));
            // Reached only if the upload did not throw. ADD_FAILURE lets the loop go on to the
            // other switch value.
            ADD_FAILURE() << "sent";
        } catch (const ApiException& e) {
            // Status 0 stands for a failure before any answer to the upload itself; the 503 of the
            // key route is not passed on.
            EXPECT_EQ(e.statusCode, 0);
            EXPECT_STREQ(e.what(), "Session cryptographique indisponible.");
        }
    }
    // The exception alone would not prove that nothing left the client, so the server's own count
    // is checked too.
    EXPECT_EQ(server->count("POST", "/api/v1/security/documents/upload-e2e"), 0u);
    // One attempt for each of the two clients.
    EXPECT_EQ(keyFetches(), 2u);
}

TEST_F(ApiE2E, WithTheSwitchOffTheVaultUploadHandshakesEachTimeAndOrdinaryBodiesStayPlain)
{
    api = makeApi(false);
    VaultBody vault {"statuts", "Statuts", "JVBERi0xLjcK"};
    runTask(api->postE2E<Item>(q("/api/v1/security/documents/upload-e2e"), vault));
    runTask(api->post<Item>(q("/api/v1/items"), sampleBody()));
    runTask(api->postE2E<Item>(q("/api/v1/security/documents/upload-e2e"), vault));

    const auto log = server->requests();
    // Five entries: key, upload, plain item, key, upload. The second key fetch shows that the
    // first upload's session is not reused while the switch is off.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].path, "/api/v1/pubkey");
    EXPECT_TRUE(log[1].openedBody);
    EXPECT_EQ(log[2].path, "/api/v1/items");
    EXPECT_FALSE(log[2].header("X-E2E-Encrypted"));
    EXPECT_EQ(log[3].path, "/api/v1/pubkey");
    EXPECT_TRUE(log[4].openedBody);
}

TEST_F(ApiE2E, AVaultBodyIsWrittenAndSealedOffTheInterfaceThread)
{
    // Makes the session beforehand, so the call under test has only its body to write, seal and
    // send, with no handshake in between.
    runTask(api->ensureCryptoSession(true));
    const char* upload = "/api/v1/security/documents/upload-e2e";
    const Item sent = sendWithThePoolHeld<Item>(
        upload, [&] { return api->postE2E<Item>(q(upload), VaultBody {"statuts", "Statuts", "JVBERi0xLjcK"}); });
    EXPECT_EQ(sent.id, 9);
    const auto posts = server->requests("POST", upload);
    // Checked before posts[0] is touched, and it also shows that the upload went out just once.
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_TRUE(posts[0].openedBody);
    EXPECT_EQ(*posts[0].openedBody, R"({"document_type":"statuts","title":"Statuts","content_base64":"JVBERi0xLjcK"})");
    EXPECT_EQ(posts[0].header("X-E2E-Encrypted"), "1");
}

TEST_F(ApiE2E, AForcedCallWhileReadyFetchesNothing)
{
    runTask(api->post<Item>(q("/api/v1/items"), sampleBody()));
    // Forcing overrides a recorded failure but not a working session: once ready, neither this
    // call nor the upload fetches the key again.
    runTask(api->ensureCryptoSession(true));
    runTask(api->postE2E<Item>(q("/api/v1/security/documents/upload-e2e"), VaultBody {"kbis", "Kbis", "AA=="}));
    EXPECT_EQ(keyFetches(), 1u);
}

TEST_F(ApiE2E, AfterASignOutTheNextRequestFetchesTheKeyAgainAndTheEnvelopeCarriesTheNewKey)
{
    runTask(api->post<Item>(q("/api/v1/items"), sampleBody()));
    // Kept now because clearing the session leads to a new key pair, and the first envelope has to
    // be compared with the old key.
    const std::string firstKey = crypto->publicKeyBase64();
    crypto->clearSession(); // what sign-out does
    runTask(api->post<Item>(q("/api/v1/items"), sampleBody()));

    EXPECT_EQ(keyFetches(), 2u);
    const auto posts = server->requests("POST", "/api/v1/items");
    ASSERT_EQ(posts.size(), 2u);
    // Each envelope names the key it was sealed under: the first post the old one, the second the
    // new one. Mixing them would leave the server unable to open the body.
    EXPECT_EQ(wire::readRecord<E2EEnvelope>(posts[0].body).clientPubkey, firstKey);
    EXPECT_EQ(wire::readRecord<E2EEnvelope>(posts[1].body).clientPubkey, crypto->publicKeyBase64());
    EXPECT_NE(crypto->publicKeyBase64(), firstKey);
    EXPECT_TRUE(posts[1].openedBody);
}

TEST_F(ApiE2E, TheRetryAfterARenewalSendsTheSameSealedBytes)
{
    api->beginSession("old");
    // Stands in for the token renewal. It sets the new token before it returns true, so the
    // repeated request already carries it.
    api->setRefreshHandler([this]() -> QCoro::Task<bool> {
        api->setBearerToken(std::string("new"));
        co_return true;
    });
    // Answers by token: the first try, with the old one, gets 401 and starts the renewal; the
    // repeat, with the new one, gets 201.
    server->handle("POST", "/api/v1/items", [](const RecordedRequest& request) {
        return request.header("Authorization") == "Bearer new" ? FakeReply::json(201, R"({"id":3,"label":"ok"})")
                                                               : FakeReply::error(401, "Jeton expiré");
    });
    EXPECT_EQ(runTask(api->post<Item>(q("/api/v1/items"), sampleBody())).id, 3);
    const auto posts = server->requests("POST", "/api/v1/items");
    ASSERT_EQ(posts.size(), 2u);
    // Sealing again would take a new nonce and give other bytes, so equal bodies show that the
    // sealed text was kept for the retry.
    EXPECT_EQ(posts[0].body, posts[1].body);
    EXPECT_TRUE(posts[1].openedBody);
}

// A vault document of some size goes sealed on a connection of its own: the
// server opens it to the JSON sent, and the retry after a renewal sends the
// same sealed bytes.
TEST_F(ApiE2E, ALargeSealedBodyReachesTheServerAsASmallOneDoes)
{
    api->beginSession("old");
    api->setRefreshHandler([this]() -> QCoro::Task<bool> {
        api->setBearerToken(std::string("new"));
        co_return true;
    });
    const char* upload = "/api/v1/security/documents/upload-e2e";
    server->handle("POST", upload, [](const RecordedRequest& request) {
        return request.header("Authorization") == "Bearer new" ? FakeReply::json(201, R"({"id":9,"label":"Statuts"})")
                                                               : FakeReply::error(401, "Jeton expiré");
    });
    // 400,000 characters of content. Sealing and the outer base64 add about a third, so the body
    // on the wire comes to more than 530,000 bytes.
    const VaultBody vault {"statuts", "Statuts", std::string(400 * 1000, 'A')};
    EXPECT_EQ(runTask(api->postE2E<Item>(q(upload), vault)).id, 9);

    const auto posts = server->requests("POST", upload);
    // The refused try and its repeat both arrive in full, so the large body is still at hand after
    // the 401.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_GT(posts[0].body.size(), 400u * 1000u);
    EXPECT_EQ(posts[0].body, posts[1].body);
    EXPECT_EQ(posts[1].header("X-E2E-Encrypted"), "1");
    EXPECT_EQ(posts[1].header("Content-Type"), "application/json");
    // openedBody is optional, and an empty one never equals a text, so this line also fails if the
    // server could not open the body.
    EXPECT_EQ(posts[1].openedBody, R"({"document_type":"statuts","title":"Statuts","content_base64":")"
                                       + vault.contentBase64 + R"("})");
}

} // namespace
} // namespace vermix::apitest
