# Installation and the Debian package (`make deb`): the programs in /usr/bin, the Portuguese
# engine's library and the drive setup in /usr/lib/oraven, the voice and engine data, the
# default settings file, a desktop entry and the manual pages. The first start of an installed
# program lays out the user's drive C from these folders (platform/process/installed_setup).
include(GNUInstallDirs)
# `make deb` builds what the package holds; installing never builds the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(ORAVEN_BIN_DIR ${ORAVEN_INSTALL_PREFIX}/bin)
set(ORAVEN_LIB_DIR ${ORAVEN_INSTALL_PREFIX}/lib/oraven)
set(ORAVEN_DATA_DIR ${ORAVEN_INSTALL_PREFIX}/share/oraven)

configure_file(${CMAKE_SOURCE_DIR}/tools/installed-setup.in
  ${CMAKE_BINARY_DIR}/installed/oraven-setup @ONLY)

install(TARGETS rotalino telvi tlvrip RUNTIME DESTINATION bin)
install(TARGETS mbrola LIBRARY DESTINATION lib/oraven)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/setup-drive.sh
  ${CMAKE_BINARY_DIR}/installed/oraven-setup DESTINATION lib/oraven)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/player/telvi-player.sh DESTINATION lib/oraven/player)
install(FILES ${CMAKE_SOURCE_DIR}/tools/player/teclas.conf DESTINATION lib/oraven/player)
install(DIRECTORY ${CMAKE_BINARY_DIR}/voice/ DESTINATION share/oraven/voz
  PATTERN voicegen.stamp EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/brevo/ DESTINATION share/oraven/brevo)
install(FILES ${CMAKE_SOURCE_DIR}/data/Oraven.ini DESTINATION share/oraven)
install(FILES ${CMAKE_SOURCE_DIR}/data/telvi.desktop DESTINATION share/applications)

# Manual pages: hand-written roff in man/, installed compressed as Debian wants them.
set(ORAVEN_MANUALS rotalino telvi tlvrip)
set(compressed_manuals)
foreach(page ${ORAVEN_MANUALS})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/man/${page}.1 > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 VERBATIM)
  list(APPEND compressed_manuals ${out})
endforeach()
add_custom_target(manual_pages DEPENDS ${compressed_manuals})
install(FILES ${compressed_manuals} DESTINATION share/man/man1)

# Debian's copyright file and changelog, which every binary package carries (a native
# package: its changelog is changelog.gz).
set(changelog ${CMAKE_BINARY_DIR}/installed/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/data/debian/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/debian/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} ${CMAKE_SOURCE_DIR}/data/debian/copyright
  DESTINATION share/doc/oraven)
add_dependencies(manual_pages debian_changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME oraven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${ORAVEN_INSTALL_PREFIX})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "Equipe ORAVEN <equipe@oraven.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "talking IPTV channel browser and script runtime for blind users")
# CPack puts the summary first; the description is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "telvi browses the channels of IPTV playlists (M3U) in spoken menus, in
Portuguese, and plays them; tlvrip downloads a group of them. Both are
scripts of rotalino, a speaking script runtime on a talking console of
80 x 25 cells, with a Portuguese voice of its own, espeak-ng and
speech-dispatcher voices, braille through BRLTTY and screen review.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# The host libraries the programs load with dlopen on first use (platform/library) are not
# linked, so dpkg-shlibdeps never sees them: their packages are named here. test-deb.sh checks
# that each of those libraries' packages is among the dependencies.
set(ORAVEN_LOADED_LIBRARY_PACKAGES libmpv2 libfluidsynth3 libsdl2-2.0-0 libsdl2-ttf-2.0-0
  libfontconfig1 libespeak-ng1 libspeechd2 libatspi2.0-0 libbrlapi0.8 libssl3)
list(JOIN ORAVEN_LOADED_LIBRARY_PACKAGES ", " ORAVEN_LOADED_LIBRARY_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "wget, mpv, espeak-ng-data, fonts-dejavu-core, xdg-utils, ${ORAVEN_LOADED_LIBRARY_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher, timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "brltty")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://oraven.org/")
include(CPack)

# What the first start of an installed program needs to know of the package.
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/process/installed_setup.cpp
  PROPERTIES COMPILE_DEFINITIONS
  "ORAVEN_INSTALLED_BIN_DIR=\"${ORAVEN_BIN_DIR}\";ORAVEN_INSTALLED_SETUP=\"${ORAVEN_LIB_DIR}/oraven-setup\";ORAVEN_VERSION=\"${PROJECT_VERSION}\"")
