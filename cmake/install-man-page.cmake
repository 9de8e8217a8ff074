# Installs the man page with the folders it names (its own and the
# documentation's) set to where this installation puts them. Run by
# `cmake --install`, where CMAKE_INSTALL_PREFIX is the prefix of the
# install; the page in the source tree names those of the default prefix.
#
# TEVO_MAN_PAGE: the page of the build (cmake/man-page.cmake); TEVO_BINDIR,
# TEVO_MANDIR, TEVO_DOCDIR: the folders as GNUInstallDirs gives them,
# relative to the prefix or absolute;
# TEVO_MAN_GZIP: ON to install it compressed (tevo.1.gz), as Debian does.
foreach(kind BINDIR MANDIR DOCDIR)
  if(IS_ABSOLUTE "${TEVO_${kind}}")
    set(${kind} "${TEVO_${kind}}")
  else()
    set(${kind} "${CMAKE_INSTALL_PREFIX}/${TEVO_${kind}}")
  endif()
endforeach()
file(READ "${TEVO_MAN_PAGE}" page)
string(REPLACE "/usr/local/share/man" "${MANDIR}" page "${page}")
string(REPLACE "/usr/local/share/doc/tevo" "${DOCDIR}" page "${page}")
string(REPLACE "/usr/local/bin" "${BINDIR}" page "${page}")
set(installed "$ENV{DESTDIR}${MANDIR}/man1/tevo.1")
if(TEVO_MAN_GZIP)
  # gzip -n: no name or time in the header, so that builds are the same.
  string(RANDOM LENGTH 12 suffix)
  set(plain "${installed}.${suffix}")
  file(WRITE "${plain}" "${page}")
  string(APPEND installed ".gz")
  message(STATUS "Installing: ${installed}")
  execute_process(COMMAND gzip -9n -c "${plain}" OUTPUT_FILE "${installed}"
                  RESULT_VARIABLE result)
  file(REMOVE "${plain}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ended with ${result}")
  endif()
else()
  message(STATUS "Installing: ${installed}")
  file(WRITE "${installed}" "${page}")
endif()
