/*
 * Sets up a throwaway PostgreSQL cluster in a temporary folder and runs a server on it for as long
 * as the object lives. The constructor checks that a server can run at all, makes the folder,
 * fills it with initdb and starts the server; the first step that fails leaves its reason in
 * mError and skips the rest. Starting and restarting both go through serve(), which returns once
 * the server answers or has been given up. As root, both programs run as the user nobody, because
 * PostgreSQL refuses to run as root.
 */
#include "support/PostgresProcess.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/LoopbackPort.h"

namespace rummy::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds INITDB_LIMIT{120};
constexpr std::chrono::seconds POSTGRES_START_LIMIT{30};
constexpr std::chrono::seconds POSTGRES_STOP_LIMIT{15};
constexpr int START_ATTEMPTS = 3;  // a free port may be taken by someone else before the server binds it

// The newest installed server's bin folder (Debian keeps them under /usr/lib/postgresql/VERSION/bin), or
// empty.
std::filesystem::path serverBinaries() {
  std::error_code ignored;
  std::vector<std::filesystem::path> found;
  // With an error code given, a missing folder yields no entries instead of throwing, and the
  // result is then empty.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored))
    if (std::filesystem::exists(entry.path() / "bin" / "postgres", ignored) &&
        std::filesystem::exists(entry.path() / "bin" / "initdb", ignored))
      found.push_back(entry.path() / "bin");
  if (found.empty()) return {};
  // Compares versions as numbers: as text, 9.6 would sort after 15, but atoi gives 9 and 15.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
  });
  return found.back();
}

// Null means either that this process is not root or that root has no such user; unavailable()
// tells the two apart before anything is started.
const passwd* unprivilegedUser() {
  return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

}  // namespace

std::string PostgresProcess::unavailable() {
  if (serverBinaries().empty())
    return "no PostgreSQL server binaries under /usr/lib/postgresql (scripts/install-deps installs them)";
  if (::geteuid() == 0 && unprivilegedUser() == nullptr)
    return "running as root and no user `nobody` to run PostgreSQL as";
  return {};
}

PostgresProcess::PostgresProcess() : mBinaries(serverBinaries()) {
  mError = unavailable();
  if (!mError.empty()) return;
  // mkdtemp replaces the X characters in the string itself, so pattern holds the real path
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "rummy-postgres-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    mError = "cannot make a temporary folder";
    return;
  }
  mFolder = pattern;
  // The folder is created for this process's user alone, and the server's user has to create the
  // data folder and its socket in it.
  if (const passwd* user = unprivilegedUser();
      user && ::chown(mFolder.c_str(), user->pw_uid, user->pw_gid) != 0) {
    mError = "cannot hand " + mFolder.string() + " to the user nobody";
    return;
  }
  if (initialise()) start();
}

PostgresProcess::~PostgresProcess() {
  // The server has to be gone before its files are removed, or it could still write into the
  // folder.
  stop();
  std::error_code ignored;
  if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ignored);
}

