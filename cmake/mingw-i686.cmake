# Cross toolchain for the Windows program: 32-bit MinGW-w64 from Debian's
# g++-mingw-w64-i686 (the win32 thread model, so no winpthread is needed).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(HOTFIX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${HOTFIX_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${HOTFIX_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${HOTFIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HOTFIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The same sources give the same exe in any folder: file names in the
# objects are relative to the source and build trees. (The link options
# that leave out the time stamp are in windows-program.cmake.)
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=src/ -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
