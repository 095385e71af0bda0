# Installed dependencies (scripts/install-deps) exposed as one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
# SDL loads ALSA itself; the game only sets the library's error handler, to keep its lines out of
# the log.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)

# Optional: the sample-data generator speaks the battle calls and narration with espeak-ng when it
# is installed, and makes plainer sounds without it.
pkg_check_modules(ESPEAK QUIET IMPORTED_TARGET espeak-ng)

add_library(vorlax_deps INTERFACE)
target_link_libraries(vorlax_deps INTERFACE
  PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::X11 PkgConfig::FREETYPE PkgConfig::PNG PkgConfig::JPEG
  PkgConfig::NETTLE PkgConfig::FFMPEG PkgConfig::ALSA ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})

# Lua 5.1 from Debian's source package, built with single-precision numbers.
include(${CMAKE_CURRENT_LIST_DIR}/Lua.cmake)
