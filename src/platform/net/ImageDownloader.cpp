/*
 * Chains an HTTP get to the image decoder: a failed request passes its error on, otherwise the
 * decoder supplies the image or the error.
 */
#include "platform/net/ImageDownloader.h"

namespace rummy::platform {

void ImageDownloader::download(std::string_view url, Callback callback) {
  // The handler captures the callback and not the downloader, so it does not depend on the
  // downloader still existing.
  mHttp.get(url, [callback = std::move(callback)](HttpResult result) {
    ImageDownload outcome;
    if (!result.ok()) {
      outcome.error = std::move(result.error);
    } else {
      outcome.image = decodeImage(result.body, outcome.error);
    }
    if (callback) callback(std::move(outcome));
  });
}

}  // namespace rummy::platform