std::vector<std::string> PostgresProcess::asServerUser(std::vector<std::string> argv) const {
  const passwd* user = unprivilegedUser();
  if (user == nullptr) return argv;
  // setpriv replaces itself with the command it is given, so the pid returned by spawnProcess is
  // the server's own and signals sent to it reach the server.
  std::vector<std::string> wrapped{"/usr/bin/setpriv", "--reuid=" + std::to_string(user->pw_uid),
                                   "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

bool PostgresProcess::initialise() {
  const auto passwordFile = mFolder / "password";
  std::ofstream(passwordFile) << PASSWORD << '\n';
  if (const passwd* user = unprivilegedUser()) {
    if (::chown(passwordFile.c_str(), user->pw_uid, user->pw_gid) != 0) {
      mError = "cannot hand the password file to the user nobody";
      return false;
    }
  }
  // Password logins over TCP, as a deployment would have them; --no-sync: a test cluster need not survive
  // a power cut of its own set-up.
  std::string error;
  const pid_t pid =
      spawnProcess(asServerUser({(mBinaries / "initdb").string(), "-D", (mFolder / "data").string(), "-U",
                                 USER, "--pwfile=" + passwordFile.string(), "--auth-host=scram-sha-256",
                                 "--auth-local=trust", "-E", "UTF8", "--no-locale", "--no-sync"}),
                   mFolder / "initdb.log", {"LC_ALL=C"}, error);
  if (pid < 0) {
    mError = error;
    return false;
  }
  auto status = waitForExit(pid, Clock::now() + INITDB_LIMIT);
  // endProcess always yields a status, so the dereference below holds. An initdb killed for taking
  // too long is then reported as failed, normally with status 137.
  if (!status) status = endProcess(pid, SIGKILL, POSTGRES_STOP_LIMIT);
  // Removed whether or not initdb succeeded, as only initdb reads it.
  std::filesystem::remove(passwordFile);
  if (*status != 0) {
    mError = "initdb failed (status " + std::to_string(*status) + "): " + readFile(mFolder / "initdb.log");
    return false;
  }
  return true;
}

void PostgresProcess::stop() {
  // Fast shutdown: the server rolls back open transactions and ends its sessions.
  if (mPid > 0) endProcess(mPid, SIGINT, POSTGRES_STOP_LIMIT);
  // Marks the server as gone, so a second stop(), such as the destructor's, signals nothing.
  mPid = -1;
}

bool PostgresProcess::restart() {
  // Keeps the port and the data folder, so URLs handed out before the restart still lead to the
  // same databases. A port of 0 means start() ran out of attempts, and nothing is run.
  stop();
  return mPort != 0 && serve();
}

bool PostgresProcess::start() {
  for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
    mPort = freeLoopbackPort();
    if (serve()) return true;
    // serve() begins its message with "postgres" when the server ran but exited or never answered,
    // and another port may cure that. A process that could not be spawned has a different message
    // and ends the attempts at once. Rewording those messages changes what is retried.
    if (mPid < 0 && !mError.starts_with("postgres")) return false;
  }
  mPort = 0;
  return false;
}

// Runs the server on mPort and waits until it takes connections.
bool PostgresProcess::serve() {
  std::string error;
  mPid = spawnProcess(asServerUser({(mBinaries / "postgres").string(), "-D", (mFolder / "data").string(),
                                    "-p", std::to_string(mPort), "-k", mFolder.string(), "-c",
                                    "listen_addresses=127.0.0.1", "-c", "max_connections=200"}),
                      mFolder / "postgres.log", {"LC_ALL=C"}, error);
  if (mPid < 0) {
    mError = error;
    return false;
  }
  const std::string probe =
      "host=127.0.0.1 port=" + std::to_string(mPort) + " dbname=postgres user=" + USER + " connect_timeout=2";
  const auto deadline = Clock::now() + POSTGRES_START_LIMIT;
  while (Clock::now() < deadline) {
    // PQping reports whether the server accepts connections without logging in, so the probe
    // carries no password.
    if (PQping(probe.c_str()) == PQPING_OK) {
      mError.clear();
      return true;
    }
    // A deadline of now makes this a single look. A server that exits early, for instance because
    // its port was taken, is noticed within about one round instead of after the full limit.
    if (auto status = waitForExit(mPid, Clock::now())) {
      mPid = -1;
      mError = "postgres exited at start (status " + std::to_string(*status) + "): " + log();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  endProcess(mPid, SIGKILL, POSTGRES_STOP_LIMIT);
  mPid = -1;
  mError = "postgres did not take connections within " + std::to_string(POSTGRES_START_LIMIT.count()) +
           " s: " + log();
  return false;
}

std::string PostgresProcess::url(const std::string& database) const {
  return std::string("postgres://") + USER + ":" + PASSWORD + "@127.0.0.1:" + std::to_string(mPort) + "/" +
         database;
}

std::string PostgresProcess::createDatabase(const std::string& name) {
  // Every failure returns an empty string, but without a running server mError is left as it was.
  if (mPid <= 0) return {};
  // A connection needs a database that already exists, so the new one is created from the postgres
  // database that initdb makes.
  std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(url("postgres").c_str()), &PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    mError = std::string("cannot connect to create a database: ") + PQerrorMessage(connection.get());
    return {};
  }
  // An identifier cannot be a parameter: the name is quoted by libpq.
  std::unique_ptr<char, decltype(&PQfreemem)> quoted(
      PQescapeIdentifier(connection.get(), name.c_str(), name.size()), &PQfreemem);
  std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexec(connection.get(), ("CREATE DATABASE " + std::string(quoted.get())).c_str()), &PQclear);
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    mError = std::string("CREATE DATABASE failed: ") + PQresultErrorMessage(result.get());
    return {};
  }
  return url(name);
}

std::string PostgresProcess::log() const {
  return readFile(mFolder / "postgres.log");
}

}  // namespace rummy::testing
