# Fails when ctest lists a parameterised case by its index or by a dump of its bytes: such names
# change from build to build and cannot be picked out with `ctest -R`. Every table names its rows
# (tests/support/CaseName.h).
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -N WORKING_DIRECTORY ${BUILD_DIR}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed:\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(unnamed)
foreach(line IN LISTS lines)
  if(line MATCHES "Test +#[0-9]+: " AND (line MATCHES "GetParam|byte object| # |/[0-9]+$"))
    list(APPEND unnamed "${line}")
  endif()
endforeach()
if(unnamed)
  list(JOIN unnamed "\n" shown)
  message(FATAL_ERROR "cases without a readable name:\n${shown}")
endif()
