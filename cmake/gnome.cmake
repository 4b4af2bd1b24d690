# The GNOME desktop (src/platform/gnome/): the compositor's remote-desktop interface on
# the session bus, through sd-bus, with the layout's keymap read over Wayland by
# xkbcommon. INPUTSYNTH_GNOME: AUTO builds it where libsystemd, libwayland and
# xkbcommon are found, ON requires them, OFF leaves it out.
set(INPUTSYNTH_GNOME AUTO CACHE STRING "build the GNOME desktop: AUTO, ON or OFF")
set_property(CACHE INPUTSYNTH_GNOME PROPERTY STRINGS AUTO ON OFF)
set(INPUTSYNTH_WITH_GNOME OFF)
if(INPUTSYNTH_GNOME STREQUAL "OFF" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(GNOME_DEPS QUIET IMPORTED_TARGET libsystemd wayland-client xkbcommon)
endif()
if(NOT GNOME_DEPS_FOUND)
  if(INPUTSYNTH_GNOME STREQUAL "ON")
    message(FATAL_ERROR "INPUTSYNTH_GNOME=ON needs libsystemd-dev, libwayland-dev and "
      "libxkbcommon-dev")
  endif()
  message(STATUS "GNOME desktop left out: needs libsystemd-dev, libwayland-dev and "
    "libxkbcommon-dev")
  return()
endif()
set(INPUTSYNTH_WITH_GNOME ON)

file(GLOB GNOME_SOURCES CONFIGURE_DEPENDS src/platform/gnome/*.cpp)
add_library(inputsynth_gnome STATIC ${GNOME_SOURCES})
target_compile_options(inputsynth_gnome PRIVATE ${INPUTSYNTH_WARNINGS})
target_link_libraries(inputsynth_gnome PUBLIC inputsynth_lib PkgConfig::GNOME_DEPS)
