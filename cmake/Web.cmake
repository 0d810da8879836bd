# The browser build, made with emscripten (scripts/build-web.sh sets it up): the layers up to
# app as on the desktop, the host rooms a page uses, the page's own host (src/host/web/), and
# the page itself in ${CMAKE_BINARY_DIR}/page: index.html, boxel.js and boxel.wasm, the sound's
# worklet boxel-tones.js, the web app manifest with the icons, and the service worker sw.js.
# scripts/stage-web-site.sh makes the site of it, its files named for the build.
#
# The screenshot must be the desktop's PNG byte for byte, so the page encodes it with the same
# zlib and libpng as the desktop build: compiled here from Debian's source packages of the
# versions installed (fetched by scripts/build-web.sh), configured as Debian's libpng is.

set(BOXEL_WEB_ZLIB_SOURCE "" CACHE PATH "Unpacked source of Debian's zlib")
set(BOXEL_WEB_LIBPNG_SOURCE "" CACHE PATH "Unpacked source of Debian's libpng1.6")
set(BOXEL_WEB_PNGLIBCONF "/usr/include/libpng16/pnglibconf.h" CACHE FILEPATH
    "libpng's build configuration as the desktop's libpng was built with it")
set(BOXEL_WEB_PAGE "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page is put together")
foreach(required BOXEL_WEB_ZLIB_SOURCE BOXEL_WEB_LIBPNG_SOURCE BOXEL_WEB_PNGLIBCONF)
  if(NOT EXISTS "${${required}}")
    message(FATAL_ERROR "${required} (${${required}}) not found: run scripts/build-web.sh")
  endif()
endforeach()

# Only the deflate side of zlib and the write side of libpng are needed.
set(zlib_sources adler32 crc32 deflate trees zutil)
list(TRANSFORM zlib_sources PREPEND "${BOXEL_WEB_ZLIB_SOURCE}/")
list(TRANSFORM zlib_sources APPEND ".c")
add_library(boxel_web_zlib STATIC ${zlib_sources})
target_include_directories(boxel_web_zlib SYSTEM PUBLIC "${BOXEL_WEB_ZLIB_SOURCE}")
target_compile_options(boxel_web_zlib PRIVATE -w)

set(png_config "${CMAKE_BINARY_DIR}/libpng-config")
file(MAKE_DIRECTORY "${png_config}")
configure_file("${BOXEL_WEB_PNGLIBCONF}" "${png_config}/pnglibconf.h" COPYONLY)
set(png_sources png pngerror pngget pngmem pngset pngtrans pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM png_sources PREPEND "${BOXEL_WEB_LIBPNG_SOURCE}/")
list(TRANSFORM png_sources APPEND ".c")
add_library(boxel_web_png STATIC ${png_sources})
target_include_directories(boxel_web_png SYSTEM PUBLIC "${png_config}" "${BOXEL_WEB_LIBPNG_SOURCE}")
target_link_libraries(boxel_web_png PUBLIC boxel_web_zlib)
target_compile_options(boxel_web_png PRIVATE -w)

# The title's maker's block names the page and where its keys are (the key bar's toggle is
# labelled "Keys"); the program's other texts are the desktop's.
target_compile_definitions(boxel_app PRIVATE BOXEL_TITLE_BUILD="Boxel for the web"
                           BOXEL_TITLE_KEYS="Keys: keyboard, or the Keys button")

# The host of the page: the rooms of src/host/ it shares with the desktop, whole, and its own
# room src/host/web/. The web room links only those, so an include of a desktop-only room
# (recording, displays, desktop, sdl) fails to build here as it would on the desktop.
boxel_shared_host_rooms(boxel_web_png)
boxel_host_room(web LINKS boxel_host_picture boxel_host_files boxel_host_keys boxel_host_realtime)

set(page_script "${PROJECT_SOURCE_DIR}/src/host/web/page.js")
add_executable(boxel src/main/web_main.cpp)
target_link_libraries(boxel PRIVATE boxel_host_web)
set_target_properties(boxel PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BOXEL_WEB_PAGE}" SUFFIX ".js"
                      LINK_DEPENDS "${page_script}")
# A page has no files: its command line reads through noFiles(), nothing in it opens a file,
# and the emulated file system (50 KB of script) stays out.
target_link_options(boxel PRIVATE
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=16384
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=[]
  --pre-js "${page_script}")

configure_file("${PROJECT_SOURCE_DIR}/src/host/web/index.html" "${BOXEL_WEB_PAGE}/index.html" COPYONLY)
# The sound plays in an audio worklet, whose module is a file of the site.
configure_file("${PROJECT_SOURCE_DIR}/src/host/web/tones_worklet.js" "${BOXEL_WEB_PAGE}/boxel-tones.js" COPYONLY)
# Installable and offline: the web app manifest with Boxel's icon, and the service worker that
# keeps the site's files (its store and file list written in when the site is staged).
configure_file("${PROJECT_SOURCE_DIR}/src/host/web/manifest.webmanifest" "${BOXEL_WEB_PAGE}/manifest.webmanifest"
               COPYONLY)
configure_file("${PROJECT_SOURCE_DIR}/src/host/web/sw.js" "${BOXEL_WEB_PAGE}/sw.js" COPYONLY)
foreach(size 48 128 256)
  configure_file("${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/boxel.png"
                 "${BOXEL_WEB_PAGE}/boxel-${size}.png" COPYONLY)
endforeach()
