/*
 * Turns the advert counters into metrics text: each metric gets one header and then its samples,
 * with kind and event as labels. The counters are atomics read one after another without a lock,
 * so a report made during traffic can mix values from slightly different moments. Two totals are
 * kept elsewhere and passed in by the caller.
 */
#include "ads/AdCounters.h"

#include "core/MetricsText.h"

namespace rummy::ads {
namespace {

void header(std::string& out, const char* name, const char* help) {
  server::appendMetricHeader(out, name, "counter", help);
}

void sample(std::string& out, const char* name, const std::string& labels, std::uint64_t value) {
  server::appendMetricSample(out, name, labels, value);
}

std::string kindLabel(AdKind kind) {
  return "kind=\"" + std::string(nameOf(kind)) + "\"";
}

}  // namespace

// Appends to `out` and leaves what it already holds.
void AdCounters::append(std::string& out, std::uint64_t rateLimited, std::uint64_t failedEvents) const {
  header(out, "rummy_ads_requests_total", "Advert requests by kind.");
  for (AdKind kind : ALL_KINDS)
    sample(out, "rummy_ads_requests_total", kindLabel(kind), mRequests[index(kind)]);
  header(out, "rummy_ads_no_fill_total",
         "Advert requests answered with no advert (none of the kind, or adverts off).");
  for (AdKind kind : ALL_KINDS) sample(out, "rummy_ads_no_fill_total", kindLabel(kind), mNoFill[index(kind)]);
  header(out, "rummy_ads_events_total", "Advert events recorded durably, by kind and event.");
  for (AdKind kind : ALL_KINDS)
    for (AdEvent event : ALL_EVENTS)
      if (happensTo(event, kind))
        sample(out, "rummy_ads_events_total",
               kindLabel(kind) + ",event=\"" + std::string(nameOf(event)) + "\"",
               mEvents[index(kind)][index(event)]);
  header(out, "rummy_ads_bad_requests_total", "Advert requests refused as malformed or wrong.");
  sample(out, "rummy_ads_bad_requests_total", "", mBadRequests);
  header(out, "rummy_ads_rate_limited_total", "Advert requests refused by the per-address limit.");
  sample(out, "rummy_ads_rate_limited_total", "", rateLimited);
  header(out, "rummy_ads_failed_events_total", "Advert events that could not be stored.");
  sample(out, "rummy_ads_failed_events_total", "", failedEvents);
}

}  // namespace rummy::ads
