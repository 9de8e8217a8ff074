# Fails when a folder of src/ includes a header of a folder above it. The
# folders are layers, from the bottom: common/, platform/, output/,
# report/, app/. A folder may use its own layer and those below it, so
# that the platform sits on common/ alone and nothing uses app/.
#
# cmake -D SOURCE_DIR=<project> -P check-layers.cmake
set(layers common platform output report app)
set(violations "")
foreach(folder IN LISTS layers)
  list(FIND layers ${folder} folder_rank)
  file(GLOB files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" used "${line}")
      list(FIND layers ${used} used_rank)
      if(used_rank GREATER folder_rank)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        string(APPEND violations "  ${name}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes of a layer above:\n${violations}")
endif()
message(STATUS "Every folder includes its own layer and those below it")
