# The man page of this build, ${TEVO_MAN_PAGE}: man/tevo.1.in with the
# project's version, so that it lives in project(VERSION) alone, and the
# date of that version's release, the newest entry of packaging/changelog
# when that entry is this version, else the date of the build (which
# SOURCE_DATE_EPOCH sets for a reproducible one). Written when CMake runs,
# which a change of either file makes it do.
set(TEVO_MAN_PAGE ${PROJECT_BINARY_DIR}/man/tevo.1)
set(tevo_man_source ${PROJECT_SOURCE_DIR}/man/tevo.1.in)
set(tevo_changelog_file ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${tevo_man_source} ${tevo_changelog_file})

set(TEVO_MAN_DATE "")
file(STRINGS ${tevo_changelog_file} tevo_changelog_lines)
list(GET tevo_changelog_lines 0 tevo_changelog_first)
if(tevo_changelog_first MATCHES "^tevo \\(${PROJECT_VERSION}\\) ")
  foreach(line IN LISTS tevo_changelog_lines)
    # The entry's trailer: " -- name <address>  Tue, 15 Dec 2026 12:00:00 +0000".
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(day ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_3})
      set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND months ${CMAKE_MATCH_2} month)
      if(month GREATER_EQUAL 0)
        math(EXPR month "${month} + 1")
        if(month LESS 10)
          set(month 0${month})
        endif()
        if(day LESS 10)
          string(REGEX REPLACE "^0?" "0" day ${day})
        endif()
        set(TEVO_MAN_DATE ${year}-${month}-${day})
      endif()
      break()
    endif()
  endforeach()
endif()
if(TEVO_MAN_DATE STREQUAL "")
  string(TIMESTAMP TEVO_MAN_DATE "%Y-%m-%d" UTC)
endif()

# Only the two names: the page holds other "@" (tevo@.service).
file(READ ${tevo_man_source} tevo_man_text)
string(REPLACE "@PROJECT_VERSION@" "${PROJECT_VERSION}" tevo_man_text
       "${tevo_man_text}")
string(REPLACE "@TEVO_MAN_DATE@" "${TEVO_MAN_DATE}" tevo_man_text
       "${tevo_man_text}")
# Rewritten only when it changes, so that what depends on it is not rebuilt.
set(tevo_man_old "")
if(EXISTS ${TEVO_MAN_PAGE})
  file(READ ${TEVO_MAN_PAGE} tevo_man_old)
endif()
if(NOT tevo_man_old STREQUAL tevo_man_text)
  file(WRITE ${TEVO_MAN_PAGE} "${tevo_man_text}")
endif()
