// WebClient on the headless engine against small local servers: one client across scene loads, bodies
// handed over whether the request worked or not, POST failures logged, and the token's reach.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>
#include <vector>

#include "platform-services/LocalHttpServer.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "webclient/FrameLoop.h"
#include "webclient/ServerCommands.h"
#include "webclient/WebClient.h"

namespace rummy {
namespace {

using platform::Engine;
using platform::Object;
using platform::testing::LocalHttpServer;
using rummy::testing::runFramesUntil;

// A loopback port nothing listens on: bound, read, and closed again.
unsigned short deadPort(boost::asio::io_context& io) {
  // Port 0 lets the system pick a free port. It has to be read before the close, since a closed
  // acceptor has no local endpoint to ask.
  boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  unsigned short port = probe.local_endpoint().port();
  probe.close();
  return port;
}

// Stands for a scene's controller whose callbacks must not outlive it.
struct Caller : platform::Component {};

// Loading a scene builds another WebClient object, yet the first client must stay the one that
// serves. The test checks this by instance pointer, by object name and by a real request after
// each load.
TEST(WebClient, OneClientServesAcrossSceneLoads) {
  Engine engine;
  LocalHttpServer server(engine.io());
  server.route("/api", {200, "pong", {}, false, false});
  // Both scenes carry their own "WebClient", as scenes built on their own do.
  auto buildWithClient = [](Engine& e) {
    e.createObject("WebClient").addComponent<WebClient>();
    e.createObject("Controller").addComponent<Caller>();
  };
  engine.scenes().registerScene("TitleScene", buildWithClient);
  engine.scenes().registerScene("GameScene4P", buildWithClient);

  ASSERT_TRUE(engine.scenes().loadScene("TitleScene"));
  WebClient* first = WebClient::myInstance.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(engine.find("WebClient"), &first->object());
  EXPECT_EQ(&WebClient::ensureCreated(engine), first);

  // The list goes back to scenes already loaded, so a repeated load is covered as well as a first
  // one.
  for (const char* scene : {"GameScene4P", "TitleScene", "GameScene4P"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(engine.scenes().loadScene(scene));
    EXPECT_EQ(WebClient::myInstance.get(), first);
    // The scene's own copy is gone at once, so the name finds the serving client.
    Object* found = engine.find("WebClient");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getComponent<WebClient>(), first);
    // The serving client is not a child of the scene root, and the scene's own copy must not be
    // left there either.
    EXPECT_EQ(engine.sceneRoot().findChild("WebClient"), nullptr);

    // A failed request hands over an empty body, so the start value has to be something else to
    // tell "not called yet" from "called with nothing".
    std::string body = "unset";
    found->getComponent<WebClient>()->GET(server.url("/api"), [&](const std::string& b) { body = b; });
    ASSERT_TRUE(runFramesUntil(engine, [&] { return body != "unset"; }));
    EXPECT_EQ(body, "pong");
  }
}

// The second component counts as dead as soon as it is added, but code that already holds a
// reference to it may still call GET in that frame. The request then shows up in the serving
// client's count.
TEST(WebClient, CopyAddedInTheSameFrameHandsItsWorkToTheServingClient) {
  Engine engine;
  LocalHttpServer server(engine.io());
  server.route("/api", {200, "pong", {}, false, false});
  WebClient& serving = WebClient::ensureCreated(engine);
  WebClient& copy = engine.createObject("WebClient").addComponent<WebClient>();
  EXPECT_EQ(WebClient::myInstance.get(), &serving);
  EXPECT_FALSE(copy.isAlive());

  std::string body;
  copy.GET(server.url("/api"), [&](const std::string& b) { body = b; });
  EXPECT_EQ(serving.requestsInFlight(), 1u);
  ASSERT_TRUE(runFramesUntil(engine, [&] { return !body.empty(); }));
  EXPECT_EQ(body, "pong");
}

TEST(WebClient, GetHandsOverTheBodyWhetherTheRequestWorkedOrNot) {
  Engine engine;
  LocalHttpServer server(engine.io());
  server.route("/ok", {200, R"({"Profiles":{"player":[]}})", {}, false, false});
  server.route("/broken", {500, "<h1>Internal Server Error</h1>", {}, false, false});
  WebClient& client = WebClient::ensureCreated(engine);

  // Four outcomes: a 200, a 500 with a body, a refused connection and a string that is no URL.
  // Only the first hands over its body; the other three give an empty string, so the error page of
  // the 500 is dropped.
  const std::vector<std::string> urls = {server.url("/ok"), server.url("/broken"),
                                         "http://127.0.0.1:" + std::to_string(deadPort(engine.io())) + "/api",
                                         "not an address"};
  // Sized before the requests start, because the callbacks keep a reference to the vector and
  // write to their own index, which they hold by value.
  std::vector<std::string> bodies(urls.size(), "unset");
  for (std::size_t i = 0; i < urls.size(); ++i)
    client.GET(urls[i], [&bodies, i](const std::string& body) { bodies[i] = body; });
  // No frame has run yet, so even the malformed address, which needs no network to fail, must
  // still be waiting here.
  for (const auto& body : bodies) EXPECT_EQ(body, "unset") << "a callback never runs inside GET";
  client.GET(server.url("/ok"));  // no callback: nothing to call

  // Waits on the count and not on the bodies, so the request without a callback has to finish too.
  ASSERT_TRUE(runFramesUntil(engine, [&] { return client.requestsInFlight() == 0; }));
  EXPECT_EQ(bodies[0], R"({"Profiles":{"player":[]}})");
  for (std::size_t i = 1; i < urls.size(); ++i) EXPECT_EQ(bodies[i], "") << urls[i];
}

// Passing a component as the second argument of GET ties the callback to that component's life;
// the overload without it calls back regardless.
TEST(WebClient, CallbackOfADestroyedCallerIsSkipped) {
  Engine engine;
  LocalHttpServer server(engine.io());
  server.route("/api", {200, "pong", {}, false, false});
  WebClient& client = WebClient::ensureCreated(engine);
  engine.scenes().registerScene("TitleScene",
                                [](Engine& e) { e.createObject("Title").addComponent<Caller>(); });
  engine.scenes().registerScene("GameScene4P", [](Engine&) {});
  ASSERT_TRUE(engine.scenes().loadScene("TitleScene"));
  Caller* title = engine.find("Title")->getComponent<Caller>();

  int guarded = 0, plain = 0;
  client.GET(server.url("/api"), *title, [&](const std::string&) { ++guarded; });
  client.GET(server.url("/api"), [&](const std::string&) { ++plain; });
  // Loaded before any frame runs, so both answers come in after the caller is destroyed. The
  // pointer in title must not be used from here on.
  ASSERT_TRUE(engine.scenes().loadScene("GameScene4P"));  // the title's controller goes
  ASSERT_TRUE(runFramesUntil(engine, [&] { return client.requestsInFlight() == 0; }));
  // The unguarded callback proves that answers did arrive, which gives the zero below its meaning.
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(guarded, 0);

  // The counterpart: with a caller that is still alive the same overload does call back, so the
  // zero above is not just a callback that never runs.
  engine.scenes().registerScene("Again", [](Engine& e) { e.createObject("Title").addComponent<Caller>(); });
  ASSERT_TRUE(engine.scenes().loadScene("Again"));
  client.GET(server.url("/api"), *engine.find("Title")->getComponent<Caller>(), [&](const std::string& body) {
    EXPECT_EQ(body, "pong");
    ++guarded;
  });
  ASSERT_TRUE(runFramesUntil(engine, [&] { return guarded == 1; }));
}

TEST(WebClient, PostSendsTheFormAndLogsOnlyFailures) {
  Engine engine;
  LocalHttpServer server(engine.io());
  server.route("/ok", {200, "ignored", {}, false, false});
  server.route("/refused", {403, R"({"error":"access_token is missing"})", {}, false, false});
  WebClient& client = WebClient::ensureCreated(engine);
  auto form = setPlayerProfileForm("Secret Name", "77", "https://h/a.png", 1200);

  ::testing::internal::CaptureStderr();
  client.POST(server.url("/ok"), form);
  client.POST(server.url("/refused"), form);
  client.POST("http://127.0.0.1:" + std::to_string(deadPort(engine.io())) + "/api", form);
  // The result is kept and asserted only after the capture has ended, because a failing ASSERT
  // returns at once and would leave stderr captured.
  bool settled = runFramesUntil(engine, [&] { return client.requestsInFlight() == 0; });
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);

