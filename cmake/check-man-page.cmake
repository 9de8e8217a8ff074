# CTest: renders the man page with every groff warning on. A warning, a
# failed render or a header naming another version than the project's fails
# the test; without groff it is skipped.
#
# cmake -D GROFF=<groff or empty> -D MAN_PAGE=<file> -D VERSION=<version>
#       -P check-man-page.cmake
if(NOT GROFF)
  message("skipped: groff is not installed (Debian: groff-base)")
  return()
endif()
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -ww -z ${MAN_PAGE}
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff ended with ${result}:\n${warnings}")
endif()
file(STRINGS ${MAN_PAGE} header REGEX "^\\.TH ")
if(NOT header MATCHES "\"tevo ${VERSION}\"")
  message(FATAL_ERROR "the header names no \"tevo ${VERSION}\": ${header}")
endif()
