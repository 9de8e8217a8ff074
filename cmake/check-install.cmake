# CTest: installs the build into a fresh folder and checks that it holds
# exactly the executable, the man page, the documentation and the bash
# completion, as they are in the source tree but for the folders that the
# man page names, which are those of this installation; and that the installed tevo's help names them
# too (where it can run here). The folder is removed afterwards.
#
# cmake -D BUILD_DIR=<build folder> -D SOURCE_DIR=<source folder>
#       -D MAN_PAGE=<the build's man page>
#       -D PREFIX=<folder to install into> -D EXECUTABLE=<tevo's file name>
#       [-D RUN_HELP=ON] -P check-install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE ${PREFIX})
  message(FATAL_ERROR "cmake --install ended with ${result}:\n${errors}")
endif()

set(problems "")
file(READ ${MAN_PAGE} page)
string(REPLACE "/usr/local/share/man" "${PREFIX}/share/man" page "${page}")
string(REPLACE "/usr/local/share/doc/tevo" "${PREFIX}/share/doc/tevo" page
       "${page}")
string(REPLACE "/usr/local/bin" "${PREFIX}/bin" page "${page}")
file(READ ${PREFIX}/share/man/man1/tevo.1 installed_page)
if(NOT installed_page STREQUAL page)
  string(APPEND problems "share/man/man1/tevo.1 does not name ${PREFIX}\n")
endif()
if(RUN_HELP)
  execute_process(
    COMMAND ${PREFIX}/bin/${EXECUTABLE} --help
    OUTPUT_VARIABLE help
    RESULT_VARIABLE result)
  foreach(named IN ITEMS "Manual:    man ${PREFIX}/share/man/man1/tevo.1"
                         "Examples:  ${PREFIX}/share/doc/tevo/examples/")
    string(FIND "${help}" "${named}" at)
    if(at EQUAL -1 OR NOT result EQUAL 0)
      string(APPEND problems "tevo --help does not say \"${named}\":\n${help}")
    endif()
  endforeach()
endif()

set(copies
    share/doc/tevo/README.md=README.md
    share/doc/tevo/examples/tevo.ini=examples/tevo.ini
    share/doc/tevo/examples/data.metar=examples/data.metar
    share/bash-completion/completions/tevo=completion/tevo.bash)
file(GLOB examples RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/examples/feeds/*.sh
     ${SOURCE_DIR}/examples/systemd/* ${SOURCE_DIR}/examples/logrotate/*)
foreach(example IN LISTS examples)
  string(REPLACE "examples/" "" name ${example})
  list(APPEND copies share/doc/tevo/examples/${name}=${example})
endforeach()
file(GLOB docs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
foreach(doc IN LISTS docs)
  list(APPEND copies share/doc/tevo/${doc}=${doc})
endforeach()
set(expected bin/${EXECUTABLE} share/man/man1/tevo.1)
foreach(copy IN LISTS copies)
  string(REPLACE "=" ";" copy ${copy})
  list(GET copy 0 installed)
  list(GET copy 1 source)
  list(APPEND expected ${installed})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}/${installed}
            ${SOURCE_DIR}/${source}
    RESULT_VARIABLE different)
  if(different)
    string(APPEND problems "${installed} is not ${source}\n")
  endif()
endforeach()

file(GLOB_RECURSE found RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT found)
list(SORT expected)
file(REMOVE_RECURSE ${PREFIX})
if(NOT found STREQUAL expected)
  string(APPEND problems "installed:\n  ${found}\nexpected:\n  ${expected}\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
