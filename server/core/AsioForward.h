#pragma once
// Names of the Asio types that widely included headers only pass along, so that those headers need no
// Asio; the files that make or use the objects include Asio themselves.

namespace boost::asio {
class io_context;
namespace ip {
class address;
class tcp;
template <typename InternetProtocol>
class basic_endpoint;
}  // namespace ip
}  // namespace boost::asio

namespace rummy::server {

using TcpEndpoint = boost::asio::ip::basic_endpoint<boost::asio::ip::tcp>;  // boost::asio::ip::tcp::endpoint

}  // namespace rummy::server
