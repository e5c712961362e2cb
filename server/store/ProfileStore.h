#pragma once
// Where rummy-server keeps profiles and local users: SQLite for one node, PostgreSQL shared by several.
// Callers never see which database answers.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/Profile.h"

namespace rummy::store {

// A read that could not be answered (database unreadable, disk error). Writes report failure through
// their completion instead.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A write the database refused by its own rules (a token hash already taken): the other writes of its
// commit go ahead. Any other failure of a write fails its whole commit.
class WriteRefused : public StoreError {
 public:
  using StoreError::StoreError;
};

struct StoreCounters {
  std::uint64_t writes = 0;        // writes committed
  std::uint64_t failedWrites = 0;  // writes refused or lost to a failed commit
  std::uint64_t commits = 0;       // transactions, each holding one or more writes
};

class ProfileStore {
 public:
  // Called exactly once, from the store's own writer thread, after the write is durable (true) or has
  // certainly not happened (false).
  using WriteDone = std::function<void(bool durable)>;

  virtual ~ProfileStore() = default;

  // Reads are synchronous and safe from any number of threads at once.
  virtual std::optional<Profile> findProfile(std::string_view id) = 0;
  // Up to `count` distinct profiles in random order, never the one under `excludedId`.
  virtual std::vector<Profile> randomProfiles(std::string_view excludedId, int count) = 0;
  virtual std::optional<LocalUser> findLocalUserByTokenHash(std::string_view tokenHash) = 0;

  // Writes are queued; concurrent writes share one commit.
  virtual void saveProfile(Profile profile, WriteDone done) = 0;
  virtual void addLocalUser(LocalUser user, WriteDone done) = 0;
  // Moves a local user's last use forward to `unixSeconds` (never back).
  virtual void touchLocalUser(std::string id, std::int64_t unixSeconds, WriteDone done) = 0;
  // Deletes the local users whose last use is before `unixSeconds`; their profiles stay.
  virtual void removeLocalUsersUnusedSince(std::int64_t unixSeconds, WriteDone done) = 0;

  // Why the store cannot write now (the last commit or health probe failed), empty when it can.
  virtual std::string writeProblem() const = 0;

  virtual StoreCounters counters() const = 0;

  // Finishes every queued write, then refuses new ones (their completion reports false).
  virtual void close() = 0;
};

}  // namespace rummy::store
