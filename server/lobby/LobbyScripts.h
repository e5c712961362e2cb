#pragma once
// The shared lobby's admission rules as Lua scripts that Redis runs atomically, one per rule. Keys hold the
// application version and names with their length in front, so that no name can reach into another's key.

#include <string>

namespace rummy::lobby::scripts {

// ARGV: mode ("create", "join", "joinOrCreate"), version, name, this node, ticket, ticket ms, the node's
// room limit, maxUsers, flags, the client's address key, the unclaimed tickets an address may hold, then
// lobby property pairs. Replies {status, seq, home node, home url, room name}.
extern const std::string ADMIT;
// ARGV: version, maxUsers (0: any), this node, ticket, ticket ms, the client's address key, the unclaimed
// tickets an address may hold, then filter pairs. Replies as ADMIT.
extern const std::string ADMIT_RANDOM;
// ARGV: version, name. Replies "ENDED" when the last seat went (the room's keys are gone) or "KEPT".
extern const std::string RELEASE;
// ARGV: version, name, open (0/1), visible (0/1).
extern const std::string SET_STATE;
// ARGV: this node, ticket. Replies {version, name}, or "NO_TICKET".
extern const std::string CLAIM;
// ARGV: the ticket's home node, ticket. The ticket can no longer be claimed and its seat goes back.
extern const std::string WITHDRAW;
// ARGV: this node. Gives back the seats of tickets that ran out; replies {version, name, ...} of the rooms
// that ended so.
extern const std::string EXPIRE_TICKETS;
// ARGV: node, public url, ms to live.
extern const std::string HEARTBEAT;
// ARGV: version, name, this node, maxUsers, open, visible, users, then lobby property pairs. Files a room of
// this node again when its key is gone (Redis restarted empty); replies 1 when filed, 0 when the name is
// taken meanwhile.
extern const std::string RESTORE;
// ARGV: node. The node stops: its heartbeat entry goes, so that the next sweep takes its rooms.
extern const std::string LEAVE;
// Deletes the rooms of nodes whose heartbeat ran out; replies how many nodes were swept.
extern const std::string SWEEP;
// ARGV: version, cursor, max rooms. Replies {more, {name, users, maxUsers, open, {k, v, ...}, seq}, ...}:
// the visible rooms created after the cursor, oldest first; `more` is 1 when others follow them.
extern const std::string LIST;

}  // namespace rummy::lobby::scripts
