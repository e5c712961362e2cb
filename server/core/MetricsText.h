#pragma once
// Lines of the Prometheus text format, written alike by every part of the server that adds to /metrics.

#include <string>
#include <string_view>

namespace rummy::server {

inline void appendMetricHeader(std::string& out, std::string_view name, std::string_view type,
                               std::string_view help) {
  out.append("# HELP ").append(name).append(" ").append(help);
  out.append("\n# TYPE ").append(name).append(" ").append(type).append("\n");
}

// `labels` without their braces ("kind=\"banner\""), empty for none.
template <class Value>
void appendMetricSample(std::string& out, std::string_view name, std::string_view labels, Value value) {
  out.append(name);
  if (!labels.empty()) out.append("{").append(labels).append("}");
  out.append(" ").append(std::to_string(value)).append("\n");
}

}  // namespace rummy::server
