// Whole rummy-server processes serving house adverts from a fresh data folder in a temp folder.

// GCC 12 with the sanitizers sees Beast's response parser's optional length as maybe uninitialized; it is
// set before use (a false positive in inlined Boost code).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "ads/AdEventLog.h"
#include "ads/AdSchema.h"
#include "ads/AdsService.h"
#include "api/PngEncoding.h"
#include "platform-services/TempFolder.h"
#include "server-api/LoopbackClient.h"
#include "support/ServerProcess.h"

namespace rummy::ads {
namespace {

using api::testing::LoopbackClient;
using platform::testing::TempFolder;
using rummy::testing::ServerProcess;
using server::HttpMethod;

using Response = std::optional<LoopbackClient::Response>;

// A missing response reads as 0, so a dropped connection shows up as a failed status comparison
// instead of a read from an empty optional.
int status(const Response& response) {
  return response ? static_cast<int>(response->status) : 0;
}
// Parsing runs with exceptions off: a malformed body gives a discarded value and a missing
// response gives null, so the failure appears where the test uses the value.
nlohmann::json json(const Response& response) {
  return response ? nlohmann::json::parse(response->body, nullptr, false) : nlohmann::json();
}
std::string header(const Response& response, std::string_view name) {
  return response ? std::string(response->headers.get(name)) : std::string();
}

// The value of one /metrics line, e.g. counter(text, "rummy_ads_no_fill_total{kind=\"banner\"}"); -1 when
// absent.
long counter(const std::string& metrics, const std::string& series) {
  // The leading newline and the trailing space tie the match to a whole series name at the start
  // of a line, so a longer name or a comment line can't match. The 2 added to the offset skips
  // these two characters: for "\nfoo 12" and series foo, the number starts at 0 + 3 + 2 = 5.
  const auto at = metrics.find("\n" + series + " ");
  return at == std::string::npos ? -1 : std::stol(metrics.substr(at + series.size() + 2));
}
// The lookup is plain text, so the labels must stand in the order the server prints them, kind
// before event.
std::string eventSeries(const std::string& kind, const std::string& event) {
  return "rummy_ads_events_total{kind=\"" + kind + "\",event=\"" + event + "\"}";
}

// Rows of a query's first column, read straight from the file (the server may be dead).
std::vector<std::string> query(const std::filesystem::path& file, const std::string& sql) {
  // A failed open or a failed statement returns no rows rather than an error, which then differs
  // from the expected row in the comparisons.
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
      while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // A NULL column becomes an empty string, because building a std::string from a null
        // pointer is undefined.
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    // Finalizing a null statement does nothing, so this also fits the case where the prepare
    // failed.
    sqlite3_finalize(statement);
  }
  // SQLite normally hands out a connection even when opening fails, so the close stands outside
  // the success branch.
  sqlite3_close(db);
  return rows;
}

std::string eventForm(const std::string& adId, const std::string& kind, const std::string& event,
                      const std::string& player = {}) {
  // Values go in without percent-encoding, so callers must pass text that needs none. An empty
  // player leaves the id field out altogether instead of sending it empty.
  std::string form = "ad_id=" + adId + "&kind=" + kind + "&event=" + event;
  if (!player.empty()) form += "&id=" + player;
  return form;
}

// The same words serve as path segment, form value and metrics label, so one loop variable can be
// used for all three.
const std::vector<std::string> KINDS = {"banner", "interstitial", "rewarded"};

// GoogleTest builds a new fixture for each test, so each test has its own temp folder. Within one
// test, repeated calls to start() use the same data folder, which is how restarts are tested and
// how a test can edit the database between two runs.
class AdsServerTest : public ::testing::Test {
 protected:
  // `limited`: keep the API's default request limit instead of switching it off.
  std::unique_ptr<ServerProcess> start(std::vector<std::string> arguments = {}, bool limited = false,
                                       std::vector<std::string> environment = {}) {
    std::vector<std::string> all{"--data", data().string()};
    // The default of two threads is added only when the caller names no --threads, so the flag is
    // never passed twice.
    if (std::find(arguments.begin(), arguments.end(), "--threads") == arguments.end())
      all.insert(all.end(), {"--threads", "2"});
    // A test that sets its own --api-rate-limit has to pass limited as true, otherwise the flag
    // would appear twice, once as 0.
    if (!limited) all.insert(all.end(), {"--api-rate-limit", "0"});
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The counter in the log name gives each run its own file, so a restart doesn't mix its output
    // with the previous run's.
    auto server = std::make_unique<ServerProcess>(
        RUMMY_SERVER_BINARY, all, mFolder.path() / ("server" + std::to_string(++mStarts) + ".log"),
        environment);
    // This is an EXPECT because GoogleTest's ASSERT macros need a function returning void. After a
    // failed start the caller therefore goes on with the returned object.
    EXPECT_TRUE(server->error().empty()) << server->error();
    return server;
  }
  std::filesystem::path data() const { return mFolder.path() / "data"; }
  std::filesystem::path database() const { return data() / "ads.sqlite"; }
  // The newline put in front lets counter() find a series on the very first line. Without a
  // response the text is empty and every lookup gives -1.
  std::string metrics(LoopbackClient& client) {
    auto response = client.get("/metrics");
    return response ? "\n" + response->body : std::string();
  }

