# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# variant with POSIX threads, which std::thread and std::mutex need). Every program is linked
# statically, the C++ runtime and the thread library included, so that an .exe runs alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARQENTA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZARQENTA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARQENTA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARQENTA_MINGW_PREFIX}-windres)

# Libraries and headers come from the target's folder alone, never from this system's.
set(CMAKE_FIND_ROOT_PATH /usr/${ZARQENTA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
