# The content client in the browser: the page's fetch for libcurl, the page's one thread for the
# network thread, the worker and the unpacker's thread; libarchive and libcrypto from
# scripts/web-deps.sh. The commands (pack, serve, keygen) stay on the desktop.
find_library(FOLIO_WEB_ARCHIVE archive PATHS ${FOLIO_WEB_DEPS}/lib NO_DEFAULT_PATH REQUIRED)
find_library(FOLIO_WEB_ZLIB z PATHS ${FOLIO_WEB_DEPS}/lib NO_DEFAULT_PATH REQUIRED)
find_package(OpenSSL REQUIRED)

add_library(folio_remote STATIC
  archive_unpacker.cpp
  cache_care.cpp
  cache_layout.cpp
  cache_lock.cpp
  catalog.cpp
  catalog_decision.cpp
  catalog_signature.cpp
  content_client.cpp
  content_jobs.cpp
  http_transfer_web.cpp
  network_thread_web.cpp
  package_download.cpp
  package_manifest.cpp
  safe_path.cpp
  sha256_stream.cpp
  stream_unpacker_web.cpp
  url.cpp
  url_resolve_web.cpp
  work_queue_web.cpp
)
target_include_directories(folio_remote PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/.. PRIVATE
                           ${FOLIO_WEB_DEPS}/include)
target_link_libraries(folio_remote PRIVATE nlohmann_json::nlohmann_json
                      PUBLIC ${FOLIO_WEB_ARCHIVE} ${FOLIO_WEB_ZLIB} OpenSSL::Crypto)
target_link_options(folio_remote PUBLIC
                    "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/remote_web.js" -lidbfs.js)
set_property(TARGET folio_remote APPEND PROPERTY INTERFACE_LINK_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/remote_web.js)
