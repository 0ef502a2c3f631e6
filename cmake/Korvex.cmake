# Shared build helpers: folder selection, test registration, benchmarks.

# True when FOLDER (a path relative to the source root) is selected by KORVEX_COMPONENTS.
function(korvex_component_enabled folder out)
  if(KORVEX_COMPONENTS STREQUAL "all")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(c IN LISTS KORVEX_COMPONENTS)
    string(LENGTH "${c}" clen)
    string(LENGTH "${folder}" flen)
    # c selects folder when folder == c, folder is below c, or c is below folder
    if(folder STREQUAL c)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(flen GREATER clen)
      string(SUBSTRING "${folder}" 0 ${clen} head)
      math(EXPR nextpos "${clen}")
      string(SUBSTRING "${folder}" ${nextpos} 1 sep)
      if(head STREQUAL c AND sep STREQUAL "/")
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
    if(clen GREATER flen)
      string(SUBSTRING "${c}" 0 ${flen} head)
      string(SUBSTRING "${c}" ${flen} 1 sep)
      if(head STREQUAL folder AND sep STREQUAL "/")
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# add_subdirectory for a folder below the current source dir, when it exists and is selected.
# Test folders are left out of the fuzzing build, which has only the fuzz targets.
function(korvex_add_folder dir)
  if(KORVEX_FUZZ AND dir STREQUAL "tests")
    return()
  endif()
  set(path "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  if(NOT EXISTS "${path}/CMakeLists.txt")
    return()
  endif()
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
  korvex_component_enabled("${rel}" folder_enabled)
  if(folder_enabled)
    add_subdirectory("${path}")
  endif()
endfunction()

# The top folder of the current source dir: the CTest label of its tests.
function(korvex_top_folder out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

# korvex_gtest(NAME SOURCES... [LIBS ...] [LABELS ...] [ENV VAR=VALUE ...])
# A GoogleTest executable (in build/bin/tests) whose cases are registered with CTest, labelled
# with the top folder so that `ctest -L <folder>` runs them.
function(korvex_gtest name)
  if(KORVEX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  korvex_top_folder(top)
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
  target_compile_definitions(${name} PRIVATE
    KORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KORVEX_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${top};${A_LABELS}" ENVIRONMENT "${A_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# korvex_benchmark(NAME SOURCES... [LIBS ...]): a Google Benchmark program in build/bin/bench,
# never registered with CTest.
function(korvex_benchmark name)
  if(NOT KORVEX_BENCH)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: skipping ${name}")
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/bench)
  target_compile_definitions(${name} PRIVATE
    KORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KORVEX_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    BENCH_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# korvex_fuzzer(NAME SOURCES... [LIBS ...] [CORPUS dir...])
# A fuzz target: sources defining LLVMFuzzerTestOneInput (and optionally LLVMFuzzerInitialize).
# In the normal build it is linked with a replay driver and registered with CTest: it runs once
# over every file of its seed corpora and of its saved crashers (tests/fuzz-regress/NAME/), so a
# crasher found once stays fixed. With KORVEX_FUZZ=ON (a clang build) it is a libFuzzer program
# in build/bin/fuzz, and scripts/fuzz runs it with the same corpora.
function(korvex_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  korvex_top_folder(top)
  set(corpora)
  foreach(c IN LISTS A_CORPUS)
    if(IS_ABSOLUTE "${c}")
      list(APPEND corpora "${c}")
    else()
      list(APPEND corpora "${CMAKE_CURRENT_SOURCE_DIR}/${c}")
    endif()
  endforeach()
  set(regress "${CMAKE_CURRENT_SOURCE_DIR}/fuzz-regress/${name}")
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(KORVEX_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/fuzz)
    # scripts/fuzz reads the seed folders from this list, one per line.
    string(REPLACE ";" "\n" lines "${corpora};${regress}")
    file(WRITE "${CMAKE_BINARY_DIR}/bin/fuzz/${name}.corpora" "${lines}\n")
  else()
    target_link_libraries(${name} PRIVATE korvex_fuzz_replay)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
    add_test(NAME ${name}.replay COMMAND ${name} ${corpora} ${regress})
    set_tests_properties(${name}.replay PROPERTIES LABELS "${top};fuzz" TIMEOUT 600)
  endif()
endfunction()