  std::vector<std::string> errorLines;
  std::size_t at = 0;
  // Cuts out the text from each match to the end of its line, then moves one character on so that
  // the same match is not found again. Two lines are expected, for the 403 and the dead port; the
  // 200 adds none.
  while ((at = log.find("WWW Error: ", at)) != std::string::npos) {
    errorLines.push_back(log.substr(at, log.find('\n', at) - at));
    at += 1;
  }
  ASSERT_EQ(errorLines.size(), 2u) << log;
  EXPECT_NE(log.find("403"), std::string::npos) << log;  // the refusal says what the server answered
  EXPECT_EQ(log.find("Secret"), std::string::npos) << "form values are never logged";

  // Three posts but two requests, as the dead port reaches no server. Both carry the same form, so
  // it does not matter which of them arrived first.
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].method, "POST");
  // The fields keep the form's order, and a space is sent as %20, not as a plus sign.
  EXPECT_EQ(server.requests()[0].body,
            "command=setPlayerProfile&name=Secret%20Name&id=77&avatarUrl=https%3A%2F%2Fh%2Fa.png&score=1200");
}

TEST(WebClient, AccessTokenGoesOnlyToItsServer) {
  Engine engine;
  LocalHttpServer mine(engine.io()), other(engine.io());
  mine.route("/api/rummy_server.php", {403, "{}", {}, false, false});
  other.route("/api/rummy_server.php", {200, "{}", {}, false, false});
  WebClient& client = WebClient::ensureCreated(engine);
  const auto form = setPlayerProfileForm("Ada", "5", "", 10);
  // Needs at least one recorded request, so call it only after the posts have settled.
  auto lastBody = [](const LocalHttpServer& s) { return s.requests().back().body; };

  // Only the server part of the address counts: the token is set with another path and a query,
  // and still goes along with the post to /api/rummy_server.php.
  client.setAccessToken("tok/en+1", mine.url("/anything?at=all"));
  EXPECT_TRUE(client.hasAccessToken());
  ::testing::internal::CaptureStderr();
  client.POST(mine.url("/api/rummy_server.php"), form);
  client.POST(other.url("/api/rummy_server.php"), form);
  bool settled = runFramesUntil(engine, [&] { return client.requestsInFlight() == 0; });
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);
  // The token comes last and is encoded like the other values. A bare plus sign would be read as a
  // space by a form decoder, hence %2B.
  EXPECT_EQ(lastBody(mine), platform::encodeForm(form) + "&access_token=tok%2Fen%2B1");
  EXPECT_EQ(lastBody(other), platform::encodeForm(form));
  EXPECT_NE(log.find("WWW Error: "), std::string::npos) << "the 403 of its own server is logged";
  // Searches for the first three letters because they read the same in the raw and the encoded
  // token.
  EXPECT_EQ(log.find("tok"), std::string::npos) << "the token is never logged";

  client.clearAccessToken();
  EXPECT_FALSE(client.hasAccessToken());
  // Posted after the clear and before the next token is set, with no frame in between, so neither
  // token may appear in its body.
  client.POST(mine.url("/api/rummy_server.php"), form);
  client.setAccessToken("t", "no address");  // a token without a server it could go to is dropped
  EXPECT_FALSE(client.hasAccessToken());
  ::testing::internal::CaptureStderr();
  // The server refuses this post with a 403 as well; the capture keeps that expected error out of
  // the test's output.
  settled = runFramesUntil(engine, [&] { return client.requestsInFlight() == 0; });
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);
  EXPECT_EQ(lastBody(mine), platform::encodeForm(form));
}

}  // namespace
}  // namespace rummy
