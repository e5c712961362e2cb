/*
 * Owns the profile store, the identity provider and the rate limiters that API requests share, and
 * reports their state as health text and metric lines. Shutdown stops the provider before the
 * store and runs once, whether called directly or by the destructor.
 */
#include "api/ApiContext.h"

namespace rummy::api {

ApiContext::ApiContext(ApiSettings settings, std::unique_ptr<store::ProfileStore> store,
                       std::unique_ptr<IdentityProvider> identity, LocalIdentityProvider* local)
    : mSettings(std::move(settings)),
      mStore(std::move(store)),
      mIdentity(std::move(identity)),
      mLocal(local),
      mLimiter(mSettings.perAddress.perSecond, mSettings.perAddress.burst),
      mAddressWrites(mSettings.writesPerAddress.perSecond, mSettings.writesPerAddress.burst),
      mUserWrites(mSettings.writesPerUser.perSecond, mSettings.writesPerUser.burst) {}

ApiContext::~ApiContext() {
  shutdown();
}

void ApiContext::shutdown() {
  // A second caller, on another thread too, waits until the first has finished and then does
  // nothing.
  std::call_once(mShutdownOnce, [this] {
    mClosing = true;
    // The provider first: a check it cancels answers Unavailable and queues no write.
    mIdentity->shutdown();
    mStore->close();
  });
}

std::string ApiContext::healthProblem() const {
  auto problem = mStore->writeProblem();
  // An empty text means healthy and is passed on without the prefix, so callers can test it with
  // empty().
  return problem.empty() ? problem : "profile store cannot write: " + problem;
}

void ApiContext::appendMetrics(std::string& out) const {
  // The store's three lines below come from this one snapshot.
  auto counters = mStore->counters();
  auto line = [&](const char* name, std::uint64_t value) {
    out += name;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
  };
  line("rummy_api_read_requests_total", readRequests.load());
  line("rummy_api_write_requests_total", writeRequests.load());
  line("rummy_api_refused_writes_total", refusedWrites.load());
  line("rummy_api_bad_requests_total", badRequests.load());
  line("rummy_api_rate_limited_total", mLimiter.refusals());
  line("rummy_api_write_rate_limited_total{key=\"address\"}", mAddressWrites.refusals());
  line("rummy_api_write_rate_limited_total{key=\"user\"}", mUserWrites.refusals());
  line("rummy_store_writes_total", counters.writes);
  line("rummy_store_failed_writes_total", counters.failedWrites);
  line("rummy_store_commits_total", counters.commits);
}

}  // namespace rummy::api
