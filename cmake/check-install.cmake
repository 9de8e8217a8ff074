# CTest: installs the build into a fresh folder and checks that it holds
# exactly the executable, the man page and the documentation, the latter
# two as they are in the source tree. The folder is removed afterwards.
#
# cmake -D BUILD_DIR=<build folder> -D SOURCE_DIR=<source folder>
#       -D PREFIX=<folder to install into> -D EXECUTABLE=<tevo's file name>
#       -P check-install.cmake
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

set(copies
    share/man/man1/tevo.1=man/tevo.1
    share/doc/tevo/README.md=README.md
    share/doc/tevo/docs/robustness.md=docs/robustness.md
    share/doc/tevo/examples/tevo.ini=examples/tevo.ini
    share/doc/tevo/examples/systemd/tevo.service=examples/systemd/tevo.service
    share/doc/tevo/examples/systemd/tevo.timer=examples/systemd/tevo.timer)
set(expected bin/${EXECUTABLE})
set(problems "")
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
