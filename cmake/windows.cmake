# The Windows programs: inputsynth.exe through SendInput, the unit tests and the
# Windows test programs, built with MinGW (natively, or cross from Linux with
# cmake/mingw-w64.cmake) or with MSVC. The POSIX-only tools are not built here.
enable_language(C)
list(FILTER CORE_SOURCES EXCLUDE REGEX "/posix_input\\.cpp$")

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

# The input operations without the parser, and the command layer over them.
add_library(inputsynth_synth STATIC ${SYNTH_SOURCES} ${JSON_SOURCES} ${STANDIN_SOURCES})
target_include_directories(inputsynth_synth PUBLIC src)
target_compile_definitions(inputsynth_synth PUBLIC INPUTSYNTH_STANDIN)
target_compile_options(inputsynth_synth PRIVATE ${INPUTSYNTH_WARNINGS})
add_library(inputsynth_lib STATIC ${CORE_SOURCES})
target_compile_options(inputsynth_lib PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(inputsynth_lib PUBLIC inputsynth_synth simdjson::simdjson)
# The command line and the version it prints, as in the other builds.
file(GLOB CLI_SOURCES CONFIGURE_DEPENDS src/cli/*.cpp)
target_sources(inputsynth_lib PRIVATE ${CLI_SOURCES})
set_source_files_properties(src/cli/version.cpp PROPERTIES
  COMPILE_DEFINITIONS "INPUTSYNTH_VERSION=\"${PROJECT_VERSION}\"")

file(GLOB WINDOWS_SOURCES CONFIGURE_DEPENDS src/platform/windows/*.cpp)
list(REMOVE_ITEM WINDOWS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/windows/main.cpp)
list(REMOVE_ITEM WINDOWS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/windows/mingw_round.cpp)
if(MINGW)
  # Beside its callers, so that it is linked in before the C library's.
  target_sources(inputsynth_synth PRIVATE src/platform/windows/mingw_round.cpp)
endif()
add_library(inputsynth_windows STATIC ${WINDOWS_SOURCES})
target_compile_options(inputsynth_windows PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(inputsynth_windows PUBLIC inputsynth_lib user32 advapi32)

add_executable(inputsynth src/platform/windows/main.cpp)
target_compile_options(inputsynth PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(inputsynth PRIVATE inputsynth_windows)
target_link_options(inputsynth PRIVATE ${INPUTSYNTH_PROGRAM_LINK})

# The window that the tests watch, and the floor of the benchmark: SendInput alone.
add_executable(observer tests/windows/observer.cpp)
target_compile_options(observer PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(observer PRIVATE user32)
target_link_options(observer PRIVATE ${INPUTSYNTH_PROGRAM_LINK})
# The system's own Notepad or WordPad, started and read back for the menu tests.
add_executable(editor_probe tests/windows/editor_probe.cpp)
target_compile_options(editor_probe PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(editor_probe PRIVATE user32)
target_link_options(editor_probe PRIVATE ${INPUTSYNTH_PROGRAM_LINK})
add_executable(sendinput-floor bench/windows/sendinput_floor.c)
target_link_libraries(sendinput-floor PRIVATE user32)
target_link_options(sendinput-floor PRIVATE ${INPUTSYNTH_PROGRAM_LINK})

include(CTest)
if(BUILD_TESTING)
  # GoogleTest from its source (Debian's googletest, for the cross build), else installed.
  set(INPUTSYNTH_GTEST_SOURCE "" CACHE PATH "GoogleTest's source tree, built with our tests")
  if(INPUTSYNTH_GTEST_SOURCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${INPUTSYNTH_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
  file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp tests/windows/unit/*.cpp)
  add_executable(unit_tests ${UNIT_TEST_SOURCES})
  target_compile_options(unit_tests PRIVATE ${INPUTSYNTH_WARNINGS})
  target_include_directories(unit_tests PRIVATE tests/unit)
  target_link_libraries(unit_tests PRIVATE inputsynth_windows GTest::gtest_main GTest::gmock)
  target_link_options(unit_tests PRIVATE ${INPUTSYNTH_PROGRAM_LINK})
  if(NOT CMAKE_CROSSCOMPILING)
    include(GoogleTest)
    gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endif()