  TempFolder mFolder;
  int mStarts = 0;
};

TEST_F(AdsServerTest, EachKindRotatesThroughItsCreativesWhosePicturesCanBeFetched) {
  auto server = start();
  LoopbackClient client(server->port());
  const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
  // Rewarded adverts have no fixed size here, so the size check below asks for the key first; at()
  // would throw for a missing one.
  const std::map<std::string, std::pair<int, int>> sizes = {{"banner", {320, 50}},
                                                            {"interstitial", {1280, 720}}};
  for (const auto& kind : KINDS) {
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i) {
      // A Host header of the client's choosing never reaches the picture address.
      auto response = client.send(HttpMethod::Get, "/ads/" + kind, "", "Host: evil.example");
      ASSERT_EQ(status(response), 200) << kind;
      EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "*");
      auto advert = json(response);
      ids.push_back(advert["id"]);
      EXPECT_EQ(advert["kind"], kind);
      EXPECT_TRUE(advert["click_url"].is_string());
      EXPECT_FALSE(advert["title"].get<std::string>().empty());
      const std::string image = advert["image_url"];
      // This has to stop the test on failure, since the prefix is cut off by length further down
      // to get the path to fetch.
      ASSERT_TRUE(image.starts_with(base + "/ads/creatives/")) << image;
      const int width = advert["width"], height = advert["height"];
      if (sizes.count(kind)) {
        EXPECT_EQ(std::make_pair(width, height), sizes.at(kind));
      }
      // A rewarded picture is a strip of frames side by side, so the PNG must be width times
      // frames wide and one frame high. The other kinds count as a single frame.
      const int frames = kind == "rewarded" ? advert["frames"].get<int>() : 1;
      if (kind == "rewarded") {
        EXPECT_GT(advert["frame_seconds"].get<double>(), 0);
        EXPECT_GT(advert["duration_seconds"].get<double>(), 0);
      } else {
        EXPECT_FALSE(advert.contains("frames"));
      }
      auto picture = client.get(image.substr(base.size()));
      ASSERT_EQ(status(picture), 200) << image;
      EXPECT_EQ(header(picture, "Content-Type"), "image/png");
      EXPECT_NE(header(picture, "Cache-Control").find("max-age"), std::string::npos);
      auto size = api::PngEncoding::size(picture->body);
      ASSERT_TRUE(size) << image;
      EXPECT_EQ(size->width, width * frames) << image;
      EXPECT_EQ(size->height, height) << image;
    }
    // The anonymous rotation repeats with the length of the inventory, which holds more than one of each
    // kind.
    const std::size_t count = std::set<std::string>(ids.begin(), ids.end()).size();
    EXPECT_GE(count, 2u) << kind;
    // With three creatives, the fourth answer must equal the first, and so on up to the eighth
    // equalling the fifth.
    for (std::size_t i = count; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - count]) << kind;
    // A player goes through every creative before seeing one again.
    std::set<std::string> seen;
    // As many requests as there are creatives must give as many different ids, which leaves no
    // room for a repeat.
    for (std::size_t i = 0; i < count; ++i)
      seen.insert(json(client.get("/ads/" + kind + "?id=Player7"))["id"]);
    EXPECT_EQ(seen.size(), count) << kind;
  }
  // HEAD: the length of the advert the GET would send, and no body, so the next answer on the same
  // connection is read as itself.
  auto head = client.send(HttpMethod::Head, "/ads/banner");
  EXPECT_EQ(status(head), 200);
  EXPECT_TRUE(head && head->body.empty());
  // std::stoul throws on an empty string; the leading 0 turns an absent header into 0, which fails
  // the comparison normally.
  EXPECT_GT(std::stoul("0" + header(head, "Content-Length")), 20u);
  auto preflight = client.send(HttpMethod::Options, "/ads/event");
  EXPECT_EQ(status(preflight), 204);
  EXPECT_NE(header(preflight, "Access-Control-Allow-Methods").find("POST"), std::string::npos);
  // Eight anonymous requests, three for Player7 and the HEAD request make 12; picture fetches and
  // the preflight don't count. The 3 is the number of banners in the seeded inventory, so adding
  // or removing a banner changes this sum.
  EXPECT_EQ(counter(metrics(client), "rummy_ads_requests_total{kind=\"banner\"}"), 8 + 3 + 1);
  // A normal stop must end with exit code 0; the log is printed if it doesn't.
  EXPECT_EQ(server->stop(), 0) << server->log();
}

