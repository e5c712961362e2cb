/*
 * Makes random tokens and user ids, and the digests under which tokens are stored; when OpenSSL
 * reports a failure, each of them throws instead of returning a value.
 */
#include "api/AccessToken.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace rummy::api {
namespace {

template <std::size_t N>
std::array<unsigned char, N> randomBytes() {
  std::array<unsigned char, N> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1)
    throw std::runtime_error("no random bytes available");
  return bytes;
}

std::string hex(const unsigned char* data, std::size_t size) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += DIGITS[data[i] >> 4];
    out += DIGITS[data[i] & 15];
  }
  return out;
}

}  // namespace

std::string AccessToken::generate() {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  auto bytes = randomBytes<32>();
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  // Bytes enter on the right and leave from the left in groups of six bits. Bits already used stay
  // in buffer until they are shifted out, and the mask hides them. 32 bytes give 42 characters
  // with 4 bits over.
  for (auto byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += ALPHABET[(buffer >> bits) & 63];
    }
  }
  // The last 4 bits are moved up by two zero bits to fill a 43rd character.
  if (bits > 0) out += ALPHABET[(buffer << (6 - bits)) & 63];
  return out;
}

std::string AccessToken::generateUserId() {
  auto bytes = randomBytes<12>();
  return "u" + hex(bytes.data(), bytes.size());
}

std::string AccessToken::digest(std::string_view token) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(token.data(), token.size(), out, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex(out, size);
}

}  // namespace rummy::api
