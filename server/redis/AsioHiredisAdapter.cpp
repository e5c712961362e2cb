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

  void waitRead() {
    if (reading || !wantRead || context == nullptr) return;
    reading = true;
    socket.async_wait(stream_descriptor::wait_read,
                      [keep = shared_from_this()](boost::system::error_code ec) {
                        keep->reading = false;
                        if (ec || keep->context == nullptr || !keep->wantRead) return;
                        redisAsyncHandleRead(keep->context);  // may clean the context up
                        keep->waitRead();
                      });
  }

  void waitWrite() {
    if (writing || !wantWrite || context == nullptr) return;
    writing = true;
    socket.async_wait(stream_descriptor::wait_write,
                      [keep = shared_from_this()](boost::system::error_code ec) {
                        keep->writing = false;
                        if (ec || keep->context == nullptr || !keep->wantWrite) return;
                        redisAsyncHandleWrite(keep->context);
                        keep->waitWrite();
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
    adapterOf(data).waitRead();
  };
  context->ev.delRead = [](void* data) { adapterOf(data).wantRead = false; };
  context->ev.addWrite = [](void* data) {
    adapterOf(data).wantWrite = true;
    adapterOf(data).waitWrite();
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
