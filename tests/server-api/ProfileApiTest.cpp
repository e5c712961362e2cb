#include "api/ProfileApi.h"

#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <functional>
#include <random>
#include <set>

#include "ServiceCall.h"
#include "api/FormFields.h"
#include "platform-services/TempFolder.h"

namespace rummy::api {
namespace {

using platform::testing::TempFolder;
using server::HttpMethod;
using server::HttpStatus;
using testing::call;
using testing::jsonOf;
using testing::makeRequest;

class ProfileApiTest : public ::testing::Test {
 protected:
  // Without rate limits unless `tune` sets them.
  void start(bool seed, const std::function<void(ApiOptions&)>& tune = {}) {
    ApiOptions options;
    options.noSeed = !seed;
    options.perAddress.perSecond = 0;
    options.writesPerAddress.perSecond = 0;
    options.writesPerUser.perSecond = 0;
    if (tune) tune(options);
    mServices = ProfileApi::makeServices(options, mFolder.path().string());
  }

  server::HttpResponse send(server::HttpRequest request, const std::string& address = "127.0.0.1") {
    const std::string path(request.path());
    for (auto& service : mServices)
      if (service->handles(path)) return call(*service, std::move(request), address);
    ADD_FAILURE() << "no service for " << path;
    return {};
  }
  server::HttpResponse get(const std::string& target) { return send(makeRequest(HttpMethod::Get, target)); }
  server::HttpResponse post(const std::string& target, const std::string& form) {
    return send(makeRequest(HttpMethod::Post, target, form));
  }
  nlohmann::json players(const server::HttpResponse& response) {
    return jsonOf(response)["Profiles"]["player"];
  }

  // Logs in with the local provider; returns {id, token}.
  std::pair<std::string, std::string> login(const std::string& name) {
    auto response = post("/auth/local/login", "first_name=" + FormFields::encode(name));
    EXPECT_EQ(response.status, HttpStatus::Ok) << response.body;
    auto body = jsonOf(response);
    return {body.value("id", ""), body.value("access_token", "")};
  }
  server::HttpResponse save(const std::string& id, const std::string& name, const std::string& avatarUrl,
                            const std::string& score, const std::string& token) {
    std::string form = "command=setPlayerProfile&name=" + FormFields::encode(name) +
                       "&id=" + FormFields::encode(id) + "&avatarUrl=" + FormFields::encode(avatarUrl) +
                       "&score=" + FormFields::encode(score);
    if (!token.empty()) form += "&access_token=" + FormFields::encode(token);
    return post("/api/rummy_server.php", form);
  }

