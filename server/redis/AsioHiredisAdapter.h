#pragma once
// hiredis's asynchronous context driven by Boost.Asio: hiredis says when it wants to read or write its
// socket, and the adapter waits for that on the given strand and calls hiredis back. Debian's hiredis brings
// adapters for other event loops only.

#include <boost/asio/any_io_executor.hpp>

struct redisAsyncContext;

namespace rummy::redis {

// Installs the hooks on `context`; the adapter frees itself when hiredis cleans the context up. Every call
// into hiredis must be made on `executor`, which must be a strand.
void attachToAsio(redisAsyncContext* context, const boost::asio::any_io_executor& executor);

}  // namespace rummy::redis