TEST_F(AdsServerTest, AcknowledgedEventsSurviveAKillAndAreCounted) {
  auto server = start({"--threads", "4"});
  std::map<std::string, std::string> creative;
  {
    LoopbackClient client(server->port());
    for (const auto& kind : KINDS) creative[kind] = json(client.get("/ads/" + kind))["id"];
    const std::vector<std::pair<std::string, std::string>> events = {
        {"banner", "impression"},   {"banner", "click"},        {"interstitial", "impression"},
        {"rewarded", "impression"}, {"rewarded", "completion"}, {"rewarded", "completion"}};
    // These six events all carry the player Ann1, which lets the queries after the kill tell them
    // apart from the burst.
    for (const auto& [kind, event] : events) {
      auto answer = client.post("/ads/event", eventForm(creative[kind], kind, event, "Ann1"));
      ASSERT_EQ(status(answer), 200) << kind << " " << event << ": " << (answer ? answer->body : "");
      EXPECT_EQ(json(answer), nlohmann::json::parse(R"({"ok":true})"));
    }
    const std::string text = metrics(client);
    EXPECT_EQ(counter(text, eventSeries("banner", "impression")), 1);
    EXPECT_EQ(counter(text, eventSeries("banner", "click")), 1);
    // A series that has had no event yet is already printed with 0, whereas a pair that can't
    // occur has no series at all and gives -1.
    EXPECT_EQ(counter(text, eventSeries("interstitial", "click")), 0);
    EXPECT_EQ(counter(text, eventSeries("rewarded", "completion")), 2);
    EXPECT_EQ(counter(text, eventSeries("banner", "completion")), -1) << "a banner is never completed";
  }

  // A burst of writers, each with its own player id, cut off by SIGKILL.
  constexpr int WRITERS = 8;
  // The vector has its full size before the threads start and each writer changes only its own
  // element. The main thread reads the elements after joining, so they need no lock; total is read
  // while the writers run and is therefore atomic.
  std::vector<int> acknowledged(WRITERS, 0);
  std::atomic<int> total{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < WRITERS; ++w)
    writers.emplace_back([&, w] {
      LoopbackClient client(server->port());
      for (int i = 0; i < 100000 && !killed; ++i) {
        // An event is counted only once its 200 has arrived, and any other outcome, including the
        // 0 of a lost connection, ends the writer. So acknowledged holds exactly what the server
        // has promised to keep.
        if (status(client.post("/ads/event", eventForm(creative["banner"], "banner", "impression",
                                                       "Burst" + std::to_string(w)))) != 200)
          break;
        ++acknowledged[w];
        ++total;
      }
    });
  // The kill waits for 32 acknowledged events in total (4 for each of 8 writers on average), or
  // for 20 seconds on a slow machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (total < 4 * WRITERS && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The kill comes before the flag is set. The other way round, the writers could stop by
  // themselves first and no request would be under way when the process dies.
  server->kill();
  killed = true;
  for (auto& writer : writers) writer.join();
  // The bar is 8 rather than the 32 waited for, so a run that hit the deadline can still pass if
  // enough events got through.
  ASSERT_GE(total.load(), WRITERS) << "the burst was under way when the server died";

  // The file is opened after the process has died, so this checks what a hard kill leaves on disk.
  EXPECT_EQ(query(database(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(query(database(), "SELECT count(*) FROM ad_events WHERE player_id = 'Ann1'"),
            std::vector<std::string>{"6"});
  // The two completions are identical, and both rows must be there: repeated events are stored
  // separately, not merged.
  EXPECT_EQ(query(database(),
                  "SELECT kind || ' ' || event FROM ad_events WHERE player_id = 'Ann1' AND "
                  "event = 'completion' AND creative_id = '" +
                      creative["rewarded"] + "'"),
            (std::vector<std::string>{"rewarded completion", "rewarded completion"}));
  for (int w = 0; w < WRITERS; ++w) {
    const int stored = std::stoi(query(
        database(), "SELECT count(*) FROM ad_events WHERE player_id = 'Burst" + std::to_string(w) + "'")[0]);
    // The event in flight at the kill may have landed without its answer; none acknowledged may be missing.
    EXPECT_GE(stored, acknowledged[w]) << "writer " << w;
    // One extra row is the limit because a writer waits for each answer before it sends the next
    // event. With 5 acknowledged, the table may hold 5 or 6.
    EXPECT_LE(stored, acknowledged[w] + 1) << "writer " << w;
  }

  // The number is taken before the restart, so that a second seeding would show as a difference.
  const auto creatives = query(database(), "SELECT count(*) FROM creatives");
  server = start();
  LoopbackClient client(server->port());
  EXPECT_EQ(status(client.post("/ads/event", eventForm(creative["banner"], "banner", "click"))), 200);
  // An event sent without a player is stored with an empty player_id. The earlier banner click
  // belongs to Ann1, so exactly one row matches.
  EXPECT_EQ(query(database(), "SELECT count(*) FROM ad_events WHERE player_id = '' AND event = 'click'"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(query(database(), "SELECT count(*) FROM creatives"), creatives)
      << "the restart did not seed the inventory again";
}

TEST_F(AdsServerTest, BadRequestsGetAClearErrorAndRecordNothing) {
  auto server = start();
  LoopbackClient client(server->port());
  struct Case {
    HttpMethod method;
    // An empty extraHeader sends none, and message needs to be only a fragment of the error text.
    std::string target, body, extraHeader;
    int status;
    std::string message;
  };
  const auto post = HttpMethod::Post;
  const auto get = HttpMethod::Get;
  // Sizes are chosen to pass a limit: an id of 65 letters is one over the 64 named in the error,
  // and 5000 bytes of padding are too much both for a form (413) and for a request target (414).
  const std::vector<Case> cases = {
      {post, "/ads/event", "ad_id=banner-online&event=impression", "", 400, "kind"},
      {post, "/ads/event", eventForm("banner-online", "popup", "impression"), "", 400, "kind"},
      {post, "/ads/event", eventForm("banner-online", "banner", "view"), "", 400, "event"},
      {post, "/ads/event", eventForm("banner-online", "banner", "completion"), "", 400, "rewarded"},
      {post, "/ads/event", "kind=banner&event=click", "", 400, "ad_id"},
      {post, "/ads/event", eventForm("no-such-ad", "banner", "click"), "", 400, "no such creative"},
      {post, "/ads/event", eventForm("rewarded-chips", "banner", "click"), "", 400, "rewarded advert"},
      {post, "/ads/event", eventForm("banner-online", "banner", "click", "bad-id!"), "", 400, "id"},
      {post, "/ads/event", eventForm("banner-online", "banner", "click", std::string(65, 'a')), "", 400,
       "64"},
      {post, "/ads/event", eventForm("banner-online", "banner", "click") + "&id=%zz", "", 400, "percent"},
      {post, "/ads/event", eventForm("banner-online", "banner", "click") + "&kind=banner", "", 400,
       "more than once"},
      {post, "/ads/event", eventForm("banner-online", "banner", "click"), "Content-Type: text/plain", 415,
       "x-www-form-urlencoded"},
      {post, "/ads/event", eventForm("banner-online", "banner", "click") + "&pad=" + std::string(5000, 'p'),
       "", 413, "too large"},
      {get, "/ads/event?" + eventForm("banner-online", "banner", "click"), "", "", 405, "POST"},
      {post, "/ads/banner", "", "", 405, "method"},
      {HttpMethod::Delete, "/ads/creatives/banner-online.png", "", "", 405, "method"},
      {get, "/ads/popup", "", "", 404, "banner, interstitial or rewarded"},
      {get, "/ads/banner?id=a%20b", "", "", 400, "letters and digits"},
      {get, "/ads/banner?id=%zz", "", "", 400, "percent"},
      {get, "/ads/banner?pad=" + std::string(5000, 'p'), "", "", 414, "too long"},
      {get, "/ads/creatives/no-such-ad.png", "", "", 404, "no such creative"},
      {get, "/ads/creatives/banner-online", "", "", 404, "no such creative"},
      {get, "/ads/creatives/../ads.sqlite", "", "", 404, "no such creative"},
  };
  for (const Case& c : cases) {
    auto response = client.send(c.method, c.target, c.body, c.extraHeader);
    // The target and body are cut to 80 characters so that the padded requests don't flood the
    // output.
    ASSERT_EQ(status(response), c.status) << c.target.substr(0, 80) << " " << c.body.substr(0, 80);
    EXPECT_EQ(header(response, "Content-Type"), "application/json; charset=utf-8");
    const std::string error = json(response).value("error", "");
    EXPECT_NE(error.find(c.message), std::string::npos) << c.target.substr(0, 80) << ": " << error;
    // A 405 answer has to name the permitted methods in its Allow header.
    if (c.status == 405) {
      EXPECT_FALSE(header(response, "Allow").empty()) << c.target;
    }
  }
  // What the listener refuses before any service sees it.
  EXPECT_NE(client.raw("GARBAGE \x01\x02 nonsense\r\n\r\n").find(" 400 "), std::string::npos);
  // Only the headers are sent, with an announced length of 100 million bytes, so the refusal can't
  // depend on having received the body.
  EXPECT_NE(
      client.raw("POST /ads/event HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n").find(" 413 "),
      std::string::npos);
  // No Content-Type at all is not a form either.
  const std::string form = eventForm("banner-online", "banner", "click");
  // The request is written by hand so that it really has no Content-Type; the form itself is
  // valid, which leaves the missing header as the only reason for the 415.
  EXPECT_NE(client
                .raw("POST /ads/event HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(form.size()) + "\r\n\r\n" + form)
                .find(" 415 "),
            std::string::npos);

  const std::string text = metrics(client);
  // Every row of the table counts once, plus the hand-written form without a Content-Type: 23 rows
  // give 24. The two requests refused by the listener are not included.
  EXPECT_EQ(counter(text, "rummy_ads_bad_requests_total"), static_cast<long>(cases.size()) + 1);
  // At most 0 covers both outcomes: 0 for a series without events, and -1 for a pair such as
  // banner and completion that has no series.
  for (const auto& kind : KINDS)
    for (const auto& event : {"impression", "completion", "click"})
      EXPECT_LE(counter(text, eventSeries(kind, event)), 0) << kind << " " << event;
  EXPECT_EQ(query(database(), "SELECT count(*) FROM ad_events"), std::vector<std::string>{"0"});
  EXPECT_EQ(status(client.get("/ads/banner")), 200) << "still serving";
}

TEST_F(AdsServerTest, AnEmptyKindOrAdvertsOffAnswerNoContent) {
  // This first run creates and seeds the database, then stops, so that the test can edit the rows
  // before the next server starts.
  start()->stop();
  {
    // The operator pauses the rewarded creatives and adds an interstitial of the wrong size.
    store::SqliteDatabase db(database().string(), false, 1000);
    db.execute("UPDATE creatives SET active = 0 WHERE kind = 'rewarded'");
    Creative broken;
    broken.id = "interstitial-broken";
    broken.kind = AdKind::Interstitial;
    broken.title = "Broken";
    // The picture is a valid PNG, only with a banner's dimensions, so the size rule is what has to
    // reject it.
    broken.png = api::PngEncoding::encode(art::PixelCanvas(BANNER_WIDTH, BANNER_HEIGHT));
    // The row goes straight into the table, past any check made over HTTP, and the block closes
    // the connection before the server starts.
    AdSchema::insertCreative(db, broken);
  }
  auto server = start();
  LoopbackClient client(server->port());
  auto empty = client.get("/ads/rewarded?id=Ann1");
  EXPECT_EQ(status(empty), 204);
  EXPECT_TRUE(empty && empty->body.empty());
  EXPECT_EQ(header(empty, "Access-Control-Allow-Origin"), "*");
  // Several requests are made so that the rotation would come round to the broken creative if it
  // were part of it.
  for (int i = 0; i < 6; ++i) {
    auto advert = json(client.get("/ads/interstitial"));
    EXPECT_TRUE(advert["id"].is_string());
    EXPECT_NE(advert["id"], "interstitial-broken");
  }
  EXPECT_NE(server->log().find("\"interstitial-broken\" left out: an interstitial must be 1280 x 720"),
            std::string::npos)
      << server->log();
  EXPECT_EQ(status(client.post("/ads/event", eventForm("rewarded-chips", "rewarded", "impression"))), 400)
      << "a paused creative takes no events";
  std::string text = metrics(client);
  // The single request for a rewarded advert found nothing to show. Leaving out one interstitial
  // is not a no-fill, because others were served in its place.
  EXPECT_EQ(counter(text, "rummy_ads_no_fill_total{kind=\"rewarded\"}"), 1);
  EXPECT_EQ(counter(text, "rummy_ads_no_fill_total{kind=\"interstitial\"}"), 0);
  // The stop must come first: in the assignment below, start() runs before the old object is
  // destroyed, so two servers would otherwise share one data folder.
  server->stop();

  // Off by flag or by environment: every kind answers 204, events still land.
  for (const auto& [arguments, environment] :
       {std::pair<std::vector<std::string>, std::vector<std::string>>{{"--ads", "off"}, {}},
        std::pair<std::vector<std::string>, std::vector<std::string>>{{}, {"RUMMY_ADS=off"}}}) {
    // Each round uses one way of switching adverts off, the flag or the environment variable, and
    // leaves the other unset.
    server = start(arguments, false, environment);
    LoopbackClient off(server->port());
    for (const auto& kind : KINDS) EXPECT_EQ(status(off.get("/ads/" + kind)), 204) << kind;
    EXPECT_EQ(status(off.post("/ads/event", eventForm("banner-online", "banner", "click"))), 200);
    text = metrics(off);
    // The counters begin again with each process, so one request per kind gives 1 whatever the
    // earlier runs counted.
    for (const auto& kind : KINDS)
      EXPECT_EQ(counter(text, "rummy_ads_no_fill_total{kind=\"" + kind + "\"}"), 1) << kind;
    server->stop();
  }
  // An unknown value must end the process with an error that names the flag, so it is run to its
  // exit instead of being waited on as a server.
  auto [code, log] = ServerProcess::runToExit(
      RUMMY_SERVER_BINARY, {"--data", data().string(), "--ads", "maybe"}, mFolder.path() / "refused.log");
  EXPECT_NE(code, 0) << log;
  EXPECT_NE(log.find("--ads"), std::string::npos) << log;
}

TEST_F(AdsServerTest, PicturesAreAddressedAtThePublicUrlAndRequestsAreLimited) {
  // The public address ends in a slash, and the picture addresses must still have just one slash
  // before ads. Passing true keeps start() from adding its own rate limit of 0.
  auto server = start(
      {"--public-url", "https://rummy.example.com/", "--api-rate-limit", "1", "--api-rate-burst", "2"}, true);
  LoopbackClient client(server->port());
  const std::string image = json(client.get("/ads/banner"))["image_url"];
  EXPECT_TRUE(image.starts_with("https://rummy.example.com/ads/creatives/")) << image;
  EXPECT_EQ(status(client.post("/ads/event", eventForm("banner-online", "banner", "impression"))), 200);
  // The burst of 2 was spent on the banner and the event, so this third request is refused. That
  // holds as long as the three arrive faster than the one token per second comes back, which is
  // also why Retry-After is 1.
  auto limited = client.get("/ads/interstitial");
  ASSERT_EQ(status(limited), 429);
  EXPECT_EQ(header(limited, "Retry-After"), "1");
  EXPECT_EQ(json(limited)["error"], "too many requests");
  EXPECT_EQ(counter(metrics(client), "rummy_ads_rate_limited_total"), 1);
}

TEST_F(AdsServerTest, HealthReportsAStoreThatCannotWrite) {
  auto server = start();
  LoopbackClient client(server->port());
  ASSERT_EQ(status(client.get("/healthz")), 200);
  {
    // Another writer holds the database past the event writer's patience.
    store::SqliteDatabase locker(database().string(), false, 1000);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing a row, so the server's
    // insert finds the database busy.
    locker.execute("BEGIN IMMEDIATE");
    // An event that couldn't be stored must not be answered with 200, since that answer is the
    // promise that it was kept.
    EXPECT_EQ(status(client.post("/ads/event", eventForm("banner-online", "banner", "click"))), 503);
    auto health = client.get("/healthz");
    EXPECT_EQ(status(health), 503);
    // Without a response the left side becomes npos too, so the check fails instead of reading an
    // empty optional.
    EXPECT_NE(health ? health->body.find("advert store cannot write") : std::string::npos, std::string::npos);
    locker.execute("ROLLBACK");
  }
  // Once the lock is gone the same process must take events again and report itself healthy, with
  // no restart.
  EXPECT_EQ(status(client.post("/ads/event", eventForm("banner-online", "banner", "click"))), 200);
  EXPECT_EQ(status(client.get("/healthz")), 200);
}

TEST_F(AdsServerTest, AnEmptyAdvertStoreIsRefusedNotSeededAgain) {
  // SQLite accepts a zero-byte file as an empty database, so opening it raises no error and the
  // server has to notice the missing data itself.
  std::filesystem::create_directories(data());
  { std::ofstream touch(database()); }
  auto [code, log] = ServerProcess::runToExit(RUMMY_SERVER_BINARY, {"--data", data().string()},
                                              mFolder.path() / "empty.log");
  EXPECT_NE(code, 0) << log;
  EXPECT_NE(log.find("holds no data"), std::string::npos) << log;
  // The refusal must leave the file as it was, with no schema or adverts written to it.
  EXPECT_EQ(std::filesystem::file_size(database()), 0u);
}

TEST_F(AdsServerTest, EventsAreBoundedPerAddressAndOldOnesExpire) {
  start()->stop();
  // The time lies one hour beyond the retention, in seconds since the epoch, as the created_at
  // column is written below.
  const auto old = std::chrono::duration_cast<std::chrono::seconds>(
                       (std::chrono::system_clock::now() - AdEventLog::RETENTION - std::chrono::hours(1))
                           .time_since_epoch())
                       .count();
  {
    store::SqliteDatabase db(database().string(), false, 1000);
    db.execute(
        "INSERT INTO ad_events(creative_id, kind, event, created_at) VALUES('banner-online', 'banner', "
        "'click', " +
        std::to_string(old) + ")");
  }
  auto server = start({}, true);
  LoopbackClient client(server->port());
  // The query runs as soon as start() returns, so the old row must be gone by the time the server
  // is ready, not at some later sweep.
  EXPECT_EQ(query(database(), "SELECT count(*) FROM ad_events"), std::vector<std::string>{"0"})
      << "an event past the retention is swept at start";

  const AdsSettings defaults;
  // The size of the burst comes from the default settings, so the test follows a change of that
  // default.
  const int burst = static_cast<int>(defaults.eventBurst);
  int accepted = 0;
  Response refused;
  // The loop ends at the first refusal, and twice the burst is its upper bound in case no refusal
  // comes.
  for (int i = 0; i < 2 * burst && !refused; ++i) {
    auto response = client.post("/ads/event", eventForm("banner-online", "banner", "impression"));
    if (status(response) == 200) {
      ++accepted;
    } else {
      refused = response;
    }
  }
  ASSERT_EQ(status(refused), 429);
  // The text differs from the general "too many requests", which shows that the limit on events
  // refused this one and not the limit on the whole API.
  EXPECT_EQ(json(refused)["error"], "too many events from this address");
  // The budget refills slowly: a token or two may come back while the burst is sent.
  EXPECT_GE(accepted, burst);
  EXPECT_LE(accepted, burst + 2);
  // The table must hold exactly the accepted events, so a refused one leaves no row behind.
  EXPECT_EQ(query(database(), "SELECT count(*) FROM ad_events"),
            std::vector<std::string>{std::to_string(accepted)});
  EXPECT_EQ(status(client.get("/ads/banner")), 200) << "adverts are still served";
}

}  // namespace
}  // namespace rummy::ads
