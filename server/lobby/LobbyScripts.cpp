/*
 * Holds the Redis scripts through which several server nodes share one directory of rooms. Redis
 * runs a script without interleaving others, so a seat count, its ticket and the indexes change
 * together. A room's hash is the record; the sorted sets for listing and joining are indexes
 * scored by creation number, brought in step by `refresh` or cleared by `remove` after a change. A
 * user seated on another node's room gets a ticket with the seat already counted, which ends by
 * claim, withdrawal or expiry. Heartbeats keep a node's key alive, and the sweep clears rooms
 * whose node has none.
 */
#include "LobbyScripts.h"

namespace rummy::lobby::scripts {
namespace {

// What every script shares: the key names and keeping a room's joinable entries in step with its hash.
const std::string PRELUDE = R"lua(
local function part(s) return #s .. ':' .. s end
local function roomKey(v, name) return 'room:' .. part(v) .. name end
local function lobbyKey(v) return 'lobby:' .. part(v) end
local function joinableKey(v, size) return 'joinable:' .. part(v) .. size end
local function pairKey(v, size, k, value) return joinableKey(v, size) .. ':' .. part(k) .. value end
local function nodeRooms(node) return 'noderooms:' .. node end
local function nodeKey(node) return 'node:' .. node end
local function ticketsKey(node) return 'tickets:' .. node end
local function ticketRoomsKey(node) return 'ticketrooms:' .. node end
local function ticketAddressesKey(node) return 'ticketaddresses:' .. node end
local function heldKey(address) return 'held:' .. part(address) end
local function nowMs()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end

local function load(key)
  local flat = redis.call('HGETALL', key)
  if #flat == 0 then return nil end
  local room = {props = {}}
  for i = 1, #flat, 2 do
    local field, value = flat[i], flat[i + 1]
    if string.sub(field, 1, 2) == 'p:' then
      room.props[#room.props + 1] = {string.sub(field, 3), value}
    else
      room[field] = value
    end
  end
  return room
end

-- Every joinable set the room belongs in (or would): its size and any size, alone and by lobby pair.
local function joinableSets(room)
  local sets = {}
  for _, size in ipairs({room.maxUsers, '0'}) do
    sets[#sets + 1] = joinableKey(room.v, size)
    for _, p in ipairs(room.props) do sets[#sets + 1] = pairKey(room.v, size, p[1], p[2]) end
  end
  return sets
end

-- The room list holds the visible rooms, the joinable sets those a join may also take.
local function refresh(room)
  if room.visible == '1' then redis.call('ZADD', lobbyKey(room.v), room.seq, room.name)
  else redis.call('ZREM', lobbyKey(room.v), room.name) end
  local joinable = room.open == '1' and room.visible == '1' and
                   tonumber(room.users) < tonumber(room.maxUsers)
  for _, set in ipairs(joinableSets(room)) do
    if joinable then redis.call('ZADD', set, room.seq, room.name)
    else redis.call('ZREM', set, room.name) end
  end
end

local function remove(key, room)
  for _, set in ipairs(joinableSets(room)) do redis.call('ZREM', set, room.name) end
  redis.call('ZREM', lobbyKey(room.v), room.name)
  redis.call('SREM', nodeRooms(room.node), key)
  redis.call('DEL', key)
end

-- The room list's cursors are creation numbers cut to 32 bits, 0 meaning "from the oldest": no room's
-- number cuts to 0.
local CURSOR_SPAN = 4294967296
local function nextSequence()
  local seq = redis.call('INCR', 'seq')
  if seq % CURSOR_SPAN == 0 then seq = redis.call('INCR', 'seq') end
  return seq
end

-- Files a new room under the next creation number, with the lobby property pairs of ARGV from `first` on.
local function file(key, room, first)
  room.seq = tostring(nextSequence())
  room.props = {}
  redis.call('HSET', key, 'v', room.v, 'name', room.name, 'node', room.node, 'seq', room.seq,
             'maxUsers', room.maxUsers, 'users', room.users, 'open', room.open, 'visible', room.visible)
  for i = first, #ARGV, 2 do
    redis.call('HSET', key, 'p:' .. ARGV[i], ARGV[i + 1])
    room.props[#room.props + 1] = {ARGV[i], ARGV[i + 1]}
  end
  redis.call('SADD', nodeRooms(room.node), key)
  refresh(room)
end

local function release(key)
  local room = load(key)
  if not room then return 'ENDED' end
  room.users = tostring(redis.call('HINCRBY', key, 'users', -1))
  if tonumber(room.users) <= 0 then
    remove(key, room)
    return 'ENDED'
  end
  refresh(room)
  return 'KEPT'
end

-- A ticket no longer counts for the client address it was handed to: claimed, withdrawn or run out.
local function unhold(home, ticket)
  local address = redis.call('HGET', ticketAddressesKey(home), ticket)
  if not address then return end
  redis.call('ZREM', heldKey(address), ticket)
  redis.call('HDEL', ticketAddressesKey(home), ticket)
end

-- A seat in `room` for a user who asked on `self` from `address`; on another home node the seat waits for
-- the ticket, and an address holds at most `maxHeld` such tickets at once, whichever nodes it asks on.
local function seat(key, room, self, ticket, ticketMs, address, maxHeld)
  local away = room.node ~= self
  if away and redis.call('EXISTS', nodeKey(room.node)) == 0 then return nil end
  local now = nowMs()
  local held = heldKey(address)
  if away then
    redis.call('ZREMRANGEBYSCORE', held, '-inf', now)
    if redis.call('ZCARD', held) >= tonumber(maxHeld) then return {'TOO_MANY_REDIRECTS'} end
  end
  room.users = tostring(redis.call('HINCRBY', key, 'users', 1))
  refresh(room)
  local url = ''
  if away then
    local expires = now + tonumber(ticketMs)
    redis.call('ZADD', ticketsKey(room.node), expires, ticket)
    redis.call('HSET', ticketRoomsKey(room.node), ticket, key)
    redis.call('HSET', ticketAddressesKey(room.node), ticket, address)
    redis.call('ZADD', held, expires, ticket)
    -- The set outlives none of its tickets, and goes with the last of them.
    if redis.call('PTTL', held) < tonumber(ticketMs) then redis.call('PEXPIRE', held, ticketMs) end
    url = redis.call('GET', nodeKey(room.node))
  end
  return {'JOINED', room.seq, room.node, url, room.name}
end
)lua";

// Joins the helpers and a body into one Lua chunk, which is how the body sees the helpers' locals.
// PRELUDE must stay above the scripts in this file, as their initialisers read it and run in order
// of definition. Its `part` puts a length before a text so that joined keys cannot collide:
// version "ab" with name "c" gives "room:2:abc", version "a" with name "bc" gives "room:1:abc".
std::string withPrelude(const char* body) {
  return PRELUDE + body;
}

}  // namespace

// Seats a user in a named room. Mode 'create' refuses an existing room, 'join' a missing one, and
// another mode takes the room or makes it. Visibility is not checked, so a hidden room can still
// be joined by name. `flags` carries open in its lowest bit and visible in the next: 3 sets both,
// 1 makes an open but hidden room. A new room lives on the asking node with its creator counted as
// the first user, so it needs no ticket; `maxRooms` limits the rooms of that node. The lobby pairs
// start at ARGV[12].
const std::string ADMIT = withPrelude(R"lua(
local mode, v, name, self, ticket, ticketMs, maxRooms, maxUsers, flags, address, maxHeld =
  ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6], ARGV[7], ARGV[8], tonumber(ARGV[9]), ARGV[10], ARGV[11]
local key = roomKey(v, name)
local room = load(key)
if room then
  if mode == 'create' then return {'ROOM_EXISTS'} end
  if room.open ~= '1' then return {'ROOM_CLOSED'} end
  if tonumber(room.users) >= tonumber(room.maxUsers) then return {'ROOM_FULL'} end
  return seat(key, room, self, ticket, ticketMs, address, maxHeld) or {'ROOM_NOT_FOUND'}
end
if mode == 'join' then return {'ROOM_NOT_FOUND'} end
if redis.call('SCARD', nodeRooms(self)) >= tonumber(maxRooms) then return {'TOO_MANY_ROOMS'} end
room = {v = v, name = name, node = self, maxUsers = maxUsers, users = '1', open = tostring(flags % 2),
        visible = tostring(math.floor(flags / 2) % 2)}
file(key, room, 12)
return {'CREATED', room.seq, self, '', name}
)lua");

// The oldest room in every set: each set is stepped to the highest candidate so far until all agree.
const std::string ADMIT_RANDOM = withPrelude(R"lua(
local v, size, self, ticket, ticketMs, address, maxHeld = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6],
  ARGV[7]
local sets = {}
for i = 8, #ARGV, 2 do sets[#sets + 1] = pairKey(v, size, ARGV[i], ARGV[i + 1]) end
if #sets == 0 then sets[1] = joinableKey(v, size) end
local candidate = '-inf'
while true do
  local agreed, name = true, nil
  for _, set in ipairs(sets) do
    local first = redis.call('ZRANGEBYSCORE', set, candidate, '+inf', 'WITHSCORES', 'LIMIT', 0, 1)
    if #first == 0 then return {'NO_MATCH'} end
    if candidate == '-inf' or tonumber(first[2]) > tonumber(candidate) then
      if candidate ~= '-inf' then agreed = false end
      candidate = first[2]
    end
    name = first[1]
  end
  if agreed then
    local key = roomKey(v, name)
    local room = load(key)
    local seated = room and seat(key, room, self, ticket, ticketMs, address, maxHeld)
    if seated then return seated end
    candidate = tostring(tonumber(candidate) + 1)  -- its home is gone: the sweeper will take it
  end
end
)lua");

// Gives one seat back and tells whether the room goes on. When a room of 4 drops from 4 users to
// 3, `refresh` puts it back among the joinable ones under its old creation number, so it keeps its
// place by age; from 1 to 0 it is removed. A missing room also answers 'ENDED'. Nothing here
// identifies the user, so the caller must call once per seat: a repeated call would free somebody
// else's.
const std::string RELEASE = withPrelude(R"lua(
return release(roomKey(ARGV[1], ARGV[2]))
)lua");

// Open and visible arrive as strings and count as set only when equal to '1'. The loaded table is
// changed along with the hash because `refresh` works from the table. A room of 4 seats with two
// lobby pairs is touched in six joinable sets: three for its size and three for any size. Returns
// 0 when the room has already ended.
const std::string SET_STATE = withPrelude(R"lua(
local key = roomKey(ARGV[1], ARGV[2])
local room = load(key)
if not room then return 0 end
room.open, room.visible = ARGV[3], ARGV[4]
redis.call('HSET', key, 'open', room.open, 'visible', room.visible)
refresh(room)
return 1
)lua");

// Trades a ticket for its room on the home node. The user count stays as it is, since the seat was
// counted when the ticket was issued. A ticket past its time is refused but left in place:
// EXPIRE_TICKETS still has to find it to give the seat back. A valid one is deleted before the
// room is looked up, so it works once, even when the room turns out to be gone.
const std::string CLAIM = withPrelude(R"lua(
local self, ticket = ARGV[1], ARGV[2]
local expires = redis.call('ZSCORE', ticketsKey(self), ticket)
if not expires or tonumber(expires) < nowMs() then return 'NO_TICKET' end
local key = redis.call('HGET', ticketRoomsKey(self), ticket)
redis.call('ZREM', ticketsKey(self), ticket)
redis.call('HDEL', ticketRoomsKey(self), ticket)
unhold(self, ticket)
local room = key and load(key)
if not room then return 'NO_TICKET' end
return {room.v, room.name}
)lua");

// A seat that does not end the room goes back at once; the last one is left to its home node's expiry, which
// also ends the room there.
const std::string WITHDRAW = withPrelude(R"lua(
local home, ticket = ARGV[1], ARGV[2]
if not redis.call('ZSCORE', ticketsKey(home), ticket) then return 'NO_TICKET' end
local key = redis.call('HGET', ticketRoomsKey(home), ticket)
local room = key and load(key)
unhold(home, ticket)
if room and tonumber(room.users) > 1 then
  redis.call('ZREM', ticketsKey(home), ticket)
  redis.call('HDEL', ticketRoomsKey(home), ticket)
  release(key)
  return 'RELEASED'
end
redis.call('ZADD', ticketsKey(home), 'XX', 0, ticket)
return 'EXPIRED'
)lua");

// Gives back the seats of this node's tickets whose time is up, including those WITHDRAW marked
// with time 0. Claimed tickets have left the set, so their seats are not released here. The room
// is loaded before `release`, because its version and name are needed for the answer after the
// hash is deleted. The result is a flat list of version and name: two ended rooms give four
// entries.
const std::string EXPIRE_TICKETS = withPrelude(R"lua(
local self = ARGV[1]
local ended = {}
for _, ticket in ipairs(redis.call('ZRANGEBYSCORE', ticketsKey(self), '-inf', nowMs())) do
  local key = redis.call('HGET', ticketRoomsKey(self), ticket)
  redis.call('ZREM', ticketsKey(self), ticket)
  redis.call('HDEL', ticketRoomsKey(self), ticket)
  unhold(self, ticket)
  local room = key and load(key)
  if room and release(key) == 'ENDED' then
    ended[#ended + 1] = room.v
    ended[#ended + 1] = room.name
  end
end
return ended
)lua");

// Stores the node's URL, which `seat` hands to redirected users, under a key that runs out after
// ARGV[3] milliseconds. It has to be repeated within that time, or the node counts as gone. The
// 'nodes' set has no expiry, and so still names a node whose key has run out, for SWEEP to find.
const std::string HEARTBEAT = withPrelude(R"lua(
redis.call('SET', nodeKey(ARGV[1]), ARGV[2], 'PX', ARGV[3])
redis.call('SADD', 'nodes', ARGV[1])
return 1
)lua");

// Files a room that a node still has but the directory lacks. An existing entry wins, whichever
// node it names, and the answer is 0. Unlike ADMIT, it takes the user count as given and applies
// no room limit. The room gets a fresh creation number, so it comes back as the newest in the
// lists. Users of other nodes can be seated in it only while this node's heartbeat key exists.
const std::string RESTORE = withPrelude(R"lua(
local v, name, self = ARGV[1], ARGV[2], ARGV[3]
local key = roomKey(v, name)
if redis.call('EXISTS', key) == 1 then return 0 end
file(key, {v = v, name = name, node = self, maxUsers = ARGV[4], users = ARGV[7], open = ARGV[5],
           visible = ARGV[6]}, 8)
return 1
)lua");

// Drops only the heartbeat key, which makes the node count as gone at once instead of when the key
// runs out. From then on `seat` turns away users from other nodes, while the node's rooms stay in
// the directory until a SWEEP removes them. Returns 0 when the key had already run out.
const std::string LEAVE = withPrelude(R"lua(
return redis.call('DEL', nodeKey(ARGV[1]))
)lua");

// Clears up after nodes without a heartbeat key; it takes no arguments, so any node can run it.
// The rooms go first, as `remove` needs each hash to find the index entries and the node's room
// set is the way to the hashes. Tickets counted per client address are not touched: they carry
// their own expiry times. A second run right after finds the nodes gone from the set and returns 0
// for them.
const std::string SWEEP = withPrelude(R"lua(
local swept = 0
for _, node in ipairs(redis.call('SMEMBERS', 'nodes')) do
  if redis.call('EXISTS', nodeKey(node)) == 0 then
    for _, key in ipairs(redis.call('SMEMBERS', nodeRooms(node))) do
      local room = load(key)
      if room then remove(key, room) end
    end
    redis.call('DEL', nodeRooms(node), ticketsKey(node), ticketRoomsKey(node), ticketAddressesKey(node))
    redis.call('SREM', 'nodes', node)
    swept = swept + 1
  end
end
return swept
)lua");

// The cursor is read back as the newest creation number with its 32 bits (0, or one past the newest: from
// the oldest), and the page taken in one step, so that rooms made or ended meanwhile never shift it.
const std::string LIST = withPrelude(R"lua(
local v, cursor, most = ARGV[1], tonumber(ARGV[2]), tonumber(ARGV[3])
local newest = tonumber(redis.call('GET', 'seq') or '0')
local after = 0
if cursor ~= 0 then
  local back = (newest % CURSOR_SPAN - cursor) % CURSOR_SPAN
  if back <= newest then after = newest - back end
end
local batch = redis.call('ZRANGEBYSCORE', lobbyKey(v), '(' .. after, '+inf', 'WITHSCORES', 'LIMIT', 0, most + 1)
local out = {#batch > 2 * most and 1 or 0}
for i = 1, math.min(#batch, 2 * most), 2 do
  local room = load(roomKey(v, batch[i]))
  if room then
    local flat = {}
    for _, p in ipairs(room.props) do flat[#flat + 1] = p[1]; flat[#flat + 1] = p[2] end
    out[#out + 1] = {room.name, tonumber(room.users), tonumber(room.maxUsers), tonumber(room.open), flat,
                     batch[i + 1]}
  end
end
return out
)lua");

}  // namespace rummy::lobby::scripts
