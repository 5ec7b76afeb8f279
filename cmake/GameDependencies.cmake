# Every third-party dependency comes from a Debian package (deps/debian-packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)
find_package(OpenGL REQUIRED)
find_package(X11 REQUIRED)

find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
find_library(IRRLICHT_LIBRARY NAMES Irrlicht REQUIRED)
add_library(dep_irrlicht INTERFACE)
target_include_directories(dep_irrlicht SYSTEM INTERFACE ${IRRLICHT_INCLUDE_DIR})
target_link_libraries(dep_irrlicht INTERFACE ${IRRLICHT_LIBRARY})

pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis ogg)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation recast REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_TILECACHE_LIBRARY DetourTileCache REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
add_library(dep_recast INTERFACE)
target_include_directories(dep_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(dep_recast INTERFACE ${RECAST_LIBRARY} ${DETOUR_LIBRARY} ${DETOUR_TILECACHE_LIBRARY}
                      ${DETOUR_CROWD_LIBRARY})

# Compile settings shared by every target of ours.
add_library(game_options INTERFACE)
target_include_directories(game_options INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(game_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(game_options INTERFACE dep_irrlicht Threads::Threads)
if(GAME_SANITIZER)
  target_compile_options(game_options INTERFACE -fsanitize=${GAME_SANITIZER} -fno-omit-frame-pointer)
  target_link_options(game_options INTERFACE -fsanitize=${GAME_SANITIZER})
  if(GAME_SANITIZER MATCHES "undefined")
    # Undefined behaviour stops the program, so that tests and fuzzers see it as a failure.
    target_compile_options(game_options INTERFACE -fno-sanitize-recover=undefined)
  endif()
endif()
