# Fails when PROGRAM carries a symbol of the simulated desktop (namespace sim), which
# only the tools, tests, fuzz and bench may link:
#   cmake -DNM=path/to/nm -DPROGRAM=path/to/inputsynth -P cmake/no-simulator.cmake
if(NOT NM OR NOT PROGRAM)
  message(FATAL_ERROR "usage: cmake -DNM=NM -DPROGRAM=PROGRAM -P no-simulator.cmake")
endif()
execute_process(COMMAND "${NM}" -C "${PROGRAM}" RESULT_VARIABLE status
  OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${PROGRAM} failed (${status}): ${errors}")
endif()
# A stripped program would pass without a look: its own names must be there.
if(NOT symbols MATCHES "platform::desktop\\(\\)")
  message(FATAL_ERROR "${NM} -C ${PROGRAM} lists none of the program's own names")
endif()
# A name in namespace sim, at the start of a symbol or inside another's template
# arguments; not one that merely ends in "sim".
string(REGEX MATCHALL "[^\n]*[^A-Za-z0-9_]sim::[^\n]*" found "${symbols}")
if(found)
  list(LENGTH found count)
  list(GET found 0 first)
  message(FATAL_ERROR "${PROGRAM} carries ${count} symbols of the simulated desktop, e.g.\n${first}")
endif()
message(STATUS "${PROGRAM}: no symbol of the simulated desktop")
