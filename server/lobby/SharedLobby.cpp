/*
 * Seats clients in rooms spread over several server nodes, leaving each decision to Lua scripts in
 * Redis. A request's arguments become a flat ARGV list, run sends it with the script, and a
 * callback turns the reply into a typed result; the room list itself is not kept in this process.
 * An admission makes its ticket first, and admissionOf then compares the home node in the reply
 * with this node to tell a local seat from a redirect. Upkeep begins with start, which loads the
 * scripts and enters tick; tick arms its own timer again until stop sets mStopped.
 */
#include "SharedLobby.h"

#include "LobbyScripts.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace rummy::lobby {
namespace {

using redis::RedisReply;

// Writes two lowercase digits per byte, high half first and zeros kept: byte 63 gives 63 >> 4 = 3
// and 63 & 15 = 15, so "3f", and byte 10 gives "0a".
std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(DIGITS[bytes[i] >> 4]);
    out.push_back(DIGITS[bytes[i] & 15]);
  }
  return out;
}

// The digest Redis files a script under.
const std::string& digestOf(const std::string& script) {
  // The cache is keyed by the string's address, not its text, so only strings that live as long as
  // the program, such as the script constants, may be passed. The lock lets several threads ask at
  // once. The returned reference outlives the lock because map entries never move and a digest is
  // not changed once filled.
  static std::mutex mutex;
  static std::map<const std::string*, std::string> digests;
  std::lock_guard lock(mutex);
  auto& digest = digests[&script];
  if (digest.empty()) {
    unsigned char sha[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(script.data()), script.size(), sha);
    digest = hex(sha, sizeof sha);
  }
  return digest;
}

std::string millis(std::chrono::milliseconds value) {
  return std::to_string(value.count());
}

// A status missing from the table becomes SERVICE_UNAVAILABLE, so a new refusal in a script needs
// an entry here before clients see its own code.
ErrorCode errorNamed(const std::string& name) {
  static const std::map<std::string, ErrorCode> NAMES{{"ROOM_EXISTS", ErrorCode::ROOM_EXISTS},
                                                      {"ROOM_NOT_FOUND", ErrorCode::ROOM_NOT_FOUND},
                                                      {"ROOM_CLOSED", ErrorCode::ROOM_CLOSED},
                                                      {"ROOM_FULL", ErrorCode::ROOM_FULL},
                                                      {"NO_MATCH", ErrorCode::NO_MATCH},
                                                      {"TOO_MANY_ROOMS", ErrorCode::TOO_MANY_ROOMS},
                                                      {"TOO_MANY_REDIRECTS", ErrorCode::TOO_MANY_REDIRECTS}};
  auto found = NAMES.find(name);
  return found == NAMES.end() ? ErrorCode::SERVICE_UNAVAILABLE : found->second;
}

// Flattens the pairs, so a=1, b=2 becomes a, 1, b, 2. Callers append them last because their
// number varies and the scripts expect them after the fixed arguments.
void appendPairs(std::vector<std::string>& arguments, const PropertyList& pairs) {
  for (const auto& [key, value] : pairs) {
    arguments.push_back(key);
    arguments.push_back(value);
  }
}

}  // namespace

// Sixteen random bytes give 32 hex digits. It throws when OpenSSL has no randomness, and admit and
// admitRandom call it before sending, so in that case nothing reaches Redis and their callback
// does not run.
std::string randomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a token");
  return hex(bytes, sizeof bytes);
}

// The constructor is private, so the object always starts out owned by a shared_ptr, which
// shared_from_this in the callbacks depends on.
std::shared_ptr<SharedLobby> SharedLobby::create(boost::asio::io_context& context,
                                                 std::shared_ptr<redis::RedisClient> redis,
                                                 LobbySettings settings) {
  return std::shared_ptr<SharedLobby>(new SharedLobby(context, std::move(redis), std::move(settings)));
}

SharedLobby::SharedLobby(boost::asio::io_context& context, std::shared_ptr<redis::RedisClient> redis,
                         LobbySettings settings)
    : mRedis(std::move(redis)), mSettings(std::move(settings)), mTimer(context) {}