  TempFolder mFolder;
  std::vector<std::unique_ptr<server::HttpService>> mServices;
};

TEST_F(ProfileApiTest, NewServerIsDressedWithStockProfilesAndServesTheirPictures) {
  start(true);
  auto response = get("/api/rummy_server.php?command=getRandomPlayers&id=1");
  ASSERT_EQ(response.status, HttpStatus::Ok);
  EXPECT_EQ(response.headers.get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "*");
  auto list = players(response);
  ASSERT_EQ(list.size(), 5u);
  std::set<std::string> ids;
  for (const auto& player : list) {
    ids.insert(player["id"].get<std::string>());
    EXPECT_FALSE(player["name"].get<std::string>().empty());
    EXPECT_TRUE(player["score"].is_number_integer());
    std::string avatar = player["avatarUrl"];
    // The address the connection reached, never the request's Host header (rummy.test:8080).
    ASSERT_TRUE(avatar.starts_with("http://127.0.0.1:8080/avatars/")) << avatar;
    // The game's loaders replace the query with a size; the picture is served all the same.
    auto picture = get(avatar.substr(std::string("http://127.0.0.1:8080").size()) + "?width=122&height=122");
    ASSERT_EQ(picture.status, HttpStatus::Ok) << avatar;
    EXPECT_EQ(picture.headers.get("Content-Type"), "image/png");
    int width = 0, height = 0, channels = 0;
    auto* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(picture.body.data()),
                              static_cast<int>(picture.body.size()), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    stbi_image_free(pixels);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
  }
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(get("/avatars/X99.png").status, HttpStatus::NotFound);
  EXPECT_EQ(get("/avatars/../api/rummy_server.php").status, HttpStatus::NotFound);
}

TEST_F(ProfileApiTest, EmptyStoreAnswersEmptyListsTheCallersRelyOn) {
  start(false);
  for (const char* target : {"/api/rummy_server.php?command=getRandomPlayers&id=1",
                             "/api/rummy_server.php?command=getRandomPlayers&id=",
                             "/api/rummy_server.php?command=getPlayer&id=10215554443332221"}) {
    auto response = get(target);
    ASSERT_EQ(response.status, HttpStatus::Ok) << target;
    EXPECT_EQ(response.body, R"({"Profiles":{"player":[]}})") << target;
  }
}

TEST_F(ProfileApiTest, OwnerWritesThenEveryoneReadsIt) {
  start(false);
  auto [annId, annToken] = login("Ann");
  auto [bobId, bobToken] = login("Bob");
  ASSERT_FALSE(annToken.empty());
  EXPECT_NE(annToken, bobToken);

  auto saved = save(annId, "Ann \"the Ace\" <b>", "https://graph.facebook.com/1/picture?width=400&height=400",
                    "123456789012", annToken);
  ASSERT_EQ(saved.status, HttpStatus::Ok) << saved.body;
  ASSERT_EQ(save(bobId, "Bob", "", "-40", bobToken).status, HttpStatus::Ok);

  auto found = players(get("/api/rummy_server.php?command=getPlayer&id=" + annId));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0],
            (nlohmann::json{{"name", "Ann \"the Ace\" <b>"},
                            {"avatarUrl", "https://graph.facebook.com/1/picture?width=400&height=400"},
                            {"score", 123456789012},
                            {"id", annId}}));
  // The requester's own profile is never among the random ones.
  auto others = players(get("/api/rummy_server.php?command=getRandomPlayers&id=" + annId));
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0]["id"], bobId);

  auto me = jsonOf(get("/auth/local/me?fields=first_name&access_token=" + FormFields::encode(annToken)));
  EXPECT_EQ(me, (nlohmann::json{{"id", annId}, {"first_name", "Ann"}}));
  auto bearer = makeRequest(HttpMethod::Get, "/auth/local/me?fields=first_name");
  bearer.headers.set("Authorization", "Bearer " + bobToken);
  EXPECT_EQ(jsonOf(send(std::move(bearer)))["first_name"], "Bob");
  EXPECT_EQ(get("/auth/local/me?access_token=forged").status, HttpStatus::Unauthorized);
}

