# Where an installation puts the program, its SDL module and the desktop's files for it.
install(TARGETS boxel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS boxel-sdl LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/boxel)
install(FILES data/boxel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The screensaver daemon's settings for the program, and the desktop's entry for it.
install(FILES data/boxel.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES data/boxel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
