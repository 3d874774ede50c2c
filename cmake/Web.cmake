# The browser build, included from the top-level CMakeLists.txt under Emscripten instead of the desktop's
# packages, tools, tests, benchmarks and content rules:
#
#   emcmake cmake -S . -B build/web-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
#     -DCMAKE_PREFIX_PATH=$PWD/build/web-deps/prefix -DNAILSALON_WEB_INCLUDE=$PWD/build/web-deps/include-only \
#     -DNAILSALON_WEB_ASSETS=$PWD/build/web-assets/assets
#   cmake --build build/web-build
#
# gives build/web-build/web/: index.html with its script and style, nailsalon.js (a factory,
# createNailSalon), nailsalon.wasm and nailsalon.data (the content folder, mounted at /assets).

set(NAILSALON_WEB_INCLUDE "" CACHE PATH "A folder holding only the header-only libraries (nlohmann/)")
set(NAILSALON_WEB_ASSETS "" CACHE PATH "The built content folder packed into nailsalon.data")
if(NOT IS_DIRECTORY "${NAILSALON_WEB_INCLUDE}/nlohmann")
  message(FATAL_ERROR "NAILSALON_WEB_INCLUDE: no nlohmann/ folder in '${NAILSALON_WEB_INCLUDE}' "
                      "(scripts/web-deps.sh makes build/web-deps/include-only)")
endif()
if(NOT IS_DIRECTORY "${NAILSALON_WEB_ASSETS}/scenes")
  message(FATAL_ERROR "NAILSALON_WEB_ASSETS: no built content (a scenes/ folder) in '${NAILSALON_WEB_ASSETS}' "
                      "(build the targets nailsalon_art nailsalon_data nailsalon_sounds natively first)")
endif()

set(NAILSALON_ASSET_DIR /assets)  # where nailsalon.data mounts the content

# Emscripten's toolchain looks for packages only inside its sysroot; our prefix joins it.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(box2d CONFIG REQUIRED)
# libsndfile's config finds its codecs (Ogg, Vorbis, FLAC, Opus) with the modules web-deps.sh put beside it.
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_MODULE_PATH ${prefix}/lib/cmake/SndFile)
endforeach()
find_package(SndFile CONFIG REQUIRED)
add_library(nailsalon_web_json INTERFACE)
target_include_directories(nailsalon_web_json SYSTEM INTERFACE ${NAILSALON_WEB_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nailsalon_web_json)

# Emscripten's JS optimizer, run when linking, finds its modules through NODE_PATH: Debian's shared folder
# unless the environment names one.
if(DEFINED ENV{NODE_PATH})
  set(NAILSALON_NODE_PATH "$ENV{NODE_PATH}")
else()
  set(NAILSALON_NODE_PATH /usr/share/nodejs)
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${NAILSALON_NODE_PATH})

# Exceptions are how the engine's handler boundaries work; wasm's own are the smallest.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

include(cmake/Links.cmake)
add_subdirectory(src)
