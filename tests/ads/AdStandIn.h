#pragma once
// A small local stand-in of rummy-server's house advert endpoints (GET /ads/<kind>, POST /ads/event,
// the creatives' PNGs), to the contract both sides build to, on the test's own io_context.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform-services/LocalHttpServer.h"
#include "support/PngBytes.h"

namespace rummy::ads::testing {

class AdStandIn {
 public:
  static constexpr int FRAMES = 4;
  static constexpr double FRAME_SECONDS = 0.25;
  static constexpr double DURATION = 5;

  explicit AdStandIn(boost::asio::io_context& io) : server(io) {
    serve("banner", 320, 50);
    serve("interstitial", 1280, 720);
    serve("rewarded", 160, 90);
    server.route("/ads/event", {200, R"({"ok":true})", {{"Content-Type", "application/json"}}, false, false});
  }

  std::string origin() const { return server.url(""); }
  // The kind has nothing in stock: 204 with no body.
  void empty(const std::string& kind) { server.route("/ads/" + kind, {204, "", {}, false, false}); }
  void answer(const std::string& kind, int status, std::string body) {
    server.route("/ads/" + kind,
                 {status, std::move(body), {{"Content-Type", "application/json"}}, false, false});
  }
  // How many times the kind was asked for.
  int requests(const std::string& kind) const {
    int count = 0;
    for (const auto& request : server.requests())
      if (request.target.rfind("/ads/" + kind, 0) == 0) ++count;
    return count;
  }
  // The events posted so far, as "kind/event" in order.
  std::vector<std::string> events() const {
    std::vector<std::string> seen;
    for (const auto& request : server.requests()) {
      if (request.target != "/ads/event") continue;
      const std::string& body = request.body;
      auto field = [&body](const std::string& name) {
        auto at = body.find(name + "=");
        if (at == std::string::npos) return std::string();
        auto end = body.find('&', at);
        return body.substr(at + name.size() + 1,
                           end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
      };
      seen.push_back(field("kind") + "/" + field("event"));
    }
    return seen;
  }

  platform::testing::LocalHttpServer server;

 public:
  // Where tapping an advert of that kind leads: the rewarded one has no link.
  static std::string clickUrl(const std::string& kind) {
    return kind == "rewarded" ? "" : "https://rummy.example/" + kind;
  }

 private:
  void serve(const std::string& kind, int width, int height) {
    const int pictureWidth = kind == "rewarded" ? width * FRAMES : width;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pictureWidth) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = static_cast<std::uint8_t>(kind.size() * 30);
      rgba[i + 1] = static_cast<std::uint8_t>((i / 4) % pictureWidth * 255 / pictureWidth);
      rgba[i + 2] = 160;
      rgba[i + 3] = 255;
    }
    const std::string file = "/ads/creatives/" + kind + ".png";
    server.route(file, {200,
                        rummy::testing::encodePng(pictureWidth, height, rgba),
                        {{"Content-Type", "image/png"}},
                        false,
                        false});
    nlohmann::json body{{"id", kind + "-1"},       {"kind", kind},     {"image_url", server.url(file)},
                        {"width", width},          {"height", height}, {"click_url", clickUrl(kind)},
                        {"title", "Rummy " + kind}};
    if (kind == "rewarded") {
      body["frames"] = FRAMES;
      body["frame_seconds"] = FRAME_SECONDS;
      body["duration_seconds"] = DURATION;
    }
    answer(kind, 200, body.dump());
  }
};

}  // namespace rummy::ads::testing
