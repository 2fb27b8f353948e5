# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers, in the
# flavour with POSIX threads (Qt's threads and std::thread need it). Libraries
# and headers come from the MinGW-w64 root and from the prefixes given in
# CMAKE_PREFIX_PATH (the cross-built Qt); programs run on this machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Qt's packages live outside the MinGW-w64 root.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
