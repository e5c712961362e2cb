/*
 * Renders the room service's counters as metric text, a header followed by its samples, appended
 * to the caller's string. Each value is read on its own while other threads go on counting, so one
 * output is no snapshot of a single moment: related numbers may differ by the frames handled in
 * between. Refusals share one metric and are told apart by a reason label.
 */
#include "RoomMetrics.h"

#include "MetricsText.h"

namespace rummy::rooms {

namespace {

// Covers the signed gauges as well as the unsigned totals. Relaxed loads are enough because no
// other data is read on the strength of a value.
template <class T>
void metric(std::string& out, const char* name, const char* type, const char* help,
            const std::atomic<T>& value) {
  server::appendMetricHeader(out, name, type, help);
  server::appendMetricSample(out, name, "", value.load(std::memory_order_relaxed));
}

// A striped counter is no std::atomic, so it needs this overload; its load takes no memory order.
void metric(std::string& out, const char* name, const char* type, const char* help,
            const server::StripedCounter& value) {
  server::appendMetricHeader(out, name, type, help);
  server::appendMetricSample(out, name, "", value.load());
}

// Appends the sample alone: the caller writes the shared header once, before the first reason.
void rejected(std::string& out, const char* reason, const std::atomic<std::uint64_t>& value) {
  server::appendMetricSample(out, "rummy_rooms_rejected_frames_total",
                             "reason=\"" + std::string(reason) + "\"", value.load(std::memory_order_relaxed));
}

}  // namespace

void RoomMetrics::appendTo(std::string& out) const {
  metric(out, "rummy_rooms_connections", "gauge", "Open room sessions.", connections);
  metric(out, "rummy_rooms_connections_total", "counter", "Room sessions accepted.", connectionsTotal);
  metric(out, "rummy_rooms_rooms", "gauge", "Rooms that exist.", rooms);
  metric(out, "rummy_rooms_users", "gauge", "Users in rooms.", usersInRooms);
  metric(out, "rummy_rooms_messages_in_total", "counter", "Frames received.", messagesIn);
  metric(out, "rummy_rooms_messages_out_total", "counter", "Frames sent.", messagesOut);
  metric(out, "rummy_rooms_bytes_in_total", "counter", "Payload bytes received.", bytesIn);
  metric(out, "rummy_rooms_bytes_out_total", "counter", "Payload bytes sent.", bytesOut);
  metric(out, "rummy_rooms_errors_sent_total", "counter", "ERROR answers to failed requests.", errorsSent);
  metric(out, "rummy_rooms_keepalive_expired_total", "counter", "Users dropped after their keep-alive time.",
         keepAliveExpired);
  // The reasons must follow their header directly, with no other metric between them.
  server::appendMetricHeader(out, "rummy_rooms_rejected_frames_total", "counter",
                             "Frames and connections refused, by reason.");
  rejected(out, "malformed", rejectedMalformed);
  rejected(out, "unknown_opcode", rejectedUnknownOpcode);
  rejected(out, "oversize", rejectedOversize);
  rejected(out, "text", rejectedText);
  rejected(out, "version", rejectedVersion);
  rejected(out, "rate", rejectedRate);
  rejected(out, "handshake_timeout", rejectedHandshake);
  rejected(out, "address_limit", rejectedAddressLimit);
  rejected(out, "server_full", rejectedServerFull);
  // Counts connections dropped for a full send queue, so this reason refuses no incoming frame.
  rejected(out, "slow_consumer", droppedSlow);
}

}  // namespace rummy::rooms
