#include "api/FacebookIdentityProvider.h"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <future>

#include "ServiceCall.h"
#include "api/FormFields.h"
#include "api/ProfileApi.h"
#include "platform-services/LocalHttpServer.h"
#include "platform-services/TempFolder.h"
#include "platform-services/TestCertificate.h"

namespace rummy::api {
namespace {

using platform::testing::LocalHttpServer;
using server::HttpMethod;
using server::HttpStatus;

// The app_id equals the one in settings(), so this body passes as an answer for the test's own
// app; a different app_id is refused in the table below.
constexpr const char* VALID_FOR_42 =
    R"({"data":{"app_id":"1234","type":"USER","is_valid":true,"user_id":"42"}})";

// The stand-in runs on this test's io_context, turned only while the test waits for an answer, so the
// stand-in's records are never touched by two threads.
class FacebookIdentityProviderTest : public ::testing::Test {
 protected:
  // The 2 s time-out stays below the roughly 5 s that checkWith keeps turning, so a check that
  // runs into it can still report its outcome.
  FacebookSettings settings(const std::string& base) {
    FacebookSettings s;
    s.baseUrl = base;
    s.appId = "1234";
    s.appSecret = "s3cret";
    s.timeout = std::chrono::milliseconds(2000);
    return s;
  }

  TokenCheck checkWith(IdentityProvider& provider, const std::string& token) {
    std::promise<TokenCheck> promise;
    auto answer = promise.get_future();
    provider.check(token, [&promise](TokenCheck result) { promise.set_value(std::move(result)); });
    // Polls without blocking between turns of at most 5 ms; 1000 turns give the check about 5 s.
    for (int i = 0; i < 1000 && answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++i)
      mIo.run_for(std::chrono::milliseconds(5));
    // A last second of grace before the test fails with a message; get() on a future that is never
    // filled would hang instead.
    if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    return answer.get();
  }

