# Ninja (1.11) reads a dependency path in a compiler's depfile only up to a character
# outside its set (a quote, `&`, `;`...), so under a clone path holding one every
# header looks missing and every build recompiles everything. There the compiles go
# through scripts/relative-depfile, which writes the paths inside the clone relative
# to the build folder.
if(CMAKE_GENERATOR MATCHES "Ninja" AND NOT CMAKE_HOST_WIN32)
  string(REGEX MATCH "[^-A-Za-z0-9+,/_:.~(){}%=@!# $]" unread_by_ninja
    "${CMAKE_SOURCE_DIR}${CMAKE_BINARY_DIR}")
  if(unread_by_ninja)
    foreach(lang C CXX)
      set(CMAKE_${lang}_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/scripts/relative-depfile"
        "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
    endforeach()
  endif()
endif()
