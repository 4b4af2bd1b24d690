# The Windows programs: inputsynth.exe through SendInput, the unit tests and the
# Windows test programs, built with MinGW (natively, or cross from Linux with
# cmake/mingw-w64.cmake) or with MSVC, on the libraries of CMakeLists.txt (their
# compiler settings: cmake/windows-compiler.cmake). The POSIX-only tools are not built
# here.
message(STATUS "Windows desktop: built")
file(GLOB WINDOWS_SOURCES CONFIGURE_DEPENDS src/platform/windows/*.cpp)
list(REMOVE_ITEM WINDOWS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/windows/main.cpp)
add_library(inputsynth_windows STATIC ${WINDOWS_SOURCES})
target_compile_options(inputsynth_windows PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(inputsynth_windows PUBLIC inputsynth_platform user32 advapi32)

add_executable(inputsynth src/platform/windows/main.cpp)
target_compile_options(inputsynth PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(inputsynth PRIVATE inputsynth_lib inputsynth_windows)
target_link_options(inputsynth PRIVATE ${INPUTSYNTH_PROGRAM_LINK})
# Checked as it is linked, since the cross build runs no tests: the program carries
# no symbol of the simulated desktop.
if(CMAKE_NM)
  add_custom_command(TARGET inputsynth POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DNM=${CMAKE_NM}" "-DPROGRAM=$<TARGET_FILE:inputsynth>"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/no-simulator.cmake
    VERBATIM)
endif()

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
  target_link_libraries(unit_tests PRIVATE inputsynth_windows inputsynth_simulator inputsynth_lib
    GTest::gtest_main GTest::gmock)
  target_link_options(unit_tests PRIVATE ${INPUTSYNTH_PROGRAM_LINK})
  if(NOT CMAKE_CROSSCOMPILING)
    include(GoogleTest)
    gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endif()
