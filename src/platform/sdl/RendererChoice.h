#pragma once
// Which SDL renderer the window draws with. A 2D game gains nothing from OpenGL when the only OpenGL
// there is runs on the processor (Mesa's llvmpipe): loading it costs a few hundred milliseconds and tens
// of megabytes, and SDL's own software renderer draws the same frames for less. So the automatic choice
// takes the GPU renderer only when a GPU is there to drive it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace rummy::platform {

enum class RendererChoice { Automatic, Gpu, Software };

// "auto", "gpu" or "software"; nothing for any other text.
std::optional<RendererChoice> parseRendererChoice(std::string_view text);

// Whether a GPU device node is under `devices` (a DRM render node "dri/renderD*", or NVIDIA's "nvidia0").
bool gpuDevicePresent(const std::filesystem::path& devices = "/dev");

// True when the window should ask SDL for a GPU renderer. The automatic choice takes one when a GPU is
// present or SDL was told which render driver to use (SDL_RENDER_DRIVER); outside Linux, always.
bool wantsGpuRenderer(RendererChoice choice, bool gpuPresent, bool renderDriverNamed);

}  // namespace rummy::platform
