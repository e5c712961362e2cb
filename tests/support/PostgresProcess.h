#pragma once
// A real PostgreSQL server for tests and load drivers, from the Debian packages: a new cluster (initdb) in
// a folder of its own, served on a free loopback port, stopped and removed when dropped. PostgreSQL refuses
// to run as root, so under root the cluster is made and run as the unprivileged user `nobody`. Every wait
// is bounded in time.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace rummy::testing {

class PostgresProcess {
 public:
  static constexpr const char* USER = "rummy";
  static constexpr const char* PASSWORD = "test-only-password";

  // Why no server can be started here (its binaries are not installed), or empty.
  static std::string unavailable();

  PostgresProcess();
  ~PostgresProcess();
  PostgresProcess(const PostgresProcess&) = delete;
  PostgresProcess& operator=(const PostgresProcess&) = delete;

  // Empty once the server takes connections.
  const std::string& error() const { return mError; }
  unsigned short port() const { return mPort; }
  // A new empty database; its URL, with the user and password. Empty (and error() set) on failure.
  std::string createDatabase(const std::string& name);
  // "postgres://rummy:PASSWORD@127.0.0.1:PORT/" + `database`.
  std::string url(const std::string& database) const;
  // What the server wrote so far.
  std::string log() const;

  // Stops the server (fast shutdown: sessions are ended) and starts it again on the same port and data, as
  // a database restart or outage would; restart() returns false (error() set) when it does not come back.
  void stop();
  bool restart();

 private:
  bool initialise();
  bool start();
  bool serve();
  std::vector<std::string> asServerUser(std::vector<std::string> argv) const;

  std::filesystem::path mFolder;
  std::filesystem::path mBinaries;
  pid_t mPid = -1;
  unsigned short mPort = 0;
  std::string mError;
};

}  // namespace rummy::testing
