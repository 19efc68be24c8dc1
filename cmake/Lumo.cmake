# Shared build helpers.

# Warnings are errors on our own code only; targets opt in here.
function(lumo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# lumo_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LOCK <resources...>]
#               [TIMEOUT <seconds>])
# A GoogleTest executable whose cases each run with their own temp XDG folders
# (see tests/support). LOCK names resources that tests must not share at once
# (fixed ports, the X display numbers, ...), so ctest -j never runs them together.
function(lumo_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  lumo_warnings(${name})
  target_link_libraries(${name} PRIVATE lumo_test_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # One variable per property: a ";" inside a value would split it in the property list
  # that gtest_discover_tests flattens, and every property after it would lose its pairing.
  set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "LUMO_BIN_DIR=${LUMO_BIN_DIR}"
      ENVIRONMENT_MODIFICATION "LUMO_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_LOCK}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# lumo_add_bench(<name> SOURCES <files...> [LIBS <libs...>])
function(lumo_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  lumo_warnings(${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
