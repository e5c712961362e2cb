/*
 * Runs the HTTP client against a local server on the same io_context and checks both what the
 * caller gets back and what the server recorded. A request only starts work, and its callback runs
 * while pollUntil polls the context, so tests issue requests first and then poll until the results
 * are in. The first fixture covers plain HTTP: bodies, form encoding, redirects, failures and
 * destruction with requests pending. The second serves TLS with a generated certificate and varies
 * which names it carries and whether the client is told to trust it.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <fstream>
#include <optional>

#include "LocalHttpServer.h"
#include "PollLoop.h"
#include "TempFolder.h"
#include "TestCertificate.h"

namespace rummy::platform {
namespace {

using testing::LocalHttpServer;
using testing::pollUntil;

// Sets up the routes that the plain HTTP tests share. Each reply lists status, body, headers,
// neverAnswer and chunked in that order, so the fourth value true makes /slow silent and the fifth
// makes a reply chunked.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() {
    server.route("/text", {200, "hello rummy", {}, false});
    server.route("/form", {200, "stored", {}, false});
    server.route("/missing", {404, "<html>not here</html>", {}, false});
    server.route("/slow", {200, "", {}, true});
    server.route("/big", {200, std::string(4096, 'x'), {}, false});
    server.route("/big-chunked", {200, std::string(4096, 'x'), {}, false, true});
    server.route("/chunked", {200, "in pieces", {}, false, true});
    server.route("/old", {302, "", {{"Location", "/text"}}, false});
    // The Location is relative on purpose: "text" resolved against /after-post must give /text.
    server.route("/after-post", {303, "", {{"Location", "text"}}, false});
    server.route("/keep-post", {307, "", {{"Location", "/form"}}, false});
    server.route("/loop", {302, "", {{"Location", "/loop"}}, false});
  }

  // Turns the asynchronous call into a blocking one by polling until the callback has stored its
  // result. A null form means GET, otherwise the form is posted. If nothing arrives within
  // pollUntil's 10 s, the expectation fails and a default result is returned, so the caller's
  // checks still run.
  HttpResult fetch(HttpClient& client, const std::string& url, const FormFields* form = nullptr) {
    std::optional<HttpResult> result;
    auto done = [&](HttpResult r) { result = std::move(r); };
    form ? client.post(url, *form, done) : client.get(url, done);
    EXPECT_TRUE(pollUntil(io, [&] { return result.has_value(); })) << url;
    return result.value_or(HttpResult{});
  }

  boost::asio::io_context io;
  // Declared after io, which it is built on, so it is destroyed first.
  LocalHttpServer server{io};
};

// The server picks its route by the part before the '?', so /text answers, while the recorded
// target must still hold the whole query.
TEST_F(HttpClientTest, GetDeliversTheBody) {
  HttpClient client(io);
  HttpResult result = fetch(client, server.url("/text?command=getPlayer&id=42"));
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "hello rummy");
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/text?command=getPlayer&id=42");
  EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(client.inFlight(), 0u);

  HttpResult chunked = fetch(client, server.url("/chunked"));
  EXPECT_TRUE(chunked.ok()) << chunked.error;
  EXPECT_EQ(chunked.body, "in pieces");
}

TEST_F(HttpClientTest, HostNamesAreLookedUp) {
  HttpClient client(io);
  HttpResult result = fetch(client, "http://localhost:" + std::to_string(server.port()) + "/text");
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.body, "hello rummy");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("Host"), "localhost:" + std::to_string(server.port()));
}

TEST_F(HttpClientTest, PostSendsTheFormUrlEncodedInOrder) {
  HttpClient client(io);
  // The values cover the encoding's special cases. The two UTF-8 bytes C3 AB become %C3%AB, a
  // space becomes %20 rather than '+', and a literal '+' becomes %2B so that it can't be read as a
  // space. The leading '-' of the score stays as it is.
  const FormFields form = {{"command", "setPlayerProfile"},
                           {"name", "Zo\xC3\xAB & Co=1+1"},
                           {"id", "10215"},
                           {"avatarUrl", "https://graph.example/10215/picture?width=400&height=400"},
                           {"score", "-9000000000"}};
  HttpResult result = fetch(client, server.url("/form"), &form);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.body, "stored");
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body,
            "command=setPlayerProfile&name=Zo%C3%AB%20%26%20Co%3D1%2B1&id=10215"
            "&avatarUrl=https%3A%2F%2Fgraph.example%2F10215%2Fpicture%3Fwidth%3D400%26height%3D400"
            "&score=-9000000000");
}

// Every failure gives an empty body and a reason, never an exception; all run at once on one client.
TEST_F(HttpClientTest, FailuresDeliverAnEmptyBodyAndAReason) {
  // Binding to port 0 yields a free port number, and leaving the block closes the acceptor.
  // Nothing listens there afterwards, so a connection is refused; with the acceptor still open it
  // would be accepted.
  std::uint16_t closedPort = 0;
  {
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    closedPort = probe.local_endpoint().port();
  }
  HttpClientOptions options;
  options.maxBodyBytes = 1024;
  options.maxRedirects = 3;
  HttpClient client(io, options);
  // Only the silent server meets the short time-out; the others have ample time even on a loaded machine.
  HttpClientOptions impatientOptions = options;
  impatientOptions.timeout = std::chrono::milliseconds(300);
  HttpClient impatient(io, impatientOptions);

  // The status is what the failed result must still carry: 0 where no response came, otherwise
  // that of the last response. An oversized body thus reports 200 and still counts as a failure.
  struct Case {
    const char* name;
    std::string url;
    int status;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"not found", server.url("/missing"), 404, "HTTP 404 Not Found"},
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/text", 0, "cannot connect"},
      {"silent server", server.url("/slow"), 0, "within 300 ms"},
      {"oversized body", server.url("/big"), 200, "larger than 1024 bytes"},
      {"oversized chunked body", server.url("/big-chunked"), 200, "larger than 1024 bytes"},
      {"redirect loop", server.url("/loop"), 302, "more than 3 redirects"},
      {"other scheme", "ftp://127.0.0.1/file", 0, "not a usable"},
      {"header injection", server.url("/text\r\nX-Evil: 1"), 0, "not a usable"},
  };
  // Sized once before the requests start, so each callback writes its own slot by index, in
  // whatever order the answers arrive.
  std::vector<std::optional<HttpResult>> results(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    HttpClient& chosen = cases[i].url == server.url("/slow") ? impatient : client;
    chosen.get(cases[i].url, [&results, i](HttpResult result) { results[i] = std::move(result); });
  }
  // Even an address that is rejected without any network traffic must report through the
  // io_context, so callers never get their callback before get() has returned.
  EXPECT_TRUE(std::none_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }))
      << "a callback ran inside get()";
  // This has to be an ASSERT, because the loop below dereferences every optional.
  ASSERT_TRUE(pollUntil(io, [&] {
    return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
  }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_FALSE(results[i]->ok());
    EXPECT_EQ(results[i]->body, "");
    EXPECT_EQ(results[i]->status, cases[i].status);
    // Only a part of the message is compared, since the reason may stand inside a longer text.
    EXPECT_NE(results[i]->error.find(cases[i].reason), std::string::npos) << results[i]->error;
  }
  EXPECT_EQ(client.inFlight() + impatient.inFlight(), 0u);
}

// Checks the second request as the server saw it. A 303 turns the POST into a GET without a body,
// while a 307 repeats both method and body.
TEST_F(HttpClientTest, RedirectsAreFollowedLikeABrowser) {
  HttpClient client(io);
  const FormFields form = {{"score", "5000"}};
  struct Case {
    const char* name;
    std::string path;
    bool post;
    std::string secondMethod;
    std::string secondTarget;
    std::string secondBody;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"302 GET", "/old", false, "GET", "/text", "", "hello rummy"},
      {"303 after POST becomes GET", "/after-post", true, "GET", "/text", "", "hello rummy"},
      {"307 keeps the POST", "/keep-post", true, "POST", "/form", "score=5000", "stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's record grows across all cases, so each case counts from where it began: the
    // redirecting request sits at index before and the one that followed it at before + 1.
    const std::size_t before = server.requests().size();
    HttpResult result = fetch(client, server.url(c.path), c.post ? &form : nullptr);
    EXPECT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.body, c.body);
    ASSERT_EQ(server.requests().size(), before + 2);
    const auto& second = server.requests()[before + 1];
    EXPECT_EQ(second.method, c.secondMethod);
    EXPECT_EQ(second.target, c.secondTarget);
    EXPECT_EQ(second.body, c.secondBody);
  }
}

// The flag lives outside the client's block, so a callback that came late would still write to a
// live variable and be noticed.
TEST_F(HttpClientTest, DestroyingTheClientAbandonsItsRequests) {
  bool called = false;
  {
    HttpClient client(io);
    client.get(server.url("/slow"), [&](HttpResult) { called = true; });
    // Waits until the server has read the request, so the client is destroyed while it is waiting
    // for a reply and not before it has connected.
    ASSERT_TRUE(pollUntil(io, [&] { return server.requests().size() == 1; }));
    EXPECT_EQ(client.inFlight(), 1u);
    client.get("not an address", [&](HttpResult) { called = true; });  // its failure is due at the next poll
  }
  // The condition is never true, so this polls for the full 50 ms and gives leftover handlers
  // their chance to run. The false it returns is expected.
  pollUntil(
      io, [] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
}

// A test must call serve() before fetch(), which dereferences the server. The server is optional
// because it is created only once the certificate is loaded. It is declared after io and tls and
// so is destroyed before them, as it uses both.
class HttpsClientTest : public ::testing::Test {
 protected:
  // The served certificate is also written out as a CA file, but the client trusts it only if the
  // test passes that path in extraCaFile.
  void serve(const std::string& subjectAltNames) {
    auto certificate = testing::makeTestCertificate(subjectAltNames);
    tls.use_certificate_chain(boost::asio::buffer(certificate.certificatePem));
    tls.use_private_key(boost::asio::buffer(certificate.privateKeyPem), boost::asio::ssl::context::pem);
    caFile = folder.path() / "ca.pem";
    std::ofstream(caFile) << certificate.certificatePem;
    server.emplace(io, &tls);
    server->route("/text", {200, "secret hello", {}, false});
  }

  HttpResult fetch(HttpClientOptions options, const std::string& host = "127.0.0.1") {
    HttpClient client(io, options);
    std::optional<HttpResult> result;
    const std::string url = "https://" + host + ":" + std::to_string(server->port()) + "/text";
    client.get(url, [&](HttpResult r) { result = std::move(r); });
    EXPECT_TRUE(pollUntil(io, [&] { return result.has_value(); }));
    return result.value_or(HttpResult{});
  }

  boost::asio::io_context io;
  boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
  testing::TempFolder folder;
  std::filesystem::path caFile;
  std::optional<LocalHttpServer> server;
};

// The URL holds an address, so it has to match the certificate's IP entry.
TEST_F(HttpsClientTest, TrustedCertificateForTheHostSucceeds) {
  serve("IP:127.0.0.1");
  HttpClientOptions options;
  options.extraCaFile = caFile.string();
  HttpResult result = fetch(options);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.body, "secret hello");
}

// Same trust as above, but here a host name has to match a DNS entry.
TEST_F(HttpsClientTest, TrustedCertificateForTheNameSucceeds) {
  serve("DNS:localhost");
  HttpClientOptions options;
  options.extraCaFile = caFile.string();
  HttpResult result = fetch(options, "localhost");
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.body, "secret hello");
}

// The certificate names the right address, so the missing extraCaFile is the only cause for
// refusal.
TEST_F(HttpsClientTest, UntrustedCertificateIsRefused) {
  serve("IP:127.0.0.1");
  HttpResult result = fetch({});
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.body, "");
  EXPECT_NE(result.error.find("certificate verify failed"), std::string::npos) << result.error;
  // The server reads a request only after a completed handshake, so an empty record shows that the
  // client broke off before sending one.
  EXPECT_TRUE(server->requests().empty());
}

// Trusted, but issued for another name: refused whether the address is an IP or a name.
TEST_F(HttpsClientTest, CertificateForAnotherHostIsRefused) {
  serve("DNS:rummy.test");
  HttpClientOptions options;
  options.extraCaFile = caFile.string();
  // The address has no IP entry to match, and localhost differs from rummy.test, so both kinds of
  // comparison must fail.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    HttpResult result = fetch(options, host);
    EXPECT_FALSE(result.ok()) << host;
    EXPECT_NE(result.error.find("certificate verify failed"), std::string::npos) << result.error;
  }
  EXPECT_TRUE(server->requests().empty());
}

}  // namespace
}  // namespace rummy::platform
