#pragma once
// A blocking HTTP/1.1 client on one kept-alive loopback connection, for tests that talk to a real
// rummy-server. Every call is bounded by socket time-outs; a broken connection is reopened on the next call.
// Answers come as the server's own plain HttpResponse; Beast stays in LoopbackClient.cpp, compiled once.

#include <memory>
#include <optional>
#include <string>

#include "core/HttpMessage.h"

namespace rummy::api::testing {

class LoopbackClient {
 public:
  using Response = server::HttpResponse;

  explicit LoopbackClient(unsigned short port);
  ~LoopbackClient();

  // Nothing when the connection failed or timed out (a killed server, say). `extraHeader` is one
  // "Name: value" line.
  std::optional<Response> send(server::HttpMethod method, const std::string& target,
                               const std::string& body = {}, const std::string& extraHeader = {});
  std::optional<Response> get(const std::string& target) { return send(server::HttpMethod::Get, target); }
  std::optional<Response> post(const std::string& target, const std::string& form) {
    return send(server::HttpMethod::Post, target, form);
  }

  // Writes raw bytes on a fresh connection and returns whatever comes back until the server closes.
  std::string raw(const std::string& bytes);

 private:
  struct Connection;  // the io_context, the kept-alive stream and its read buffer
  unsigned short mPort;
  std::unique_ptr<Connection> mConnection;
};

}  // namespace rummy::api::testing
