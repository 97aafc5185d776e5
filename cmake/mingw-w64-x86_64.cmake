# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads compilers,
# which have std::thread and std::mutex). Used for Qt, GoogleTest and tcoder alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TCODER_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TCODER_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TCODER_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TCODER_MINGW}-windres)
set(CMAKE_AR ${TCODER_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TCODER_MINGW}-ranlib CACHE FILEPATH "")

# Libraries and packages come only from the target's own trees: the mingw-w64 headers and
# libraries, and the prefixes built for Windows that CMAKE_PREFIX_PATH names (Qt,
# GoogleTest), so that nothing of the build machine's own Qt or GoogleTest is picked up.
# Programs (moc, rcc, wine) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${TCODER_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
