# The Windows programs under Wine, driven from Linux: a program of this build that
# `make test-windows` runs after `make windows` (not part of ctest, which does not
# build the Windows side).
file(GLOB WINE_TEST_SOURCES CONFIGURE_DEPENDS tests/windows/wine/*.cpp)
add_executable(wine_tests ${WINE_TEST_SOURCES} tests/desktop/behaviour_table.cpp tests/x11/xvfb.cpp
  tests/process/process.cpp)
target_include_directories(wine_tests PRIVATE tests)
target_compile_options(wine_tests PRIVATE ${INPUTSYNTH_WARNINGS})
target_compile_definitions(wine_tests PRIVATE
  INPUTSYNTH_WINDOWS_BUILD_DEFAULT="${CMAKE_CURRENT_SOURCE_DIR}/build-windows")
target_link_libraries(wine_tests PRIVATE inputsynth_lib GTest::gtest_main)

# The Windows figures of `make bench-windows`, on the same private Wine desktop.
add_executable(wine-bench bench/windows/wine_bench.cpp tests/windows/wine/wine.cpp
  tests/x11/xvfb.cpp tests/process/process.cpp)
target_include_directories(wine-bench PRIVATE tests)
target_compile_options(wine-bench PRIVATE ${INPUTSYNTH_WARNINGS})
target_compile_definitions(wine-bench PRIVATE
  INPUTSYNTH_WINDOWS_BUILD_DEFAULT="${CMAKE_CURRENT_SOURCE_DIR}/build-windows")
