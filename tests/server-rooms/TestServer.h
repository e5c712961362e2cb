/*
 * The constructor connects a runtime to a room service and an optional extra service, opens the
 * port and only then starts the thread that runs the runtime, so port() is valid as soon as
 * construction ends.
 */
#pragma once
// An in-process rummy-server (listener + room service) on a free loopback port, stopped on destruction.

#include "HttpService.h"
#include "RoomLimits.h"
#include "RoomService.h"
#include "ServerRuntime.h"

#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <thread>

namespace rummy::test {

class TestServer {
 public:
  explicit TestServer(rooms::RoomLimits limits = {}, server::HttpService* service = nullptr,
                      unsigned threads = 4) {
    server::ServerOptions options;
    options.threads = threads;
    options.shutdownGraceSeconds = 2;
    mRuntime = std::make_unique<server::ServerRuntime>(options);
    mRooms = std::make_unique<rooms::RoomService>(limits);
    mRuntime->setRoomsEndpoint(*mRooms);
    if (service != nullptr) mRuntime->addService(*service);
    mPort = mRuntime->open({boost::asio::ip::make_address("127.0.0.1"), 0});
    mThread = std::thread([this] { mRuntime->run(false); });
  }
  ~TestServer() {
    // join() returns only once run() has, so stop() comes first; a std::thread that is still
    // joinable when destroyed would end the whole test program.
    mRuntime->stop();
    mThread.join();
  }

  unsigned short port() const { return mPort; }
  rooms::RoomService& rooms() { return *mRooms; }

 private:
  std::unique_ptr<server::ServerRuntime> mRuntime;
  std::unique_ptr<rooms::RoomService> mRooms;
  unsigned short mPort = 0;
  std::thread mThread;
};

}  // namespace rummy::test
