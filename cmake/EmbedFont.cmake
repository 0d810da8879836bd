# The 8 x 8 glyphs of the printable ASCII codes are taken from a console font when the program
# is built and compiled into it, so that no font file is needed at run time.
#
# A small host tool reads the font (PSF version 1 or 2, gzip-compressed or not), maps the ASCII
# codes through the font's Unicode table and writes a C++ source with the glyph table.
# BOXEL_FONT_SOURCE names that generated source for the core library.

set(BOXEL_FONT_FILE "/usr/share/consolefonts/Lat15-VGA8.psf.gz" CACHE FILEPATH
    "8 x 8 console font (PSF) whose ASCII glyphs are built into the program")
if(NOT EXISTS "${BOXEL_FONT_FILE}")
  message(FATAL_ERROR "Font ${BOXEL_FONT_FILE} not found: install the Debian package "
                      "console-setup-linux, or point BOXEL_FONT_FILE at another 8 x 8 PSF font.")
endif()

# A cross build (the browser's) cannot run what it compiles: it is given a tool built for the
# build machine instead.
set(BOXEL_FONT_TOOL "" CACHE FILEPATH "boxel_embed_font built for the build machine (cross builds)")
if(BOXEL_FONT_TOOL)
  set(BOXEL_FONT_COMMAND "${BOXEL_FONT_TOOL}")
elseif(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "A cross build needs BOXEL_FONT_TOOL: tools/embed_font.cpp built for this machine.")
else()
  find_package(ZLIB REQUIRED)
  add_executable(boxel_embed_font ${CMAKE_CURRENT_LIST_DIR}/../tools/embed_font.cpp)
  target_link_libraries(boxel_embed_font PRIVATE ZLIB::ZLIB)
  set(BOXEL_FONT_COMMAND boxel_embed_font)
endif()

set(BOXEL_FONT_SOURCE "${CMAKE_BINARY_DIR}/generated/font_glyphs.cpp")
add_custom_command(
  OUTPUT "${BOXEL_FONT_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND ${BOXEL_FONT_COMMAND} "${BOXEL_FONT_FILE}" "${BOXEL_FONT_SOURCE}"
  DEPENDS "${BOXEL_FONT_FILE}" ${BOXEL_FONT_COMMAND}
  COMMENT "Embedding the 8 x 8 font from ${BOXEL_FONT_FILE}"
  VERBATIM)
