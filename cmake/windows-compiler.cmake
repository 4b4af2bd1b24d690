# The compiler settings of the Windows build, read before any target is made so that
# every library has them.
enable_language(C)

if(MSVC)
  # Not checked on this project's own machines, so warnings are not made errors.
  set(INPUTSYNTH_WARNINGS /W4 /permissive-)
  add_compile_options(/utf-8)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  # The parser built from its source was made before this file was read.
  if(TARGET simdjson_bundled)
    set_property(TARGET simdjson_bundled PROPERTY MSVC_RUNTIME_LIBRARY ${CMAKE_MSVC_RUNTIME_LIBRARY})
  endif()
  set(INPUTSYNTH_PROGRAM_LINK "")
else()
  # Everything in the .exe: it runs on a machine with nothing but Windows.
  set(INPUTSYNTH_PROGRAM_LINK -static)
endif()
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0A00 WINVER=0x0A00)
