# The choice of each desktop of the product. INPUTSYNTH_<NAME> is AUTO (built where
# what it needs is found), ON (the configure fails, naming what is missing) or OFF
# (left out). A desktop's file calls inputsynth_desktop_option(), looks for what it
# needs only when INPUTSYNTH_<NAME>_WANTED, then calls inputsynth_desktop_found() with
# what it did not find; from there on INPUTSYNTH_<NAME> reads ON or OFF: whether the
# desktop is built.

function(inputsynth_desktop_option var what)
  set(${var} AUTO CACHE STRING "the ${what}: AUTO (built where its files are found), ON or OFF")
  set_property(CACHE ${var} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${${var}}" choice)
  if(NOT choice MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "${var} is '${${var}}': it takes AUTO, ON or OFF")
  endif()
  set(${var}_CHOICE ${choice} PARENT_SCOPE)
  if(choice STREQUAL "OFF")
    set(${var}_WANTED OFF PARENT_SCOPE)
  else()
    set(${var}_WANTED ON PARENT_SCOPE)
  endif()
endfunction()

# The arguments after `what` name what is missing, one each; none: all was found.
function(inputsynth_desktop_found var what)
  list(JOIN ARGN "; " missing)
  if(${var}_CHOICE STREQUAL "OFF")
    message(STATUS "${what}: not built (${var}=OFF)")
    set(built OFF)
  elseif(missing)
    if(${var}_CHOICE STREQUAL "ON")
      message(FATAL_ERROR "${var}=ON, but the ${what} cannot be built; missing: ${missing}")
    endif()
    message(STATUS "${what}: not built; missing: ${missing}")
    set(built OFF)
  else()
    message(STATUS "${what}: built")
    set(built ON)
  endif()
  set(${var} ${built} PARENT_SCOPE)
endfunction()
