# GoogleTest: the system's package in a native build. Debian has none for mingw-w64, so a cross
# build compiles it from Debian's source package (googletest, in /usr/src/googletest) with the
# cross compiler.
if(CMAKE_CROSSCOMPILING)
  set(KTR_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
  if(NOT EXISTS ${KTR_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "${KTR_GTEST_SOURCE_DIR} holds no GoogleTest sources: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KTR_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# A Windows build made on Linux runs its tests under Wine (tests/wine/wine-run): every test
# program of one CTest run shares one throw-away prefix in the build folder, made by the fixture
# test wine_prefix_setup and removed by wine_prefix_cleanup. The tests' data folder is reached
# through Wine's drive Z:, which is the host's root.
set(KTR_TEST_DATA_DIR ${PROJECT_SOURCE_DIR}/tests/data)
set(KTR_TEST_FIXTURES "")
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(KTR_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${PROJECT_SOURCE_DIR}/tests/wine/wine-run --prefix ${KTR_WINE_PREFIX})
  endif()
  set(KTR_TEST_DATA_DIR Z:${KTR_TEST_DATA_DIR})
  set(KTR_TEST_FIXTURES wine_prefix)
  add_test(NAME wine_prefix_setup
    COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/wine-run --prefix ${KTR_WINE_PREFIX} --create)
  add_test(NAME wine_prefix_cleanup
    COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/wine-run --prefix ${KTR_WINE_PREFIX} --remove)
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 120)
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 60)
endif()

# Label "threaded" marks tests that start threads: they run in the ThreadSanitizer build, the
# others in the AddressSanitizer + UBSan build (scripts/test-all). The ThreadSanitizer build makes
# only what they need: the target ktr_threaded_tests. Label "e2e" marks the end-to-end runs in
# real time, which the quick loop (scripts/test) leaves to scripts/test-all.
add_custom_target(ktr_threaded_tests)
function(_ktr_label_test name)
  if(ARGN)
    set_tests_properties(${name} PROPERTIES LABELS "${ARGN}")
  endif()
  if("threaded" IN_LIST ARGN)
    add_dependencies(ktr_threaded_tests ${name})
  endif()
endfunction()

# ktr_add_test(NAME SOURCES ... LIBS ... [DATA] [LABELS ...] [ENV ...] [TIMEOUT s])
# One GoogleTest executable registered as one CTest test. DATA: it reads tests/data, whose folder
# it gets as KTR_TEST_DATA_DIR. Only such tests get that path on their command line: the same
# source compiled in another build folder or clone is then the same compile for ccache.
function(ktr_add_test name)
  cmake_parse_arguments(T "DATA" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(T_DATA)
    target_compile_definitions(${name} PRIVATE KTR_TEST_DATA_DIR="${KTR_TEST_DATA_DIR}")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(KTR_TEST_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${KTR_TEST_FIXTURES})
  endif()
  _ktr_label_test(${name} ${T_LABELS})
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# ktr_add_gui_test(NAME SOURCES ... LIBS ... [LABELS ...] [ENV ...] [TIMEOUT s])
# One QTest executable (QTEST_MAIN in its source), run offscreen.
function(ktr_add_gui_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ktr_app ${T_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The update dialogs' records go to the build's own folder, not the user's.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state;${T_ENV}")
  _ktr_label_test(${name} ${T_LABELS})
endfunction()
