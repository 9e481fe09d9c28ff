#!/usr/bin/env bash
# Builds the libraries the browser runtime links, from Debian's source packages, with emscripten,
# into build/web-deps/prefix. A library is rebuilt only when its Debian version or its recipe
# changed (a stamp per library). Uses a private deb-src list; the system's apt lists stay untouched.
#   scripts/web-deps.sh            build what is missing or stale
#   JOBS=2 scripts/web-deps.sh     limit parallel compile jobs of each lane (default: nproc)
#   WEB_DEPS_CHECK_ANSWERS=1 scripts/web-deps.sh libarchive
#                                  also run the configure checks whose answers are written down
#                                  (cmake/web-deps) and fail where one differs
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${FOLIO_WEB_DEPS:-$root/build/web-deps}
prefix=$deps/prefix
jobs=${JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Node 20's fetch cannot load the test programs configure scripts build and run.
export NODE_OPTIONS=--no-experimental-fetch

# Debian source package, then the recipe below that builds it.
# libunibreak has a recipe but is not in the list: the archive mirror here lists its source and
# serves none of it (404).
# zlib first, then two lanes side by side, each in its order: the serial parts of one (configures,
# a library of one large source) leave the cores to the other.
first=(zlib)
lanes=("libpng1.6 libjpeg-turbo opencv" "freetype harfbuzz openssl fribidi libarchive")
if [ $# -gt 0 ]; then
  first=("$@")
  lanes=()
fi

for tool in emcc emcmake emconfigure emmake dpkg-source; do
  command -v "$tool" >/dev/null || { echo "web-deps: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial" "$deps/src" "$prefix/stamps"
apt_options=(-o "Dir::Etc::sourcelist=$deps/apt/debian.sources" -o Dir::Etc::sourceparts=-
  -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache" -o APT::Sandbox::User=root)

apt_update() {
  local system=/etc/apt/sources.list.d/debian.sources
  sed 's/^Types: deb$/Types: deb-src/' "$system" >"$deps/apt/debian.sources"
  apt-get "${apt_options[@]}" -qq update
}

# Autotools configures take emscripten for a 32-bit Linux (their config.sub predates it); the host
# triple only says "cross-compiling", emcc does the rest.
# Newest first: the security archive lists sources it may not serve, so older ones are the fallback.
source_versions() {
  apt-cache "${apt_options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -Vru
}

# The recipe's own text, the shared flags, the compiler and the library's files in cmake/web-deps
# go into the stamp, so a change of any rebuilds the library.
recipe_hash() {
  { declare -f "build_$1"; echo "${simd[*]}"; emcc --version | sed -n 1p
    cat "$root/cmake/web-deps/$1"-* 2>/dev/null || true; } | sha256sum | cut -c1-16
}

# Unpacks NAME=VERSION's Debian source (patched) into DIR; fails when the archive does not serve it.
fetch() {
  local name=$1 version=$2 dir=$3 download=$deps/src/download-$1
  rm -rf "$dir" "$download"
  mkdir -p "$download"
  if ! (cd "$download" && apt-get "${apt_options[@]}" -qq source "$name=$version" >/dev/null 2>&1); then
    rm -rf "$download"
    return 1
  fi
  mv "$(find "$download" -mindepth 1 -maxdepth 1 -type d | head -1)" "$dir"
  rm -rf "$download"
}

simd=(-msimd128 -O2)

build_zlib() {
  # Its CMake build needs win32/zlib1.rc, which Debian's source leaves out.
  emconfigure ./configure --static --prefix="$prefix" >/dev/null
  emmake make -j"$jobs" libz.a >/dev/null
  emmake make install >/dev/null
}

build_libpng1.6() {
  emcmake cmake -S . -B web-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="${simd[*]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DCMAKE_PREFIX_PATH="$prefix" \
    >/dev/null
  cmake --build web-build -j"$jobs" >/dev/null
  cmake --install web-build >/dev/null
}

build_libjpeg-turbo() {
  emcmake cmake -S . -B web-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="-O2" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE \
    -DUNSIGNED_LONG=4 >/dev/null
  cmake --build web-build -j"$jobs" --target jpeg-static >/dev/null
  cp web-build/libjpeg.a "$prefix/lib/"
  cp jpeglib.h jmorecfg.h jerror.h web-build/jconfig.h "$prefix/include/"
}

build_opencv() {
  # Only the modules the tracker and the runtime use, and of them only the sources a wasm program
  # of Folio links; the wasm SIMD intrinsics stay on.
  # They are emptied rather than removed: some modules list their sources by name.
  local source
  grep -v '^#' "$root/cmake/web-deps/opencv-unused-sources.txt" | while read -r source; do
    [ -f "modules/$source" ] || { echo "web-deps: OpenCV has no modules/$source" >&2; exit 1; }
    : >"modules/$source"
  done
  # Its sixty compiler-flag checks would each link a whole wasm program: compiling is what they
  # test, and no program or shared library of it is linked (so no --no-undefined either).
  emcmake cmake -S . -B web-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY -DHAVE_LINK_NO_UNDEFINED=0 \
    -DOPENCV_PYTHON_SKIP_DETECTION=ON \
    -DCMAKE_C_FLAGS="${simd[*]}" -DCMAKE_CXX_FLAGS="${simd[*]}" \
    -DBUILD_LIST=core,imgproc,imgcodecs,features2d,calib3d,flann,video \
    -DBUILD_SHARED_LIBS=OFF -DCV_ENABLE_INTRINSICS=ON -DCPU_BASELINE= -DCPU_DISPATCH= \
    -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_opencv_apps=OFF \
    -DBUILD_DOCS=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_js=OFF \
    -DBUILD_ZLIB=OFF -DBUILD_PNG=OFF -DBUILD_JPEG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF \
    -DBUILD_OPENJPEG=OFF -DBUILD_OPENEXR=OFF -DBUILD_PROTOBUF=OFF -DBUILD_ITT=OFF -DBUILD_IPP_IW=OFF \
    -DWITH_PNG=ON -DWITH_JPEG=ON -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF -DWITH_JASPER=OFF \
    -DWITH_OPENEXR=OFF -DWITH_IMGCODEC_HDR=OFF -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF \
    -DWITH_IMGCODEC_PFM=OFF -DWITH_GDAL=OFF -DWITH_GDCM=OFF -DWITH_IPP=OFF -DWITH_ITT=OFF \
    -DWITH_OPENCL=OFF -DWITH_OPENCLAMDFFT=OFF -DWITH_OPENCLAMDBLAS=OFF -DWITH_VA=OFF -DWITH_VA_INTEL=OFF \
    -DWITH_PTHREADS_PF=OFF -DWITH_TBB=OFF -DWITH_OPENMP=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF \
    -DWITH_PROTOBUF=OFF -DWITH_QUIRC=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_V4L=OFF \
    -DWITH_1394=OFF -DWITH_GTK=OFF -DWITH_QT=OFF -DWITH_VTK=OFF -DWITH_CUDA=OFF -DWITH_ADE=OFF \
    -DWITH_OPENVX=OFF -DWITH_HALIDE=OFF -DWITH_ONNX=OFF -DWITH_CAROTENE=OFF -DWITH_KLEIDICV=OFF \
    -DOPENCV_ENABLE_NONFREE=OFF -DOPENCV_GENERATE_PKGCONFIG=OFF -DINSTALL_CREATE_DISTRIB=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng.a" \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" >/dev/null
  cmake --build web-build -j"$jobs" >/dev/null
  cmake --install web-build >/dev/null
}

build_freetype() {
  # CMake rather than its configure, which would run a helper it cross-compiled; the prefix's
  # zlib, without which FreeType compiles its own copy, whose names clash with it.
  emcmake cmake -S . -B web-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="-O2" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    >/dev/null
  cmake --build web-build -j"$jobs" >/dev/null
  cmake --install web-build >/dev/null
}

build_harfbuzz() {
  emcmake cmake -S . -B web-build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_CXX_FLAGS="-O2" -DBUILD_SHARED_LIBS=OFF -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_ICU=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
    -DCMAKE_PREFIX_PATH="$prefix" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" >/dev/null
  cmake --build web-build -j"$jobs" --target harfbuzz >/dev/null
  cmake --install web-build >/dev/null
}

build_openssl() {
  # libcrypto alone: digests and signatures; no sockets, threads, engines or assembly.
  ./Configure linux-generic32 no-asm no-threads no-shared no-dso no-engine no-afalgeng no-tests no-sock \
    no-ui-console --prefix="$prefix" --libdir=lib CC=emcc AR=emar RANLIB=emranlib \
    CFLAGS="-O2" >/dev/null
  emmake make -j"$jobs" build_generated >/dev/null
  emmake make -j"$jobs" libcrypto.a >/dev/null
  cp libcrypto.a "$prefix/lib/"
  mkdir -p "$prefix/include/openssl"
  cp include/openssl/*.h "$prefix/include/openssl/"
}

build_fribidi() {
  [ -x ./configure ] || NOCONFIGURE=1 ./autogen.sh >/dev/null
  emconfigure ./configure --host=i686-pc-linux-gnu --prefix="$prefix" --enable-static \
    --disable-shared --disable-docs \
    CFLAGS="-O2" >/dev/null
  emmake make -j"$jobs" -C lib >/dev/null
  emmake make -C lib install >/dev/null
  emmake make install-pkgconfigDATA >/dev/null 2>&1 || true
}

build_libunibreak() {
  [ -x ./configure ] || NOCONFIGURE=1 ./autogen.sh >/dev/null
  emconfigure ./configure --host=i686-pc-linux-gnu --prefix="$prefix" --enable-static \
    --disable-shared CFLAGS="-O2" >/dev/null
  emmake make -j"$jobs" >/dev/null
  emmake make install >/dev/null
}

# What a configure decided: its config.h and the compile flags it chose.
configure_result() {
  grep -v '^$' "$1/config.h"
  grep -E '^ +(DEFINES|FLAGS) =' "$1/build.ninja" | sort -u
}

build_libarchive() {
  # Packages are tar or zip, gzip-compressed: zlib alone, no other codec, no tools or tests.
  # Emscripten makes its shared library static too: the two must not share the name libarchive.a.
  sed -i '/SET_TARGET_PROPERTIES(archive_static PROPERTIES OUTPUT_NAME archive)/d' libarchive/CMakeLists.txt
  # Its configure would link a wasm program for each of its 400 checks; their answers for
  # emscripten are written down. For another libarchive or emscripten than the one they were
  # written for, the checks run too and any answer that differs fails the build.
  local answers=$root/cmake/web-deps/libarchive-emscripten.cmake
  local options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_C_FLAGS=-O2 -DBUILD_SHARED_LIBS=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF
    -DENABLE_TEST=OFF -DENABLE_INSTALL=ON -DENABLE_ZLIB=ON -DENABLE_BZip2=OFF
    -DENABLE_LZMA=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF -DENABLE_LIBB2=OFF
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF
    -DENABLE_XATTR=OFF -DENABLE_ACL=OFF -DENABLE_ICONV=OFF -DENABLE_WERROR=OFF
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")
  emcmake cmake -S . -B web-build -C "$answers" "${options[@]}" >/dev/null
  local written_for
  written_for=$(sed -n 's/^# Written for: //p' "$answers")
  if [ -n "${WEB_DEPS_CHECK_ANSWERS:-}" ] || [ "$written_for" != "$version; $(emcc --version | sed -n 1p)" ]; then
    echo "web-deps: checking $answers against libarchive's own checks (written for: $written_for)" >&2
    emcmake cmake -S . -B web-checked "${options[@]}" >/dev/null
    if ! diff <(configure_result web-checked) <(configure_result web-build) >&2; then
      echo "web-deps: $answers has answers emscripten's checks no longer give (above: < checked," \
        "> written); write them anew from web-checked/CMakeCache.txt" >&2
      exit 1
    fi
    echo "web-deps: the written answers hold for libarchive $version; say so in their Written for line"
  fi
  cmake --build web-build -j"$jobs" --target archive_static >/dev/null
  cp web-build/libarchive/libarchive_static.a "$prefix/lib/libarchive.a"
  cp libarchive/archive.h libarchive/archive_entry.h "$prefix/include/"
}

TIMEFORMAT="%0R s (CPU: %0U s user, %0S s sys)"
total_start=$SECONDS
apt_update
build_library() {
  local name=$1 stamp versions built version wanted dir log status
  stamp=$prefix/stamps/$name
  versions=$(source_versions "$name")
  [ -n "$versions" ] || { echo "web-deps: no Debian source package $name" >&2; exit 1; }
  built=
  for version in $versions; do
    wanted="$version $(recipe_hash "$name")"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
      echo "web-deps: $name $version is built"
      built=1
      break
    fi
    # A fresh tree each build: autotools builds in place.
    dir=$deps/src/$name-${version//:/_}
    fetch "$name" "$version" "$dir" || continue
    log=$deps/logs/$name.log
    mkdir -p "$deps/logs"
    # Not in a condition: there errexit would be off inside the recipe too.
    set +e
    # The braces keep the time out of the log: timed alone, the subshell would report into it.
    { time { (exec >"$log" 2>&1; set -e; cd "$dir"; "build_$name"); }; } 2>"$log.time"
    status=$?
    set -e
    if [ $status -ne 0 ]; then
      tail -n 40 "$log" >&2
      echo "web-deps: building $name failed; the whole output is in $log" >&2
      exit 1
    fi
    echo "$wanted" >"$stamp"
    echo "web-deps: $name $version built in $(cat "$log.time")"
    # The recipe's own notes, such as configure answers that held for a newer version.
    grep '^web-deps: ' "$log" || true
    built=1
    break
  done
  [ -n "$built" ] || { echo "web-deps: Debian's archive serves no source of $name ($versions)" >&2; exit 1; }
}

for name in "${first[@]}"; do
  build_library "$name"
done
pids=()
for lane in "${lanes[@]}"; do
  (for name in $lane; do build_library "$name"; done) &
  pids+=($!)
done
failed=
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
[ -z "$failed" ] || exit 1
echo "web-deps: done in $((SECONDS - total_start)) s; prefix $prefix"
