/*
 * Turns the renderer setting into a yes or no for a GPU renderer: text becomes a choice, device
 * nodes are probed, and on Linux the automatic choice depends on that probe or a named driver.
 */
#include "platform/sdl/RendererChoice.h"

#include <system_error>

namespace rummy::platform {

std::optional<RendererChoice> parseRendererChoice(std::string_view text) {
  if (text == "auto") return RendererChoice::Automatic;
  if (text == "gpu") return RendererChoice::Gpu;
  if (text == "software") return RendererChoice::Software;
  return std::nullopt;
}

bool gpuDevicePresent(const std::filesystem::path& devices) {
  std::error_code error;
  if (std::filesystem::exists(devices / "nvidia0", error)) return true;
  // With an error code instead of exceptions, a missing "dri" directory simply ends the loop and
  // counts as no GPU.
  for (std::filesystem::directory_iterator it(devices / "dri", error), end; !error && it != end;
       it.increment(error))
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

bool wantsGpuRenderer(RendererChoice choice, bool gpuPresent, bool renderDriverNamed) {
  switch (choice) {
    case RendererChoice::Gpu:
      return true;
    case RendererChoice::Software:
      return false;
    case RendererChoice::Automatic:
      break;
  }
#ifdef __linux__
  return gpuPresent || renderDriverNamed;
#else
  (void)gpuPresent;
  (void)renderDriverNamed;
  return true;
#endif
}

}  // namespace rummy::platform
