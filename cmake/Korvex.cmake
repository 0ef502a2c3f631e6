# Shared build helpers: folder selection, test registration, benchmarks.

# Tests, benchmarks, fuzz targets and test helpers are built warning-free like everything else,
# but KORVEX_WERROR (CI) makes only product code fail on a warning.
function(korvex_not_product target)
  if(KORVEX_WERROR)
    target_compile_options(${target} PRIVATE -Wno-error)
  endif()
endfunction()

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
  korvex_not_product(${name})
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
  korvex_not_product(${name})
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
  korvex_not_product(${name})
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

# ---- where things land, built and installed ---------------------------------------------------
# The build tree mirrors the install: user programs in bin/, shared libraries in lib/, VPI modules
# in lib/qbl/, data in share/. Every installed binary finds its libraries through a run path
# relative to itself ($ORIGIN), the same in the build tree and in the install, so either works
# wherever it is moved, and programs find their data relative to their own location. Test and
# developer tools stay out of bin/.

# korvex_install_program(TARGET...): user programs, built into build/bin and installed to bin/.
function(korvex_install_program)
  foreach(t IN LISTS ARGN)
    set_target_properties(${t} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      INSTALL_RPATH "$ORIGIN/../lib" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${t} RUNTIME DESTINATION bin)
    set_property(GLOBAL APPEND PROPERTY KORVEX_PROGRAMS ${t})
  endforeach()
endfunction()

# korvex_install_library(TARGET...): shared libraries, built into build/lib and installed to lib/.
function(korvex_install_library)
  foreach(t IN LISTS ARGN)
    set_target_properties(${t} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
      INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${t} LIBRARY DESTINATION lib)
    set_property(GLOBAL APPEND PROPERTY KORVEX_LIBRARIES ${t})
  endforeach()
endfunction()

# korvex_install_vpi_module(TARGET...): VPI modules (NAME.vpi), built into build/lib/qbl and
# installed to lib/qbl/, where the run time looks for them beside its own library.
function(korvex_install_vpi_module)
  foreach(t IN LISTS ARGN)
    set_target_properties(${t} PROPERTIES PREFIX "" SUFFIX ".vpi"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/qbl
      INSTALL_RPATH "$ORIGIN/.." BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${t} LIBRARY DESTINATION lib/qbl)
    set_property(GLOBAL APPEND PROPERTY KORVEX_LIBRARIES ${t})
  endforeach()
endfunction()

# korvex_install_data(DESTINATION share/NAME[/...] FILES file... | DIRECTORY dir)
# Data read by the programs: copied into the same place below the build tree when cmake runs
# (and again whenever a file changes) and installed below the prefix. A DIRECTORY is taken
# whole, with its subfolders.
function(korvex_install_data)
  cmake_parse_arguments(A "" "DESTINATION;DIRECTORY" "FILES" ${ARGN})
  if(NOT A_DESTINATION MATCHES "^share(/|$)")
    message(FATAL_ERROR "korvex_install_data: data goes below share/, not ${A_DESTINATION}")
  endif()
  set(pairs)
  foreach(f IN LISTS A_FILES)
    get_filename_component(abs "${f}" ABSOLUTE)
    get_filename_component(name "${f}" NAME)
    list(APPEND pairs "${abs}|${name}")
  endforeach()
  if(A_DIRECTORY)
    get_filename_component(dir "${A_DIRECTORY}" ABSOLUTE)
    file(GLOB_RECURSE found LIST_DIRECTORIES false CONFIGURE_DEPENDS "${dir}/*")
    foreach(abs IN LISTS found)
      file(RELATIVE_PATH rel "${dir}" "${abs}")
      list(APPEND pairs "${abs}|${rel}")
    endforeach()
  endif()
  foreach(p IN LISTS pairs)
    string(REPLACE "|" ";" p "${p}")
    list(GET p 0 abs)
    list(GET p 1 rel)
    configure_file("${abs}" "${CMAKE_BINARY_DIR}/${A_DESTINATION}/${rel}" COPYONLY)
    get_filename_component(sub "${rel}" DIRECTORY)
    install(FILES "${abs}" DESTINATION "${A_DESTINATION}/${sub}")
  endforeach()
endfunction()

# korvex_test_program(NAME SOURCES... [LIBS ...]): a helper program that tests run (never
# installed), built beside the test binaries in build/bin/tests; testkit::run finds it there.
function(korvex_test_program name)
  if(KORVEX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  korvex_not_product(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
endfunction()

# Executable and shared-library targets below DIR, recursively.
function(korvex_collect_binaries dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subdirs)
    korvex_collect_binaries("${s}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Writes build/korvex-layout.txt: one line per built binary, "KIND<tab>NAME<tab>PATH", where KIND
# is program or library for what is installed and other for the rest (tests, tools,
# benchmarks, fuzz targets, test fixtures). The layout and install tests read it.
function(korvex_write_layout)
  korvex_collect_binaries("${PROJECT_SOURCE_DIR}" all)
  get_property(programs GLOBAL PROPERTY KORVEX_PROGRAMS)
  get_property(libraries GLOBAL PROPERTY KORVEX_LIBRARIES)
  set(lines "")
  foreach(t IN LISTS all)
    set(kind other)
    if(t IN_LIST programs)
      set(kind program)
    elseif(t IN_LIST libraries)
      set(kind library)
    endif()
    string(APPEND lines "${kind}\t${t}\t$<TARGET_FILE:${t}>\n")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/korvex-layout.txt" CONTENT "${lines}")
endfunction()
