# cmake -DBINARY=<file> -DREADELF=<readelf> [-DBUDGET=<bytes>] -P check_release_binary.cmake
#
# A release binary must need the C library alone (a libstdc++ or libgcc_s on
# the list means a C++ runtime feature or a helper crept in, which a small
# device may not have; a static one needs nothing) and, where a budget is
# set, fit in it.
file(SIZE "${BINARY}" size)
message(STATUS "${BINARY}: ${size} bytes")
if(NOT BUDGET STREQUAL "" AND size GREATER BUDGET)
    message(FATAL_ERROR "${BINARY} is ${size} bytes, over its budget of ${BUDGET}")
endif()

execute_process(COMMAND "${READELF}" -d "${BINARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} could not read ${BINARY}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
message(STATUS "needs: ${needed}")
foreach(entry IN LISTS needed)
    if(NOT entry MATCHES "\\[libc\\.so(\\.6)?\\]")
        message(FATAL_ERROR "${BINARY} needs more than the C library: ${entry}")
    endif()
endforeach()
