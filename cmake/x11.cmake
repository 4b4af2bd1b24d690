# The X11 desktop (src/platform/x11/): posting into an X server through XTest, built on
# Linux where the X development files are (never on macOS, where Homebrew's Xlib may
# be found too).
inputsynth_desktop_option(INPUTSYNTH_X11 "X11 desktop")
set(missing "")
if(INPUTSYNTH_X11_WANTED)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND missing "a Linux build (this one is for ${CMAKE_SYSTEM_NAME})")
  else()
    find_package(X11 QUIET)
    # Each part, and the Debian package that has it.
    foreach(part X11 Xtst Xrandr Xi xkbcommon)
      string(TOLOWER "lib${part}-dev" package)
      if(part STREQUAL "X11")
        set(found X11_FOUND)
      else()
        set(found X11_${part}_FOUND)
      endif()
      if(NOT ${found})
        list(APPEND missing "${part} (${package})")
      endif()
    endforeach()
  endif()
endif()
inputsynth_desktop_found(INPUTSYNTH_X11 "X11 desktop" ${missing})

if(INPUTSYNTH_X11)
  file(GLOB X11_SOURCES CONFIGURE_DEPENDS src/platform/x11/*.cpp)
  add_library(inputsynth_x11 STATIC ${X11_SOURCES})
  target_compile_options(inputsynth_x11 PRIVATE ${INPUTSYNTH_WARNINGS})
  # XInput: what a killed run left held on the XTest devices.
  target_link_libraries(inputsynth_x11 PUBLIC inputsynth_platform X11::X11 X11::Xtst X11::Xrandr
    X11::Xi)
  # The characters of keysyms, for text typed with the keymap's own keys.
  target_link_libraries(inputsynth_x11 PUBLIC X11::xkbcommon)
  string(APPEND INPUTSYNTH_MAN_DESKTOPS ".IP \\(bu 2\nthe X display named by\n.BR DISPLAY ,\nthrough the XTest extension.\n")
endif()