TEST_F(ProfileApiTest, WritesWithoutTheOwnersTokenAreRefusedAndChangeNothing) {
  start(false);
  auto [annId, annToken] = login("Ann");
  auto [bobId, bobToken] = login("Bob");
  ASSERT_EQ(save(annId, "Ann", "", "5000", annToken).status, HttpStatus::Ok);
  struct Case {
    const char* what;
    std::string id, token;
  };
  for (const auto& attempt : {Case{"no token", annId, ""},
                              Case{"forged token", annId, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
                              Case{"another user's token", annId, bobToken},
                              Case{"token for a profile that does not exist yet", "999", annToken},
                              Case{"oversized token", annId, std::string(5000, 'A')}}) {
    auto response = save(attempt.id, "Mallory", "", "999999999", attempt.token);
    EXPECT_EQ(response.status, HttpStatus::Forbidden) << attempt.what;
    EXPECT_TRUE(jsonOf(response).contains("error")) << attempt.what;
  }
  EXPECT_EQ(players(get("/api/rummy_server.php?command=getPlayer&id=" + annId))[0]["score"], 5000);
  EXPECT_TRUE(players(get("/api/rummy_server.php?command=getPlayer&id=999")).empty());
}

TEST_F(ProfileApiTest, InjectionAttemptsAreRefusedOrStoredAsPlainText) {
  start(true);
  auto [id, token] = login("Robert'); DROP TABLE local_users;--");
  std::string sqlName = "x'); DELETE FROM profiles; --";
  ASSERT_EQ(save(id, sqlName, "", "1", token).status, HttpStatus::Ok);
  EXPECT_EQ(players(get("/api/rummy_server.php?command=getPlayer&id=" + id))[0]["name"], sqlName);

  struct Case {
    std::string id, name, avatarUrl, score;
  };
  for (const auto& bad : {Case{id + "' OR '1'='1", "n", "", "1"}, Case{id, "n\r\nX-Injected: 1", "", "1"},
                          Case{id, "n", "javascript:alert(document.cookie)", "1"},
                          Case{id, "n", "https://a.test/\"><script>alert(1)</script>", "1"},
                          Case{id, "n", "", "1; UPDATE profiles SET score=0"}, Case{id, "n", "", "1e400"}}) {
    auto response = save(bad.id, bad.name, bad.avatarUrl, bad.score, token);
    EXPECT_EQ(response.status, HttpStatus::BadRequest) << bad.id << bad.name << bad.avatarUrl << bad.score;
  }
  for (std::string query : {"command=getPlayer&id=1%27%20OR%201%3D1", "command=getPlayer&id=%00",
                            "command=getRandomPlayers&id=1;DROP"})
    EXPECT_EQ(get("/api/rummy_server.php?" + query).status, HttpStatus::BadRequest) << query;

  // An echoed command stays a JSON string, whatever bytes it holds.
  auto unknown = get("/api/rummy_server.php?command=%22%7D%3Cscript%3E%FF");
  ASSERT_EQ(unknown.status, HttpStatus::BadRequest);
  auto body = jsonOf(unknown);
  ASSERT_FALSE(body.is_discarded()) << unknown.body;
  EXPECT_EQ(body["error"], "unknown command");
  EXPECT_EQ(body["command"], "\"}<script>\xEF\xBF\xBD");
  EXPECT_EQ(unknown.headers.get("X-Content-Type-Options"), "nosniff");

  EXPECT_EQ(players(get("/api/rummy_server.php?command=getRandomPlayers&id=1")).size(), 5u)
      << "tables intact";
  EXPECT_EQ(players(get("/api/rummy_server.php?command=getPlayer&id=" + id))[0]["score"], 1);
}

TEST_F(ProfileApiTest, ProfileDataOthersReadCannotSpoofANameOrPointInside) {
  start(true);
  auto [id, token] = login("Ann");
  // What the game itself saves: the server's own avatars (the page may be opened as localhost) and
  // Facebook's pictures.
  for (const std::string& picture :
       std::vector<std::string>{"http://127.0.0.1:8080/avatars/F06.png?width=122&height=122",
                                "http://localhost:8080/avatars/F06.png",
                                "https://graph.facebook.com/" + id + "/picture?width=400&height=400", ""})
    EXPECT_EQ(save(id, "Ann", picture, "1", token).status, HttpStatus::Ok) << picture;
  struct Case {
    std::string name, avatarUrl;
  };
  for (const auto& bad :
       {Case{"", ""}, Case{"   ", ""}, Case{"\u200b\u200b", ""}, Case{"\u202e\u202dnnA", ""},
        Case{"Ann\u2067", ""}, Case{"\u3164\u00a0", ""},
        Case{"Ann", "http://169.254.169.254/latest/meta-data/"}, Case{"Ann", "http://127.0.0.1:22/"},
        Case{"Ann", "https://127.0.0.1/a.png"}, Case{"Ann", "https://2130706433/a.png"},
        Case{"Ann", "https://10.1.2.3/a.png"}, Case{"Ann", "https://[::1]/a.png"},
        Case{"Ann", "https://localhost/a.png"}, Case{"Ann", "https://user:pw@example.com/a.png"},
        Case{"Ann", "http://example.com/a.png"}, Case{"Ann", "http://127.0.0.1:8080@evil.example/a.png"},
        Case{"Ann", "http://localhost:22/a.png"}}) {
    auto response = save(id, bad.name, bad.avatarUrl, "2", token);
    EXPECT_EQ(response.status, HttpStatus::BadRequest) << bad.name << " " << bad.avatarUrl;
  }
  EXPECT_EQ(players(get("/api/rummy_server.php?command=getPlayer&id=" + id))[0]["score"], 1)
      << "nothing refused was stored";
}

TEST_F(ProfileApiTest, MalformedOversizedAndWrongMethodRequestsGetClearErrors) {
  start(false);
  auto [id, token] = login("Ann");
  const std::string api = "/api/rummy_server.php";
  struct Case {
    HttpMethod method;
    std::string target, body, contentType;
    HttpStatus status;
  };
  const std::string form = "application/x-www-form-urlencoded";
  std::string good = "command=setPlayerProfile&name=A&id=" + id + "&avatarUrl=&score=1&access_token=" + token;
  for (const auto& c : {
           Case{HttpMethod::Get, api, "", form, HttpStatus::BadRequest},
           Case{HttpMethod::Get, api + "?command=nope", "", form, HttpStatus::BadRequest},
           Case{HttpMethod::Get, api + "?command=getPlayer", "", form, HttpStatus::BadRequest},
           Case{HttpMethod::Get, api + "?command=getPlayer&id=1&id=2", "", form, HttpStatus::BadRequest},
           Case{HttpMethod::Get, api + "?command=getPlayer&id=%zz", "", form, HttpStatus::BadRequest},
           Case{HttpMethod::Get, api + "?command=setPlayerProfile&" + good.substr(25), "", form,
                HttpStatus::MethodNotAllowed},
           Case{HttpMethod::Post, api, "command=getPlayer&id=1", form, HttpStatus::MethodNotAllowed},
           Case{HttpMethod::Put, api, good, form, HttpStatus::MethodNotAllowed},
           Case{HttpMethod::Delete, api + "?command=getPlayer&id=1", "", form, HttpStatus::MethodNotAllowed},
           Case{HttpMethod::Post, api, good, "application/json", HttpStatus::UnsupportedMediaType},
           Case{HttpMethod::Post, api, good + "&pad=" + std::string(9000, 'x'), form,
                HttpStatus::PayloadTooLarge},
           Case{HttpMethod::Get, api + "?command=getPlayer&id=1&pad=" + std::string(5000, 'x'), "", form,
                HttpStatus::UriTooLong},
           Case{HttpMethod::Post, api, "command=setPlayerProfile&id=" + id + "&access_token=" + token, form,
                HttpStatus::BadRequest},
       }) {
    auto response = send(makeRequest(c.method, c.target, c.body, c.contentType));
    EXPECT_EQ(response.status, c.status) << c.target.substr(0, 80) << " " << c.body.substr(0, 80);
    EXPECT_TRUE(jsonOf(response).contains("error")) << response.body;
    if (c.status == HttpStatus::MethodNotAllowed) {
      EXPECT_FALSE(response.headers.get("Allow").empty());
    }
  }
  EXPECT_TRUE(players(get(api + "?command=getPlayer&id=" + id)).empty())
      << "no refused request wrote anything";
  EXPECT_EQ(post(api, good).status, HttpStatus::Ok) << "the same write, well formed, goes through";
}

TEST_F(ProfileApiTest, RandomBytesInEveryPlaceGetAJsonAnswerAndWriteNothing) {
  start(false);
  auto [id, token] = login("Ann");
  std::mt19937 random(20261223);
  const std::string pieces[] = {"command",
                                "=",
                                "&",
                                "%",
                                "%2",
                                "%zz",
                                "+",
                                "getPlayer",
                                "getRandomPlayers",
                                "setPlayerProfile",
                                "id",
                                "name",
                                "avatarUrl",
                                "score",
                                "access_token",
                                id,
                                token,
                                "'",
                                "\"",
                                "<",
                                "\xff",
                                "\xc3",
                                "\x00",
                                "\r\n",
                                "http://",
                                "-",
                                "9",
                                "0x"};
  auto noise = [&] {
    std::string out;
    for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n) {
      if (random() % 4 == 0)
        out += static_cast<char>(random() % 256);
      else
        out += pieces[random() % std::size(pieces)];
    }
    return out;
  };
  const std::set<int> known{200, 400, 403, 405, 413, 414, 415};
  for (int i = 0; i < 3000; ++i) {
    bool isPost = random() % 2;
    auto request = isPost ? makeRequest(HttpMethod::Post, "/api/rummy_server.php", noise())
                          : makeRequest(HttpMethod::Get, "/api/rummy_server.php?" + noise());
    auto response = send(std::move(request));
    ASSERT_TRUE(known.count(static_cast<int>(response.status))) << response.status;
    ASSERT_FALSE(jsonOf(response).is_discarded()) << response.body;
  }
  // Only a well-formed write with Ann's token could have stored anything, and only under her id.
  auto others = players(get("/api/rummy_server.php?command=getRandomPlayers&id=" + id));
  EXPECT_TRUE(others.empty()) << others.dump();
}

