# Writes the service worker (sw.js.in) with the page's version: a hash of the files it keeps, so a new
# build on the server is a new service worker and the installed page learns of it.
#   cmake -DPAGE_DIR=<the built page> -DTEMPLATE=<sw.js.in> -P StampServiceWorker.cmake
set(hashes "")
foreach(file index.html rummy.js rummy.wasm rummy.data manifest.json icon-192.png icon-512.png icon-maskable-512.png)
  file(SHA256 ${PAGE_DIR}/${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 RUMMY_PAGE_VERSION)
configure_file(${TEMPLATE} ${PAGE_DIR}/sw.js @ONLY)
