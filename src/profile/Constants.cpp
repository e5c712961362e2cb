/*
 * Keeps one reachability object, built on first use, so isNetworkReachable sees whatever callers
 * changed on it.
 */
#include "profile/Constants.h"

#include "platform/system/NetworkReachability.h"

namespace rummy {

platform::NetworkReachability& Constants::networkReachability() {
  static platform::NetworkReachability reachability;
  return reachability;
}

bool Constants::isNetworkReachable() {
  return networkReachability().isReachable();
}

}  // namespace rummy