TEST_F(ProfileApiTest, BrowsersMayCallTheApi) {
  start(false);
  auto preflight = makeRequest(HttpMethod::Options, "/api/rummy_server.php");
  preflight.headers.set("Origin", "https://game.example");
  preflight.headers.set("Access-Control-Request-Method", "POST");
  auto response = send(std::move(preflight));
  EXPECT_EQ(response.status, HttpStatus::NoContent);
  EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "*");
  EXPECT_NE(std::string(response.headers.get("Access-Control-Allow-Methods")).find("POST"),
            std::string::npos);
  auto head = send(makeRequest(HttpMethod::Head, "/api/rummy_server.php?command=getRandomPlayers&id=1"));
  EXPECT_EQ(head.status, HttpStatus::Ok);
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(head.headers.get("Content-Length"), "26");
}

// A client is counted as the connection caps count it: an IPv4 address (IPv4-mapped too), or an IPv6 /64,
// which one subscriber usually holds whole.
TEST_F(ProfileApiTest, EachAddressIsLimitedOnItsOwnAndAnIPv6ClientByItsSlash64) {
  start(false, [](ApiOptions& options) {
    options.perAddress = {1.0, 3.0};
    options.writesPerAddress = {1.0, 1.0};
  });
  auto query = [&](const std::string& address) {
    return send(makeRequest(HttpMethod::Get, "/api/rummy_server.php?command=getPlayer&id=1"), address);
  };
  struct Case {
    std::string first, second;
    bool shared;
  };
  const Case cases[] = {
      {"10.1.1.1", "10.1.1.2", false},
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:fffe", true},
      {"2001:db8:1:3::1", "2001:db8:1:4::1", false},
      {"::ffff:10.2.2.2", "10.2.2.2", true},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(query(c.first).status, HttpStatus::Ok) << c.first;
    auto limited = query(c.first);
    EXPECT_EQ(limited.status, HttpStatus::TooManyRequests) << c.first;
    EXPECT_EQ(limited.headers.get("Retry-After"), "1");
    EXPECT_EQ(query(c.second).status, c.shared ? HttpStatus::TooManyRequests : HttpStatus::Ok)
        << c.first << " then " << c.second;
  }
  std::string metrics;
  mServices[0]->appendMetrics(metrics);
  EXPECT_NE(metrics.find("rummy_api_rate_limited_total 6\n"), std::string::npos) << metrics;

  // Logins are writes, held to the write budget of the same client.
  auto login = [&](const std::string& address) {
    return send(makeRequest(HttpMethod::Post, "/auth/local/login", "first_name=P"), address);
  };
  EXPECT_EQ(login("2001:db8:7:7::1").status, HttpStatus::Ok);
  EXPECT_EQ(login("2001:db8:7:7::2").status, HttpStatus::TooManyRequests) << "the same /64";
  EXPECT_EQ(login("2001:db8:7:8::1").status, HttpStatus::Ok);
}

