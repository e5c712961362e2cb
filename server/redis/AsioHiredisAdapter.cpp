#include "AsioHiredisAdapter.h"

#include <boost/asio/posix/stream_descriptor.hpp>

#include <hiredis/async.h>

#include <memory>

namespace rummy::redis {
namespace {

using boost::asio::posix::stream_descriptor;

// Lives while hiredis holds the context; pending waits keep it alive past the clean-up and then find the
// context gone.
struct Adapter : std::enable_shared_from_this<Adapter> {
  Adapter(redisAsyncContext* context, const boost::asio::any_io_executor& executor)
      : context(context), socket(executor, context->c.fd) {}

  redisAsyncContext* context;
  stream_descriptor socket;  // hiredis owns the descriptor: released, never closed, here
  bool wantRead = false;
  bool wantWrite = false;
  bool reading = false;
  bool writing = false;
  std::shared_ptr<Adapter> self;  // the reference hiredis holds

  // One wait per direction at a time; each readiness is handed to hiredis, which may clean the context up.
  void wait(stream_descriptor::wait_type direction) {
    const bool reads = direction == stream_descriptor::wait_read;
    bool& waiting = reads ? reading : writing;
    if (waiting || !(reads ? wantRead : wantWrite) || context == nullptr) return;
    waiting = true;
    socket.async_wait(direction, [keep = shared_from_this(), direction, reads](boost::system::error_code ec) {
      (reads ? keep->reading : keep->writing) = false;
      if (ec || keep->context == nullptr || !(reads ? keep->wantRead : keep->wantWrite)) return;
      if (reads) {
        redisAsyncHandleRead(keep->context);
      } else {
        redisAsyncHandleWrite(keep->context);
      }
      keep->wait(direction);
    });
  }
};

Adapter& adapterOf(void* data) {
  return *static_cast<Adapter*>(data);
}

}  // namespace

void attachToAsio(redisAsyncContext* context, const boost::asio::any_io_executor& executor) {
  auto adapter = std::make_shared<Adapter>(context, executor);
  adapter->self = adapter;
  context->ev.data = adapter.get();
  context->ev.addRead = [](void* data) {
    adapterOf(data).wantRead = true;
    adapterOf(data).wait(stream_descriptor::wait_read);
  };
  context->ev.delRead = [](void* data) { adapterOf(data).wantRead = false; };
  context->ev.addWrite = [](void* data) {
    adapterOf(data).wantWrite = true;
    adapterOf(data).wait(stream_descriptor::wait_write);
  };
  context->ev.delWrite = [](void* data) { adapterOf(data).wantWrite = false; };
  context->ev.cleanup = [](void* data) {
    Adapter& adapter = adapterOf(data);
    adapter.context = nullptr;
    adapter.wantRead = adapter.wantWrite = false;
    boost::system::error_code ignored;
    adapter.socket.cancel(ignored);
    adapter.socket.release();
    auto last = std::move(adapter.self);  // the waits still pending hold it until they are aborted
  };
}

}  // namespace rummy::redis
