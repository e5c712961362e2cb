#pragma once
// Downloads a picture over HTTP(S) and decodes it into RGBA pixels for the renderer to make a texture of.
// The callback runs once, from the io_context's poll, with either an image or the reason there is none
// (the download failed, or the bytes are not a usable image). Abandoned with its HTTP client.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpService.h"
#include "platform/net/ImageDecoding.h"

namespace rummy::platform {

struct ImageDownload {
  std::optional<DecodedImage> image;
  std::string error;  // empty when `image` is set
};

class ImageDownloader {
 public:
  using Callback = std::function<void(ImageDownload)>;

  // `http` must outlive the downloader's requests; its options (time-out, size limit) apply.
  explicit ImageDownloader(HttpService& http) : mHttp(http) {}

  void download(std::string_view url, Callback callback);

 private:
  HttpService& mHttp;
};

}  // namespace rummy::platform
