/*
 * Gives the engine room connections and timers built on the browser's sockets and timeouts. Calls
 * go out through small JavaScript functions that name a socket by number; the page answers through
 * the exported functions at the end, which look the number up and post the report to the engine. A
 * transport or timer can be gone or cancelled by the time the engine gets there, so posted reports
 * and timeouts check again before they act.
 */
#include "platform/web/BrowserRoomLink.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/web/BrowserStrings.h"

namespace rummy::platform {

namespace {

EM_JS(void, web_socket_open, (int id, const char* url, double maxBytes),
      { RummyWeb.openRoomSocket(id, UTF8ToString(url), maxBytes); });
// slice copies the bytes out of the program's memory, so the caller may free its message once this
// returns.
EM_JS(void, web_socket_send, (int id, const std::uint8_t* bytes, int size), {
  var socket = RummyWeb.roomSocket(id);
  if (socket) socket.send(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, web_socket_close, (int id, int code, const char* reason), {
  var socket = RummyWeb.roomSocket(id);
  if (socket) socket.close(code, UTF8ToString(reason));
});
EM_JS(void, web_socket_forget, (int id), { RummyWeb.forgetRoomSocket(id); });
EM_JS(double, web_socket_buffered, (int id), {
  var socket = RummyWeb.roomSocket(id);
  return socket ? socket.buffered() : 0;
});

class BrowserRoomTransport;

std::map<int, std::weak_ptr<BrowserRoomTransport>>& openSockets() {
  static std::map<int, std::weak_ptr<BrowserRoomTransport>> sockets;
  return sockets;
}

class BrowserRoomTransport final : public RoomTransport,
                                   public std::enable_shared_from_this<BrowserRoomTransport> {
 public:
  BrowserRoomTransport(Engine& engine, std::string url, Handlers handlers)
      : mEngine(engine), mUrl(std::move(url)), mHandlers(std::move(handlers)) {
    // Numbers count up and are not handed out again, so a late report for an old socket cannot
    // reach a newer one.
    static int nextId = 0;
    mId = ++nextId;
  }
  ~BrowserRoomTransport() override {
    openSockets().erase(mId);
    if (!mEnded) web_socket_forget(mId);
  }

  void start() override {
    // Cannot move to the constructor: weak_from_this() is empty until a shared_ptr owns the
    // object. Listed before the socket opens, so that its first report finds the transport.
    openSockets()[mId] = weak_from_this();
    web_socket_open(mId, mUrl.c_str(), static_cast<double>(MAX_INBOUND_MESSAGE_BYTES));
  }
  void send(std::vector<std::uint8_t> message) override {
    if (mEnded || mCloseRequested) return;
    // Before the socket opens the messages wait here; the browser refuses sends until then.
    if (!mOpen) {
      mWaiting.push_back(std::move(message));
      return;
    }
    web_socket_send(mId, message.data(), static_cast<int>(message.size()));
  }
  void close(std::uint16_t code, std::string reason) override {
    if (mEnded || mCloseRequested) return;
    // Before the connection is open there is no closing handshake to wait for; abort() drops the
    // handlers, so the ended handler is not called.
    if (!mOpen) return abort();
    mCloseRequested = true;
    web_socket_close(mId, code, reason.c_str());
  }
  // The socket goes on without listeners: waiting messages are still sent once it opens, and its
  // end is still recorded.
  void detach() override { mHandlers = {}; }
  void abort() override {
    if (mEnded) return;
    mEnded = true;
    mHandlers = {};
    web_socket_forget(mId);
  }
  bool idle() const override { return mWaiting.empty() && (mEnded || web_socket_buffered(mId) == 0); }

  // What the page reported, in the engine's network step.
  void opened() {
    if (mEnded) return;
    mOpen = true;
    // Waiting messages go out before the handler runs, so they stay ahead of whatever the handler
    // sends.
    for (auto& message : mWaiting) web_socket_send(mId, message.data(), static_cast<int>(message.size()));
    mWaiting.clear();
    // Called through a copy, since the handler may call detach() or abort(), which empties
    // mHandlers during the call.
    if (auto handler = mHandlers.opened) handler();
  }
  void message(const std::vector<std::uint8_t>& bytes, bool binary) {
    if (mEnded) return;
    if (auto handler = mHandlers.message) handler(bytes, binary);
  }
  void ended(const TransportEnd& end) {
    if (mEnded) return;
    mEnded = true;
    // mEnded is set and the handlers are moved out first, so send(), close() or abort() called
    // from the handler does nothing and a second report is ignored.
    auto handlers = std::move(mHandlers);
    mHandlers = {};
    if (handlers.ended) handlers.ended(end);
  }

  Engine& engine() { return mEngine; }

 private:
  Engine& mEngine;
  std::string mUrl;
  Handlers mHandlers;
  std::vector<std::vector<std::uint8_t>> mWaiting;
  int mId = 0;
  bool mOpen = false;
  bool mCloseRequested = false;
  bool mEnded = false;
};

// Hands `report` to the transport `id` in the engine's next network step, if it still exists then.
template <class Report>
void deliver(int id, Report report) {
  auto found = openSockets().find(id);
  if (found == openSockets().end()) return;
  auto transport = found->second.lock();
  if (!transport) return;
  transport->engine().post(
      [weak = std::weak_ptr<BrowserRoomTransport>(transport), report = std::move(report)] {
        // The lock keeps the transport alive through the report, even if a handler lets go of its
        // last owner.
        if (auto alive = weak.lock()) report(*alive);
      });
}

// Runs one wait at a time; start() replaces a running one. mWait tells a posted timeout whether it
// still counts: the first start() raises it to 2 and the timeout posts 2, but a cancel() before
// the engine gets there makes it 3, so the post does nothing.
class BrowserRoomTimer : public RoomTimer {
 public:
  explicit BrowserRoomTimer(Engine& engine) : mEngine(engine) {}
  ~BrowserRoomTimer() override {
    cancel();
    *mAlive = false;
  }

  void start(std::chrono::milliseconds delay, std::function<void()> due) override {
    cancel();
    mDue = std::move(due);
    const std::uint64_t wait = ++mWait;
    mTimeout = emscripten_set_timeout(onTimeout, static_cast<double>(delay.count()), this);
    mPendingWait = wait;
  }
  void cancel() override {
    if (mTimeout) emscripten_clear_timeout(mTimeout);
    mTimeout = 0;
    ++mWait;  // a wait already handed to the engine is stale now
  }

 private:
  static void onTimeout(void* self) {
    auto& timer = *static_cast<BrowserRoomTimer*>(self);
    timer.mTimeout = 0;
    timer.mEngine.post([&timer, alive = timer.mAlive, wait = timer.mPendingWait] {
      // alive is tested first: when it is false the timer is gone and must not be read.
      if (!*alive || wait != timer.mWait) return;
      // Moved out before the call, so that the callback can start() this timer again or destroy
      // it.
      auto due = std::move(timer.mDue);
      timer.mDue = {};
      if (due) due();
    });
  }

  Engine& mEngine;
  std::function<void()> mDue;
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
  std::uint64_t mWait = 0;
  std::uint64_t mPendingWait = 0;
  long mTimeout = 0;
};

}  // namespace

std::shared_ptr<RoomTransport> BrowserRoomLink::openTransport(const RoomServerAddress& address,
                                                              RoomTransport::Handlers handlers) {
  return std::make_shared<BrowserRoomTransport>(mEngine, address.url(), std::move(handlers));
}

std::unique_ptr<RoomTimer> BrowserRoomLink::makeTimer() {
  return std::make_unique<BrowserRoomTimer>(mEngine);
}

void BrowserRoomLink::post(std::function<void()> callback) {
  mEngine.post(std::move(callback));
}

std::unique_ptr<RoomLink> makeRoomLink(Engine& engine) {
  return std::make_unique<BrowserRoomLink>(engine);
}

}  // namespace rummy::platform

extern "C" EMSCRIPTEN_KEEPALIVE void rummy_web_socket_opened(int id) {
  rummy::platform::deliver(id, [](rummy::platform::BrowserRoomTransport& t) { t.opened(); });
}

extern "C" EMSCRIPTEN_KEEPALIVE void rummy_web_socket_message(int id, std::uint8_t* bytes, int size,
                                                              int binary) {
  // The buffer is this function's to release: it is copied, then freed, even when the transport is
  // already gone.
  std::vector<std::uint8_t> message(bytes, bytes + size);
  std::free(bytes);
  rummy::platform::deliver(id,
                           [message = std::move(message), binary](rummy::platform::BrowserRoomTransport& t) {
                             t.message(message, binary != 0);
                           });
}

extern "C" EMSCRIPTEN_KEEPALIVE void rummy_web_socket_ended(int id, int opened, int closeReceived, int code,
                                                            char* reason, int closedByUs, int tooLarge,
                                                            char* error) {
  rummy::platform::TransportEnd end;
  end.stage =
      opened ? rummy::platform::TransportEnd::Stage::Open : rummy::platform::TransportEnd::Stage::Connect;
  end.closeReceived = closeReceived != 0;
  end.closeCode = static_cast<std::uint16_t>(code);
  end.closeReason = rummy::platform::takeText(reason);
  end.closedByUs = closedByUs != 0;
  end.tooLarge = tooLarge != 0;
  end.error = rummy::platform::takeText(error);
  rummy::platform::deliver(id, [end](rummy::platform::BrowserRoomTransport& t) { t.ended(end); });
}