void SharedLobby::run(const std::string& script, std::vector<std::string> arguments,
                      redis::RedisClient::Callback done) {
  // The "0" tells Redis that no KEYS follow, so every value reaches the script as ARGV. The
  // arguments are copied here because the callback keeps the originals for a second attempt.
  std::vector<std::string> command{"EVALSHA", digestOf(script), "0"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // The callback holds the client, not the lobby; callers whose own callback needs the lobby
  // capture it themselves. The script is held by reference and must still exist when the reply
  // comes.
  mRedis->command(std::move(command), [redis = mRedis, &script, arguments = std::move(arguments),
                                       done = std::move(done)](std::optional<RedisReply> reply) mutable {
    // NOSCRIPT means the script did not run at all, so sending it again cannot apply it twice.
    // EVAL carries the full text and also leaves the script cached, so later calls by digest
    // succeed.
    if (reply && reply->isError() && reply->text.rfind("NOSCRIPT", 0) == 0) {
      std::vector<std::string> again{"EVAL", script, "0"};
      again.insert(again.end(), arguments.begin(), arguments.end());
      redis->command(std::move(again), std::move(done));
      return;
    }
    // An error is logged and still handed on, so callers have to tell an error reply from a
    // missing one or treat both alike.
    if (reply && reply->isError()) std::fprintf(stderr, "error: lobby script: %s\n", reply->text.c_str());
    if (done) done(std::move(reply));
  });
}

// ---- upkeep ----------------------------------------------------------------------------------------------

void SharedLobby::start(EndedCallback onEnded) {
  // Set before the first tick, whose expiry reply reads it.
  mOnEnded = std::move(onEnded);
  loadScripts();
  tick();
}

void SharedLobby::loadScripts() {
  // A script added to LobbyScripts belongs in this list too; otherwise its first use takes the
  // NOSCRIPT detour in run and may land behind later commands.
  for (const std::string* script :
       {&scripts::ADMIT, &scripts::ADMIT_RANDOM, &scripts::RELEASE, &scripts::SET_STATE, &scripts::CLAIM,
        &scripts::WITHDRAW, &scripts::EXPIRE_TICKETS, &scripts::HEARTBEAT, &scripts::RESTORE, &scripts::LEAVE,
        &scripts::SWEEP, &scripts::LIST})
    mRedis->command({"SCRIPT", "LOAD", *script}, nullptr);
}

void SharedLobby::stop(std::function<void()> stopped) {
  // Only the first call goes on; a repeated one returns without calling its own callback. The flag
  // is set before LEAVE is sent, so a later tick does not file the heartbeat entry again.
  if (mStopped.exchange(true)) return;
  mTimer.cancel();
  // The reply is not examined, so a failed LEAVE does not hold up the shutdown; the node's entry
  // then simply runs out.
  run(scripts::LEAVE, {mSettings.nodeId}, [stopped = std::move(stopped)](std::optional<RedisReply>) {
    if (stopped) stopped();
  });
}

void SharedLobby::heartbeat() {
  run(scripts::HEARTBEAT, {mSettings.nodeId, mSettings.publicUrl, millis(mSettings.nodeTtl)}, nullptr);
}

// Three times per node lifetime: the heartbeat, a sweep of dead nodes and this node's expired tickets.
void SharedLobby::tick() {
  if (mStopped) return;
  // Without a connection the commands are skipped, but the timer below is still armed, so upkeep
  // resumes by itself after a reconnect.
  if (mRedis->connected()) {
    // Goes before the sweep, so that a node whose entry ran out during an outage renews it before
    // its own sweep looks for dead nodes.
    heartbeat();
    run(scripts::SWEEP, {}, [](std::optional<RedisReply> reply) {
      if (reply && reply->integer > 0)
        std::fprintf(stderr, "info: lobby: swept the rooms of %lld dead nodes\n",
                     static_cast<long long>(reply->integer));
    });
    run(scripts::EXPIRE_TICKETS, {mSettings.nodeId},
        [self = shared_from_this()](std::optional<RedisReply> reply) {
          if (!reply || reply->type != RedisReply::Type::Array || reply->elements.empty() || !self->mOnEnded)
            return;
          std::vector<ClaimedSeat> ended;
          // The reply is a flat list of version and name: {"1", "a", "1", "b"} is read at i = 0
          // and i = 2 and gives two rooms. The i + 1 bound leaves out a last element without a
          // partner.
          for (std::size_t i = 0; i + 1 < reply->elements.size(); i += 2)
            ended.push_back({reply->elements[i].text, reply->elements[i + 1].text});
          self->mOnEnded(std::move(ended));
        });
  }
  // With the default of 5000 ms the whole-number division gives 1666 ms, so after one missed
  // heartbeat another is due at about 3332 ms, before the entry runs out.
  mTimer.expires_after(mSettings.nodeTtl / 3);
  // The weak pointer keeps a waiting timer from holding the lobby alive. Cancelling the timer
  // delivers an error code, which ends the chain.
  mTimer.async_wait([weak = weak_from_this()](boost::system::error_code ec) {
    if (auto self = weak.lock(); self && !ec) self->tick();
  });
}

// ---- admission -------------------------------------------------------------------------------------------

SharedAdmission SharedLobby::admissionOf(const std::optional<RedisReply>& reply, const std::string& ticket) {
  SharedAdmission admission;
  // No reply, an error reply or an empty one leaves the default outcome, Unavailable, which
  // callers can tell from a refusal by the lobby's rules.
  if (!reply || reply->type != RedisReply::Type::Array || reply->elements.empty()) return admission;
  const std::string& status = reply->elements[0].text;
  if (status != "JOINED" && status != "CREATED") {
    admission.outcome = SharedAdmission::Outcome::Refused;
    admission.error = errorNamed(status);
    return admission;
  }
  admission.created = status == "CREATED";
  // The fields are status, sequence, home node, url and room name; a shorter reply stays
  // Unavailable instead of being read out of bounds.
  if (reply->elements.size() < 5) return admission;
  admission.roomName = reply->elements[4].text;
  // On node "a", a reply naming home node "b" becomes a redirect carrying b's url and the ticket
  // to claim there. If it names "a", the client is seated here and the ticket is not passed on.
  if (reply->elements[2].text != mSettings.nodeId) {
    admission.outcome = SharedAdmission::Outcome::Redirected;
    admission.homeNode = reply->elements[2].text;
    admission.url = reply->elements[3].text;
    admission.ticket = ticket;
    ++mRedirects;
  } else {
    admission.outcome = SharedAdmission::Outcome::Seated;
  }
  return admission;
}

void SharedLobby::admit(Mode mode, const RoomRequest& request, AdmitCallback done) {
  // Indexed by the value of Mode, so the order must match that enum: Join is 1 and picks "join".
  static constexpr const char* MODES[] = {"create", "join", "joinOrCreate"};
  std::string ticket = randomToken();
  // The script reads these by position, so their order must match the ARGV list of ADMIT; note
  // that the room limit comes before maxUsers.
  std::vector<std::string> arguments{MODES[static_cast<int>(mode)],
                                     request.appVersion,
                                     request.name,
                                     mSettings.nodeId,
                                     ticket,
                                     millis(mSettings.ticketLifetime),
                                     std::to_string(request.maxRooms),
                                     std::to_string(request.maxUsers),
                                     std::to_string(request.flags),
                                     request.address,
                                     std::to_string(mSettings.maxTicketsPerAddress)};
  appendPairs(arguments, request.lobbyProperties);
  // The reply does not contain the ticket, so the callback keeps a copy for a possible redirect.
  // Holding self keeps the lobby alive until the answer arrives.
  run(scripts::ADMIT, std::move(arguments),
      [self = shared_from_this(), ticket, done = std::move(done)](std::optional<RedisReply> reply) {
        done(self->admissionOf(reply, ticket));
      });
}

void SharedLobby::admitRandom(const std::string& appVersion, const std::string& address, unsigned maxUsers,
                              const PropertyList& filter, AdmitCallback done) {
  std::string ticket = randomToken();
  // The order differs from ADMIT: here maxUsers comes second and the address follows the ticket's
  // lifetime.
  std::vector<std::string> arguments{appVersion,
                                     std::to_string(maxUsers),
                                     mSettings.nodeId,
                                     ticket,
                                     millis(mSettings.ticketLifetime),
                                     address,
                                     std::to_string(mSettings.maxTicketsPerAddress)};
  appendPairs(arguments, filter);
  run(scripts::ADMIT_RANDOM, std::move(arguments),
      [self = shared_from_this(), ticket, done = std::move(done)](std::optional<RedisReply> reply) {
        done(self->admissionOf(reply, ticket));
      });
}

void SharedLobby::claim(const std::string& ticket,
                        std::function<void(std::optional<ClaimedSeat>, bool unavailable)> done) {
  run(scripts::CLAIM, {mSettings.nodeId, ticket}, [done = std::move(done)](std::optional<RedisReply> reply) {
    // A script error counts as unavailable too, so the caller does not mistake a failure for an
    // unknown ticket.
    if (!reply || reply->isError()) return done(std::nullopt, true);
    // "NO_TICKET" arrives as plain text, not an array, and so ends here as a definite no.
    if (reply->type != RedisReply::Type::Array || reply->elements.size() != 2)
      return done(std::nullopt, false);
    done(ClaimedSeat{reply->elements[0].text, reply->elements[1].text}, false);
  });
}

void SharedLobby::withdraw(const std::string& homeNode, const std::string& ticket) {
  // The ticket is filed under the room's node, hence homeNode and not this node's id. The reply is
  // ignored: if the command is lost, the seat goes back once the ticket expires.
  run(scripts::WITHDRAW, {homeNode, ticket}, nullptr);
}

void SharedLobby::release(const std::string& appVersion, const std::string& name,
                          std::function<void(std::optional<bool>)> done) {
  run(scripts::RELEASE, {appVersion, name}, [done = std::move(done)](std::optional<RedisReply> reply) {
    // The seat is given back even when the caller passed no callback; only the report is left out.
    if (!done) return;
    if (!reply || reply->isError()) return done(std::nullopt);
    done(reply->text == "ENDED");
  });
}

void SharedLobby::setState(const std::string& appVersion, const std::string& name, bool open, bool visible) {
  run(scripts::SET_STATE, {appVersion, name, open ? "1" : "0", visible ? "1" : "0"}, nullptr);
}

void SharedLobby::restore(const std::string& appVersion, const SharedRoomListing& room, bool visible) {
  // The room's sequence is not sent, and the script's 1 or 0 is dropped, so the caller does not
  // learn whether the room was filed.
  std::vector<std::string> arguments{appVersion,
                                     room.name,
                                     mSettings.nodeId,
                                     std::to_string(room.maxUsers),
                                     room.open ? "1" : "0",
                                     visible ? "1" : "0",
                                     std::to_string(room.users)};
  appendPairs(arguments, room.lobbyProperties);
  run(scripts::RESTORE, std::move(arguments), nullptr);
}

void SharedLobby::list(const std::string& appVersion, std::uint32_t cursor, std::size_t most,
                       std::function<void(std::optional<SharedRoomPage>)> done) {
  run(scripts::LIST, {appVersion, std::to_string(cursor), std::to_string(most)},
      [done = std::move(done)](std::optional<RedisReply> reply) {
        if (!reply || reply->type != RedisReply::Type::Array || reply->elements.empty())
          return done(std::nullopt);
        SharedRoomPage page;
        page.more = reply->elements[0].integer == 1;
        // Element 0 is the "more" flag, so rooms start at 1. An entry without exactly six fields
        // is skipped and the rest of the page is kept.
        for (std::size_t i = 1; i < reply->elements.size(); ++i) {
          const auto& entry = reply->elements[i];
          if (entry.elements.size() != 6) continue;
          // The creation number comes as text and is read as a double, which is exact for whole
          // numbers up to 2^53: "42" becomes 42.
          SharedRoomListing room{
              entry.elements[0].text,
              static_cast<unsigned>(entry.elements[1].integer),
              static_cast<unsigned>(entry.elements[2].integer),
              entry.elements[3].integer == 1,
              {},
              static_cast<std::uint64_t>(std::strtod(entry.elements[5].text.c_str(), nullptr))};
          const auto& pairs = entry.elements[4].elements;
          for (std::size_t p = 0; p + 1 < pairs.size(); p += 2)
            room.lobbyProperties.emplace_back(pairs[p].text, pairs[p + 1].text);
          page.rooms.push_back(std::move(room));
        }
        done(std::move(page));
      });
}

}  // namespace rummy::lobby
