# The codes that only some versions of simdjson have (3.0 has none of them): each one
# found in the headers built against becomes a definition, so that our switches name
# every code of that version and the compiler flags one that a newer version adds.
# Found by compiling, not by version numbers, which the headers give only as
# enumerators (SIMDJSON_VERSION_MAJOR is not a macro).
include(CheckCXXSourceCompiles)
if(INPUTSYNTH_BUNDLED_SIMDJSON)
  set(CMAKE_REQUIRED_INCLUDES "${INPUTSYNTH_SIMDJSON_INCLUDE}")
  set(simdjson_headers "${INPUTSYNTH_SIMDJSON_INCLUDE}")
else()
  # The installed package's target brings its own include folders and definitions.
  set(CMAKE_REQUIRED_LIBRARIES simdjson::simdjson)
  set(simdjson_headers "simdjson ${simdjson_VERSION} in ${simdjson_DIR}")
endif()
set(CMAKE_REQUIRED_QUIET ON)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Found anew when the headers are others than last time.
if(NOT "${simdjson_headers}" STREQUAL "${INPUTSYNTH_SIMDJSON_CHECKED}")
  unset(INPUTSYNTH_SIMDJSON_HEADERS CACHE)
  foreach(name BIGINT_ERROR OUT_OF_CAPACITY BIGINT_ELEMENT)
    unset(INPUTSYNTH_SIMDJSON_${name} CACHE)
  endforeach()
  set(INPUTSYNTH_SIMDJSON_CHECKED "${simdjson_headers}" CACHE INTERNAL "")
endif()
# A code every version has: without it the checks below would prove nothing.
check_cxx_source_compiles("#include <simdjson.h>\nauto code = simdjson::SUCCESS;\n"
  INPUTSYNTH_SIMDJSON_HEADERS)
if(NOT INPUTSYNTH_SIMDJSON_HEADERS)
  message(FATAL_ERROR "simdjson.h does not compile (${simdjson_headers})")
endif()
foreach(check
    BIGINT_ERROR=simdjson::BIGINT_ERROR
    OUT_OF_CAPACITY=simdjson::OUT_OF_CAPACITY
    BIGINT_ELEMENT=simdjson::dom::element_type::BIGINT)
  string(REPLACE "=" ";" check "${check}")
  list(GET check 0 name)
  list(GET check 1 code)
  check_cxx_source_compiles("#include <simdjson.h>\nauto code = ${code};\n"
    INPUTSYNTH_SIMDJSON_${name})
  if(INPUTSYNTH_SIMDJSON_${name})
    add_compile_definitions(INPUTSYNTH_SIMDJSON_${name})
  endif()
endforeach()
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_LIBRARIES)
unset(CMAKE_REQUIRED_QUIET)
