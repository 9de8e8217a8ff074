# The Debian package: `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (the preset "package" does both). It holds what
# `cmake --install` puts in place, but the man page compressed, and adds
# what only a package installs: the stations' template units, the
# copyright file and the changelog, and the maintainer scripts that
# create the system user the units run as.

# The man page, compressed as Debian ships man pages.
install(CODE "
  set(TEVO_MAN_PAGE \"${TEVO_MAN_PAGE}\")
  set(TEVO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TEVO_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(TEVO_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(TEVO_MAN_GZIP ON)
  include(\"${PROJECT_SOURCE_DIR}/cmake/install-man-page.cmake\")"
  COMPONENT deb EXCLUDE_FROM_ALL)
# The units of one station each, enabled as `systemctl enable --now
# tevo@LEBL.timer`; systemd looks for a package's units there.
install(FILES examples/systemd/tevo@.service examples/systemd/tevo@.timer
        DESTINATION /lib/systemd/system COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT deb EXCLUDE_FROM_ALL)
# A native package (its version has no Debian revision): changelog.gz.
set(tevo_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${tevo_changelog}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog
          > ${tevo_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(tevo_changelog ALL DEPENDS ${tevo_changelog})
install(FILES ${tevo_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT deb EXCLUDE_FROM_ALL)

# The changelog's newest entry names the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog tevo_changelog_top
     LIMIT_COUNT 1)
if(NOT tevo_changelog_top MATCHES "^tevo \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog does not begin with version "
                  "${PROJECT_VERSION}: add an entry before packaging")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tevo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT
    "tevo maintainers <maintainers@users.noreply.c-seed-d644b3b7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "METAR temperature and dew-point extractor")
set(CPACK_PACKAGE_DESCRIPTION [[
tevo takes the METAR weather reports of a file that another process
keeps replacing, places each in its observation slot, and writes one
dated line per temperature and dew-point measurement through a
template into an output file. Run again and again by cron or a
systemd timer, each run takes only the reports new since the last one;
no run corrupts a file or loses a measurement, and its exit code tells
the scheduler what happened.

The package holds template units that run tevo for one station each,
as an unprivileged system user, and a bash completion.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries tevo links, as dpkg-shlibdeps finds them, and adduser for
# postinst.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/prerm
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# One package of the default components and the package's own, without the
# uncompressed man page of `cmake --install`.
set(CPACK_COMPONENTS_ALL Unspecified deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
