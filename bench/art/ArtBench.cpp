// Painting the pictures: the median time to paint the set the title screen needs for its first frame
// at a first start (nothing kept in the cache folder yet), and the whole catalogue, on one thread.
// `--each` adds every picture's own median; `--checksums` prints each picture's hash instead, to confirm
// that a change to the painting leaves every picture as it was.
//
//   art_bench [--runs N] [--each] [--checksums]

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art/ArtCatalogue.h"

namespace {

// What a first start paints for the title's first frame: its backdrop, panels, buttons and the card fan.
const std::vector<std::string> TITLE_PICTURES = {
    "title_backdrop",    "seat_panel",     "picture_frame", "coin",           "avatar_F06",
    "button_blue",       "button_green",   "button_orange", "card_blank",     "card_joker",
    "card_joker_corner", "card_joker_top", "court_11_red",  "court_12_black", "court_13_red",
    "pips_S1",           "suit_large_C",   "suit_large_D",  "suit_large_H",   "suit_large_S",
    "suit_small_C",      "suit_small_D",   "suit_small_H",  "suit_small_S"};

double paintAllMs(const std::vector<std::string>& names) {
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names)
    if (!rummy::art::paintPicture(name)) std::fprintf(stderr, "no picture named %s\n", name.c_str());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const std::string& label, const std::vector<std::string>& names, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(paintAllMs(names));
  std::sort(times.begin(), times.end());
  std::printf("%-28s %3zu pictures: median %7.1f ms  min %7.1f ms  max %7.1f ms  (%d runs)\n", label.c_str(),
              names.size(), times[times.size() / 2], times.front(), times.back(), runs);
}

std::uint64_t fingerprint(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t byte : bytes) h = (h ^ byte) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Time to paint the title's pictures and the whole catalogue"};
  int runs = 9;
  bool checksums = false;
  bool each = false;
  app.add_option("--runs", runs, "times each set is painted")->check(CLI::PositiveNumber);
  app.add_flag("--each", each, "also time every catalogued picture on its own");
  app.add_flag("--checksums", checksums, "print every catalogued picture's hash and stop");
  CLI11_PARSE(app, argc, argv);

  if (checksums) {
    for (const std::string& name : rummy::art::allPictureNames()) {
      const auto picture = rummy::art::paintPicture(name);
      std::printf("%016llx %s\n", static_cast<unsigned long long>(fingerprint(picture->pixels())),
                  name.c_str());
    }
    return 0;
  }
  report("title's first-start set", TITLE_PICTURES, runs);
  report("whole catalogue", rummy::art::allPictureNames(), runs);
  if (each)
    for (const std::string& name : rummy::art::allPictureNames()) report("  " + name, {name}, runs);
  return 0;
}