  boost::asio::io_context mIo;
  LocalHttpServer mStandIn{mIo};
};

TEST_F(FacebookIdentityProviderTest, AsksDebugTokenWithTheAppCredentialsAndTrustsOnlyAValidTokenOfThisApp) {
  // The base ends in a slash, yet the target expected below holds just one before debug_token.
  FacebookIdentityProvider provider(settings(mStandIn.url("/v19.0/")));
  struct Case {
    int status;
    std::string body;
    TokenCheck::Outcome outcome;
  };
  for (const auto& c : {
           // Ids count as text or as numbers: 1234 and 42 without quotes give the same result as
           // the quoted ones. Another app's id, is_valid false, a missing user_id, a body that is
           // no JSON and a 400 are all a firm no, while a 503 says nothing about the token and
           // gives Unavailable.
           Case{200, VALID_FOR_42, TokenCheck::Outcome::Valid},
           Case{200, R"({"data":{"app_id":1234,"is_valid":true,"user_id":42}})", TokenCheck::Outcome::Valid},
           Case{200, R"({"data":{"app_id":"9999","is_valid":true,"user_id":"42"}})",
                TokenCheck::Outcome::Invalid},
           Case{200, R"({"data":{"app_id":"1234","is_valid":false,"user_id":"42"}})",
                TokenCheck::Outcome::Invalid},
           Case{200, R"({"data":{"app_id":"1234","is_valid":true}})", TokenCheck::Outcome::Invalid},
           Case{200, "not json", TokenCheck::Outcome::Invalid},
           Case{400, R"({"error":{"code":190,"message":"Invalid OAuth access token."}})",
                TokenCheck::Outcome::Invalid},
           Case{503, "", TokenCheck::Outcome::Unavailable},
       }) {
    // Each turn replaces the answer on the same path while provider and token stay the same, so a
    // result remembered from an earlier case would fail a later one.
    mStandIn.route("/v19.0/debug_token", {c.status, c.body, {{"Content-Type", "application/json"}}});
    auto result = checkWith(provider, "EAAB+tok/en=");
    EXPECT_EQ(result.outcome, c.outcome) << c.body;
    if (c.outcome == TokenCheck::Outcome::Valid) {
      EXPECT_EQ(result.userId, "42");
    }
  }
  ASSERT_FALSE(mStandIn.requests().empty());
  // The token's +, / and = arrive as %2B, %2F and %3D, and the bar joining app id and secret as
  // %7C. Unescaped, a + in a query could be read as a space.
  EXPECT_EQ(mStandIn.requests()[0].target,
            "/v19.0/debug_token?input_token=EAAB%2Btok%2Fen%3D&access_token=1234%7Cs3cret");
}

TEST_F(FacebookIdentityProviderTest, UnreachableOrUntrustedServiceIsUnavailable) {
  std::string deadBase;
  {
    // The server lives just long enough to yield a URL; once the block ends nothing listens on
    // that port.
    boost::asio::io_context io;
    LocalHttpServer closed(io);
    deadBase = closed.url("");
  }
  FacebookIdentityProvider dead(settings(deadBase));
  EXPECT_EQ(checkWith(dead, "t").outcome, TokenCheck::Outcome::Unavailable);

  // A TLS stand-in with a self-signed certificate must not be believed.
  boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
  // The certificate names the very address that is called, so a wrong host name cannot be the
  // reason for the refusal.
  auto certificate = platform::testing::makeTestCertificate("IP:127.0.0.1");
  tls.use_certificate_chain(boost::asio::buffer(certificate.certificatePem));
  tls.use_private_key(boost::asio::buffer(certificate.privateKeyPem), boost::asio::ssl::context::pem);
  LocalHttpServer impostor(mIo, &tls);
  // This answer would give Valid if it were accepted, so Unavailable shows that the connection
  // itself was refused.
  impostor.route("/debug_token", {200, VALID_FOR_42, {}});
  FacebookIdentityProvider provider(settings(impostor.url("")));
  EXPECT_EQ(checkWith(provider, "t").outcome, TokenCheck::Outcome::Unavailable);
  EXPECT_TRUE(impostor.requests().empty()) << "the token never reached the impostor";

  // An ftp address, and an https address with empty app id and secret, are refused in the
  // constructor, before there is a token to check.
  EXPECT_THROW(FacebookIdentityProvider(FacebookSettings{"ftp://x", "1", "2", {}}), std::invalid_argument);
  EXPECT_THROW(FacebookIdentityProvider(FacebookSettings{"https://graph.facebook.com", "", "", {}}),
               std::invalid_argument);
}

TEST_F(FacebookIdentityProviderTest, ProfileWritesFollowTheSocialNetworksAnswer) {
  mStandIn.route("/debug_token", {200, VALID_FOR_42, {}});
  platform::testing::TempFolder folder;
  ApiOptions options;
  // Without seeded players, the profiles read back at the end can come only from the writes below.
  options.noSeed = true;
  options.perAddress.perSecond = 0;
  options.authProvider = "facebook";
  // The options carry only the URL; app id and secret go through the environment and have to be
  // set before makeServices runs.
  options.facebookBaseUrl = mStandIn.url("");
  ::setenv("RUMMY_FACEBOOK_APP_ID", "1234", 1);
  ::setenv("RUMMY_FACEBOOK_APP_SECRET", "s3cret", 1);
  auto services = ProfileApi::makeServices(options, folder.path().string());
  ASSERT_EQ(services.size(), 2u) << "no local login next to the social network";
  auto& service = *services[0];

  auto saveAs = [&](const std::string& id) {
    auto request = testing::makeRequest(
        HttpMethod::Post, "/api/rummy_server.php",
        "command=setPlayerProfile&name=Zo%C3%AB&id=" + id + "&avatarUrl=&score=7000&access_token=EAAB");
    std::promise<server::HttpResponse> promise;
    auto answer = promise.get_future();
    service.handle(std::move(request), {"127.0.0.1", testing::LOCAL_ADDRESS},
                   [&promise](server::HttpResponse response) { promise.set_value(std::move(response)); });
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      mIo.run_for(std::chrono::milliseconds(5));
    return answer.get();
  };
  // The token is valid both times: writing 43 with a token of user 42 is 403, writing 42 is 200.
  EXPECT_EQ(saveAs("43").status, HttpStatus::Forbidden);
  EXPECT_EQ(saveAs("42").status, HttpStatus::Ok);
  auto found = testing::call(
      service, testing::makeRequest(HttpMethod::Get, "/api/rummy_server.php?command=getPlayer&id=42"));
  EXPECT_EQ(testing::jsonOf(found)["Profiles"]["player"][0]["name"], "Zoë");
  auto missing = testing::call(
      service, testing::makeRequest(HttpMethod::Get, "/api/rummy_server.php?command=getPlayer&id=43"));
  // The 403 must also have left nothing behind in the store.
  EXPECT_TRUE(testing::jsonOf(missing)["Profiles"]["player"].empty());
}

}  // namespace
}  // namespace rummy::api
