# morvane_add_gtest(name SOURCES a.cpp ... LIBS lib ...)  a GoogleTest executable registered with CTest
# morvane_add_qtest(name SOURCES a.cpp ... LIBS lib ...)  a QtTest executable registered with CTest
# Tests find shared fixtures through MORVANE_FIXTURES_DIR and the built data folder through MORVANE_DATA_DIR.
set(MORVANE_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/../shared/fixtures)

function(_morvane_test_common name)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    MORVANE_FIXTURES_DIR="${MORVANE_FIXTURES_DIR}"
    MORVANE_DATA_DIR="${MORVANE_DATA_DIR}"
    MORVANE_TEST_BIN_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
endfunction()

function(morvane_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  _morvane_test_common(${name})
  add_test(NAME ${name} COMMAND ${name})
endfunction()

function(morvane_add_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test Qt6::Widgets)
  _morvane_test_common(${name})
  add_test(NAME ${name} COMMAND ${name} -platform xcb)
  # Mesa and Qt keep allocations of their own to the end: no leak check for widget tests.
  # Widget tests share one X display without a window manager, where focus and activation
  # would pass between windows of tests running side by side: they take turns.
  # Each keeps Qt's own settings (file-dialog history and the like) in a folder of its own, never
  # in the user's.
  set(config ${CMAKE_BINARY_DIR}/tests/config/${name})
  file(MAKE_DIRECTORY ${config})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=0;XDG_CONFIG_HOME=${config}"
    RESOURCE_LOCK x_display)
endfunction()

# morvane_add_fuzzer(name SOURCES a.cpp ... LIBS lib ... [SEEDS generator-target])
# A libFuzzer target (clang only, MORVANE_FUZZ=ON), built by the target `fuzzers`. scripts/fuzz.sh runs
# each for a bounded time on the corpus folder fuzz-corpus/<name>/ of the build tree; SEEDS names an
# executable that writes seed files into the folder given as its one argument.
if(MORVANE_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()
function(morvane_add_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT MORVANE_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  # Any sanitizer report stops the run, as a crash does.
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${name})
  if(F_SEEDS)
    add_dependencies(fuzzers ${F_SEEDS})
    set_property(GLOBAL APPEND PROPERTY MORVANE_FUZZ_SEEDS "${name}=$<TARGET_FILE:${F_SEEDS}>")
  endif()
endfunction()
