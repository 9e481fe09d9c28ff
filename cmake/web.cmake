# The browser build (emscripten): libraries from build/web-deps (scripts/web-deps.sh), header-only
# libraries from the system's include folder through a folder of links (its C headers must stay
# out of reach), and the subsystems that run in a page.
set(FOLIO_WEB ON)
set(FOLIO_WEB_DEPS ${PROJECT_SOURCE_DIR}/build/web-deps/prefix CACHE PATH
    "Libraries built by scripts/web-deps.sh")
if(NOT EXISTS ${FOLIO_WEB_DEPS}/stamps/opencv)
  message(FATAL_ERROR "no web libraries in ${FOLIO_WEB_DEPS}: run scripts/web-deps.sh first")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${FOLIO_WEB_DEPS})
set(OpenCV_DIR ${FOLIO_WEB_DEPS}/lib/cmake/opencv4)
set(OPENSSL_ROOT_DIR ${FOLIO_WEB_DEPS})
set(OPENSSL_USE_STATIC_LIBS ON)
set(ENV{PKG_CONFIG_LIBDIR} ${FOLIO_WEB_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# clang 14 warns on each coroutine that its experimental form (libc++ 13's) will go away.
add_compile_options(-msimd128 -fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

set(headers ${CMAKE_BINARY_DIR}/system-headers)
file(MAKE_DIRECTORY ${headers})
foreach(entry nlohmann tiny_gltf.h stb)
  file(CREATE_LINK /usr/include/${entry} ${headers}/${entry} SYMBOLIC)
endforeach()
set(FOLIO_STB_INCLUDE_DIR ${headers}/stb)

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${headers})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# The desktop links Debian's builds of stb and tinygltf; here their implementations are compiled.
add_library(folio_header_libraries STATIC ${PROJECT_SOURCE_DIR}/src/web/header_libraries.cpp)
target_include_directories(folio_header_libraries SYSTEM PUBLIC ${headers} ${headers}/stb)
add_library(stb INTERFACE)
target_link_libraries(stb INTERFACE folio_header_libraries)
add_library(tinygltf INTERFACE)
target_link_libraries(tinygltf INTERFACE folio_header_libraries)

set(FOLIO_SUBSYSTEMS platform scene_data selection content virtual_buttons effects remote tracking media
    render ui web CACHE STRING "Subsystem folders the browser build has" FORCE)
set(FOLIO_TESTS OFF CACHE BOOL "" FORCE)
# The runtime's own tests run under node (tests/wasm), not the desktop suite.
enable_testing()
set(FOLIO_BENCH OFF CACHE BOOL "" FORCE)
