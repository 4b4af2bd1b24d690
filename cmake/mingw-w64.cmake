# Cross-building the Windows programs on Linux with mingw-w64 (64-bit; the POSIX thread
# model, whose C++ library has the std::mutex that the parser uses):
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake, or `make windows`.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(INPUTSYNTH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${INPUTSYNTH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${INPUTSYNTH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${INPUTSYNTH_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${INPUTSYNTH_MINGW_TRIPLE})
# Programs are the build machine's; libraries and headers only the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
