# Fails when a folder of src/ includes a header of a folder above it. The
# folders are layers, from the bottom: common/, platform/, output/,
# delivery/, report/, app/. A folder may use its own layer and those below
# it, so that the platform sits on common/ alone and nothing uses app/;
# delivery/ and report/ stand side by side on output/, and neither uses
# the other.
#
# Fails too when a folder but delivery/ and platform/ (which implements
# them) names the replace steps: every durable write goes through the room
# that owns them, and the others only ask it to deliver.
#
# cmake -D SOURCE_DIR=<project> -P check-layers.cmake
set(layers common platform output delivery report app)
set(side_by_side delivery report)
set(steps_owners delivery platform)
set(steps ReplaceSteps FindTarget CreateNewFile OpenExistingFile RenameFile
          SyncFolder RemoveFile ListFolder)
list(JOIN steps "|" steps_alternatives)
set(steps_regex "(^|[^A-Za-z0-9_])(${steps_alternatives})([^A-Za-z0-9_]|$)")

set(violations "")
set(step_uses "")
foreach(folder IN LISTS layers)
  list(FIND layers ${folder} folder_rank)
  list(FIND side_by_side ${folder} folder_side)
  list(FIND steps_owners ${folder} folder_owns_steps)
  file(GLOB files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" used "${line}")
      list(FIND layers ${used} used_rank)
      list(FIND side_by_side ${used} used_side)
      if(used_rank GREATER folder_rank OR
         (NOT folder_side EQUAL -1 AND NOT used_side EQUAL -1 AND
          NOT used STREQUAL folder))
        string(APPEND violations "  ${name}: ${line}\n")
      endif()
    endforeach()
    if(folder_owns_steps EQUAL -1)
      file(STRINGS ${file} uses REGEX "${steps_regex}")
      foreach(line IN LISTS uses)
        string(STRIP "${line}" line)
        string(APPEND step_uses "  ${name}: ${line}\n")
      endforeach()
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes of a layer above:\n${violations}")
endif()
if(step_uses)
  message(FATAL_ERROR
          "The replace steps outside src/delivery/ (ask delivery/ instead):\n"
          "${step_uses}")
endif()
message(STATUS "Every folder includes its own layer and those below it, "
               "and only delivery/ takes the replace steps")
