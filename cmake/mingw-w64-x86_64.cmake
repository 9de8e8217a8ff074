# Cross-compiles tevo for 64-bit Windows with mingw-w64 and runs what it
# builds (tests, test discovery) under Wine.
#
# The "-posix" compiler variants are used because only they provide
# std::thread and std::mutex, which GoogleTest relies on.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TEVO_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TEVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TEVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TEVO_MINGW_TRIPLET}-windres)

# Headers and libraries come from the mingw-w64 sysroot only, never from the
# build machine; programs (code generators, Wine) only from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TEVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A self-contained executable: no libgcc, libstdc++ or winpthread DLL has to
# travel with tevo.exe, and Wine needs no DLL search path to run the tests.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian installs the launcher as "wine" (which picks the 64-bit loader for a
# 64-bit program); other distributions also ship "wine64".
find_program(TEVO_WINE NAMES wine64 wine
             DOC "Wine launcher that runs the cross-built Windows programs")
if(TEVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TEVO_WINE})
endif()
