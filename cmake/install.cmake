# cmake --install: the program, its manual page (compressed), and under the
# documentation folder the README, the changelog, the copyright file and the
# demo project. Only the demo's list and sources go in, never a log or side
# file left by running the demo in place.
include(GNUInstallDirs)

install(TARGETS mirdax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/mirdax.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/changelog.gz
              ${PROJECT_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

file(GLOB demo_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/demo/*.hc)
install(FILES ${PROJECT_SOURCE_DIR}/examples/demo/progs.src ${demo_sources}
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/demo)
