# Shared build helpers.

# Warnings are errors on our own code only; targets opt in here.
function(lumo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
endfunction()

# lumo_include_root(<target> [PUBLIC|PRIVATE|INTERFACE] [FOLDER <folder>])
# Gives the target an include root of its own: a folder of the build tree
# that holds only <folder> (a path from the top of the source tree; the
# folder of the calling CMakeLists.txt by default), linked to the source.
# "#include "<folder>/X.h"" then resolves for the target and for what links
# it, and no other folder of the tree does: a library reaches another's
# headers only by linking it. The scope is PUBLIC by default.
function(lumo_include_root target)
  cmake_parse_arguments(R "PUBLIC;PRIVATE;INTERFACE" "FOLDER" "" ${ARGN})
  set(scope PUBLIC)
  if(R_PRIVATE)
    set(scope PRIVATE)
  elseif(R_INTERFACE)
    set(scope INTERFACE)
  endif()
  set(folder ${R_FOLDER})
  if(NOT folder)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  string(REPLACE "/" "+" name ${folder})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  if(NOT EXISTS ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The tests' precompiled header: GoogleTest and the standard headers most
# tests include, compiled once (target lumo_test_pch) and taken by every test
# program. A precompiled header serves only compiles whose macros that its
# headers look at are the same, and most tests get glibc's feature macros from
# Poco's package: every test and the header get them (harmless in C++ builds,
# where g++ defines _GNU_SOURCE). -DLUMO_TEST_PCH=OFF compiles each test on
# its own, to see that it includes what it uses. ccache caches the compiles
# that use it while its sloppiness holds pch_defines,time_macros.
option(LUMO_TEST_PCH "Precompile the tests' common headers" ON)
set(LUMO_TEST_FEATURE_MACROS _FILE_OFFSET_BITS=64 _LARGEFILE64_SOURCE _REENTRANT _THREAD_SAFE _XOPEN_SOURCE=500)
if(LUMO_TEST_PCH)
  # Built as an executable with the tests' own flags, so that it fits them;
  # made here, before any test program reuses it.
  add_executable(lumo_test_pch ${PROJECT_SOURCE_DIR}/tests/support/PrecompiledMain.cpp)
  lumo_warnings(lumo_test_pch)
  target_link_libraries(lumo_test_pch PRIVATE GTest::gtest)
  target_compile_definitions(lumo_test_pch PRIVATE ${LUMO_TEST_FEATURE_MACROS})
  set_target_properties(lumo_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_precompile_headers(lumo_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <condition_variable> <filesystem> <fstream> <functional>
    <future> <map> <memory> <mutex> <optional> <regex> <set> <sstream> <string> <thread> <vector>)
endif()
function(lumo_test_precompiled_headers target)
  if(LUMO_TEST_PCH)
    target_compile_definitions(${target} PRIVATE ${LUMO_TEST_FEATURE_MACROS})
    target_precompile_headers(${target} REUSE_FROM lumo_test_pch)
  endif()
endfunction()

# lumo_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LOCK <resource>]
#               [SERIAL] [TIMEOUT <seconds>])
# A GoogleTest executable whose cases each run with their own temp XDG folders
# (see tests/support). LOCK names a resource that tests must not share at once
# (fixed ports, design process names, ...), so ctest -j never runs them together.
# SERIAL runs each case alone: for cases that stand in for a program on its fixed
# port, where any program of another test could reach them.
function(lumo_add_test name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  lumo_warnings(${name})
  lumo_include_root(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE lumo_test_main ${T_LIBS})
  lumo_test_precompiled_headers(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # gtest_discover_tests flattens its property list, so a value holding ";"
  # would split and unpair every property after it: one lock per test.
  list(LENGTH T_LOCK locks)
  if(locks GREATER 1)
    message(FATAL_ERROR "lumo_add_test(${name}): give one LOCK resource")
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# lumo_add_bench(<name> SOURCES <files...> [LIBS <libs...>])
function(lumo_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  lumo_warnings(${name})
  lumo_include_root(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# lumo_version(<target> [FILE_VERSION <a.b.c.d>] [PRODUCT_VERSION <a.b.c.d>])
# The version resource of a program or library: compiled into the module
# (platform::VersionInfo::own) and written beside its file as
# "<file>.version" for other programs (platform::VersionInfo::ofFile).
function(lumo_version target)
  cmake_parse_arguments(V "" "FILE_VERSION;PRODUCT_VERSION" "" ${ARGN})
  if(NOT V_FILE_VERSION)
    set(V_FILE_VERSION ${LUMO_VERSION})
  endif()
  if(NOT V_PRODUCT_VERSION)
    set(V_PRODUCT_VERSION ${V_FILE_VERSION})
  endif()
  set(text "FileVersion=${V_FILE_VERSION}\nProductVersion=${V_PRODUCT_VERSION}\n")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
    "// Generated by lumo_version().\nextern \"C\" __attribute__((visibility(\"hidden\"))) const char* const lumo_module_version =\n    \"FileVersion=${V_FILE_VERSION}\\nProductVersion=${V_PRODUCT_VERSION}\\n\";\n")
  target_sources(${target} PRIVATE ${source})
  file(GENERATE OUTPUT $<TARGET_FILE:${target}>.version CONTENT "${text}")
endfunction()

# lumo_export_only(<target> <map file>)
# A shared library that exports exactly the symbols its linker version script lists and
# leaves no symbol unresolved.
function(lumo_export_only target map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
endfunction()