TEST_F(ProfileApiTest, AvatarAddressesUseThePublicUrlWhenSet) {
  start(true, [](ApiOptions& options) { options.publicUrl = "https://rummy.example.com"; });
  for (const auto& player : players(get("/api/rummy_server.php?command=getRandomPlayers&id=1")))
    EXPECT_TRUE(player["avatarUrl"].get<std::string>().starts_with("https://rummy.example.com/avatars/"))
        << player;
}

// Behind a carrier's NAT many players share one address: with the default limits they all get through,
// while one player's burst of writes is held back on its own.
TEST_F(ProfileApiTest, PlayersSharingAnAddressPassAndOnlyTheFloodingPlayerIsHeld) {
  start(false, [](ApiOptions& options) {
    const ApiOptions defaults;
    options.perAddress = defaults.perAddress;
    options.writesPerAddress = defaults.writesPerAddress;
    options.writesPerUser = defaults.writesPerUser;
  });
  const std::string nat = "100.64.0.1";
  auto from = [&](HttpMethod method, const std::string& target, const std::string& body = {}) {
    return send(makeRequest(method, target, body), nat);
  };
  std::vector<std::pair<std::string, std::string>> logins;
  for (int i = 0; i < 40; ++i) {
    auto login = from(HttpMethod::Post, "/auth/local/login", "first_name=P" + std::to_string(i));
    ASSERT_EQ(login.status, HttpStatus::Ok) << "player " << i << ": " << login.body;
    auto body = jsonOf(login);
    logins.emplace_back(body["id"], body["access_token"]);
    const auto& [id, token] = logins.back();
    ASSERT_EQ(from(HttpMethod::Post, "/api/rummy_server.php",
                   "command=setPlayerProfile&name=P&id=" + id + "&avatarUrl=&score=1&access_token=" + token)
                  .status,
              HttpStatus::Ok)
        << "player " << i;
    ASSERT_EQ(from(HttpMethod::Get, "/api/rummy_server.php?command=getPlayer&id=" + id).status,
              HttpStatus::Ok);
    ASSERT_EQ(from(HttpMethod::Get, "/api/rummy_server.php?command=getRandomPlayers&id=1").status,
              HttpStatus::Ok);
  }
  auto write = [&](const std::pair<std::string, std::string>& login) {
    return from(HttpMethod::Post, "/api/rummy_server.php",
                "command=setPlayerProfile&name=P&id=" + login.first +
                    "&avatarUrl=&score=2&access_token=" + FormFields::encode(login.second));
  };
  int accepted = 0;
  std::string refusal;
  for (int i = 0; i < 15; ++i) {
    auto response = write(logins[0]);
    if (response.status == HttpStatus::Ok) ++accepted;
    if (response.status == HttpStatus::TooManyRequests) refusal = jsonOf(response)["error"];
  }
  EXPECT_GE(accepted, 9) << "a burst of ten writes per player, one of them spent above";
  EXPECT_LT(accepted, 15);
  EXPECT_EQ(refusal, "too many writes for this player");
  EXPECT_EQ(write(logins[1]).status, HttpStatus::Ok) << "the neighbour behind the same address writes on";
}

}  // namespace
}  // namespace rummy::api
