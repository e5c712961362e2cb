#pragma once
// Every rummy-server setting is a flag and a RUMMY_* environment variable of the same name
// (--max-frame-bytes and RUMMY_MAX_FRAME_BYTES); the flag wins, then the environment, then the default.

#include <CLI/CLI.hpp>

#include <cctype>
#include <string>

namespace rummy::server {

inline std::string environmentName(const std::string& flag) {
  std::string out = "RUMMY_";
  for (char c : flag) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// `flag` is the long name without its dashes, e.g. "max-frame-bytes".
template <class T>
CLI::Option* addSetting(CLI::App& app, const std::string& flag, T& value, const std::string& description) {
  return app.add_option("--" + flag, value, description)
      ->envname(environmentName(flag))
      ->capture_default_str();
}

}  // namespace rummy::server
