/*
 * An HttpClient on the engine's io_context, handed out as the plain HttpService interface.
 */
#include "platform/net/HttpService.h"

#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"

namespace rummy::platform {

std::unique_ptr<HttpService> makeHttpService(Engine& engine) {
  return std::make_unique<HttpClient>(engine.io());
}

}  // namespace rummy::platform
