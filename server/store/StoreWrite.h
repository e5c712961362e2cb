#pragma once
// A write waiting in a store's queue: what to change and whom to tell once it is durable or refused.

#include <cstdint>
#include <string>
#include <variant>

#include "store/Profile.h"
#include "store/ProfileStore.h"

namespace rummy::store {

struct TouchLocalUser {
  std::string id;
  std::int64_t at;
};

struct SweepLocalUsers {
  std::int64_t before;
};

struct StoreWrite {
  std::variant<Profile, LocalUser, TouchLocalUser, SweepLocalUsers> record;
  ProfileStore::WriteDone done;
};

}  // namespace rummy::store
