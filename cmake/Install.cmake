# Where an installation puts the program, its SDL module and the desktop's files for it, and
# how the Debian package is made from the same rules.
#
# Two components make an installation (`cmake --install`): "program" (the program, its module,
# the desktop's and the screensaver daemon's files) and "manual" (the manual page as written).
# A third, "debian", is installed only when asked for by name: the package's compressed manual
# page, copyright file and changelog. The package (CPack, below) takes "program" and "debian".

# The screensaver daemon finds a program's settings file in its configuration directory and the
# program itself on its PATH or in its own directory of screensavers; Debian's daemon uses
# /usr/share/xscreensaver/config and /usr/libexec/xscreensaver. Both follow the prefix by
# default (under /usr that is where the daemon looks); an absolute path puts them there for an
# installation under another prefix.
set(BOXEL_XSCREENSAVER_CONFIG_DIR ${CMAKE_INSTALL_DATADIR}/xscreensaver/config CACHE STRING
  "Where the screensaver daemon's settings file for Boxel goes (relative: under the prefix)")
set(BOXEL_XSCREENSAVER_HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver CACHE STRING
  "Where a link to the program is put for the screensaver daemon (relative: under the prefix)")

install(TARGETS boxel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(TARGETS boxel-sdl LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/boxel COMPONENT program)
install(FILES data/boxel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT program)
install(FILES data/io.github.boxel.Boxel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  COMPONENT program)
install(FILES data/boxel.xml DESTINATION ${BOXEL_XSCREENSAVER_CONFIG_DIR} COMPONENT program)

# The link in the daemon's directory of screensavers, relative when both ends lie under the
# prefix (so that it holds wherever the installed tree is put, as in a package), worked out at
# install time because `cmake --install --prefix` may change the prefix.
set(BOXEL_HACK_LINK_CODE [[
  set(bindir "@CMAKE_INSTALL_BINDIR@")
  set(hackdir "@BOXEL_XSCREENSAVER_HACK_DIR@")
  set(relative TRUE)
  foreach(dir bindir hackdir)
    if(IS_ABSOLUTE "${${dir}}")
      set(relative FALSE)
    else()
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  if(relative)
    file(RELATIVE_PATH target "${hackdir}" "${bindir}/boxel")
  else()
    set(target "${bindir}/boxel")
  endif()
  set(link "$ENV{DESTDIR}${hackdir}/boxel")
  message(STATUS "Installing: ${link} -> ${target}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${hackdir}")
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
]])
string(CONFIGURE "${BOXEL_HACK_LINK_CODE}" BOXEL_HACK_LINK_CODE @ONLY)
install(CODE "${BOXEL_HACK_LINK_CODE}" COMPONENT program)

install(FILES data/boxel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT manual)

# --- The Debian package -------------------------------------------------------------------------
# Debian wants the manual page and the changelog compressed with gzip -9n (no name or time stored,
# so the same input gives the same bytes) and a copyright file beside the changelog.
set(BOXEL_GZIP_CODE [[
  foreach(pair IN ITEMS "@PROJECT_SOURCE_DIR@/data/boxel.6|@CMAKE_INSTALL_MANDIR@/man6/boxel.6.gz"
                        "@PROJECT_SOURCE_DIR@/data/deb/changelog|@CMAKE_INSTALL_DOCDIR@/changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 destination)
    set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}")
    get_filename_component(directory "${destination}" DIRECTORY)
    file(MAKE_DIRECTORY "${directory}")
    message(STATUS "Installing: ${destination}")
    execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${destination}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
    file(CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
]])
string(CONFIGURE "${BOXEL_GZIP_CODE}" BOXEL_GZIP_CODE @ONLY)
install(CODE "${BOXEL_GZIP_CODE}" COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES data/deb/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boxel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Maintainer field: whoever builds the package, as scripts/package-deb.sh finds them. Without
# it CPack refuses to make a package, rather than name someone who did not build it.
set(BOXEL_DEB_MAINTAINER "" CACHE STRING "the Debian package's maintainer, NAME <ADDRESS>")
if(BOXEL_DEB_MAINTAINER)
  set(CPACK_PACKAGE_CONTACT "${BOXEL_DEB_MAINTAINER}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mirrored rectangle outlines in shaded bands of colour")
# The extended description; CPack puts the summary above it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Boxel draws rectangle outlines in fourfold mirror symmetry on a screen of
320 x 200 pixels and 256 colours. The corners wander a pixel at a time and
every frame takes the next shade of eleven colour ramps, so the nested
outlines grow into bands of shaded colour; every 30 to 120 seconds the
screen is wiped to a new colour.
.
It runs full screen or in a window, steered by single keys, and is a
screensaver for the X screensaver daemon, listed in its settings dialog.
Headless runs are exactly reproducible and can write screenshots and
animated GIF recordings.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Dependencies from dpkg-shlibdeps, which reads every ELF file of the package, the module among
# them: so SDL and Xlib, which only the module links, are in Depends too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
# Title bars and borders for windows on Wayland compositors that draw none (as Weston).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# One package of the two components, not one package per component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
include(CPack)
