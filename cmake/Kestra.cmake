# Build speed: precompiled headers.
#
# Every library and test program precompiles the headers nearly all of its files
# include (the standard library; Qt Widgets where it uses Qt; GoogleTest and
# GoogleMock in tests). Targets of one kind share one precompiled header, built
# once by a small host target of that kind; the position-independent libraries
# are a kind of their own (libpic), and a target whose flags differ otherwise
# from its host's (gcc then ignores the shared header) gets one of its own
# (OWN_PCH).
# -DKESTRA_PCH=OFF builds every file alone, which finds a missing #include.
set(KESTRA_PCH_STD
    <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view> <thread>
    <unordered_map> <utility> <vector>)
set(KESTRA_PCH_QT
    <QAction> <QApplication> <QComboBox> <QLabel> <QLineEdit> <QMdiArea> <QMenu> <QPointer> <QPushButton>
    <QToolBar> <QVBoxLayout> <QWidget>)
set(KESTRA_PCH_TEST <gmock/gmock.h> <gtest/gtest.h>)

# Flags for a target that builds or uses a precompiled header. clang: without
# its time stamp the header is the same file in every build, so ccache can hit
# on the files that use it. gcc before 13 forgets the "#pragma GCC diagnostic"
# lines of headers it precompiled, so the standard library's own silencing of
# these flow warnings (false positives inside <string> at -O3) is lost in every
# file that uses the precompiled header.
function(kestra_pch_flags target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# kestra_test_code(TARGET): TARGET is test code. In the optimised builds (the
# release build and the sanitizer builds) the code under test keeps its
# optimisation, but the tests themselves are built without: they run once, and
# optimising the expansions of the test and mock macros costs about three times
# the compile time of an unoptimised build (more with the sanitizers'
# instrumentation, which sees every access and every call the macros expand
# to). The sanitizers check unoptimised code as well as optimised. The
# precompiled header of the test kinds is built the same way, or gcc would not
# take it.
function(kestra_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O0>)
endfunction()

function(kestra_pch_headers kind out)
  set(headers ${KESTRA_PCH_STD})
  if(kind MATCHES "^qt")
    list(APPEND headers ${KESTRA_PCH_QT})
  endif()
  if(kind MATCHES "test$")
    list(APPEND headers ${KESTRA_PCH_TEST})
  endif()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# kestra_pch_host(KIND OUT): the target holding the shared precompiled header of
# KIND (lib, qtlib, test, qttest; a kind ending in "pic" is built
# position-independent), created on first use.
function(kestra_pch_host kind out)
  set(host kestra_pch_${kind})
  if(NOT TARGET ${host})
    set(src ${PROJECT_BINARY_DIR}/kestra_pch/${kind}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// Builds the shared precompiled header.\n")
    endif()
    add_library(${host} OBJECT ${src})
    if(kind MATCHES "^qt")
      target_link_libraries(${host} PRIVATE Qt6::Widgets)
    endif()
    if(kind MATCHES "test$")
      target_link_libraries(${host} PRIVATE GTest::gmock GTest::gtest)
      kestra_test_code(${host})
    endif()
    set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    if(kind MATCHES "pic$")
      set_property(TARGET ${host} PROPERTY POSITION_INDEPENDENT_CODE ON)
    endif()
    kestra_pch_headers(${kind} headers)
    target_precompile_headers(${host} PRIVATE ${headers})
    kestra_pch_flags(${host})
  endif()
  set(${out} ${host} PARENT_SCOPE)
endfunction()

# kestra_speed(TARGET KIND [OWN_PCH]): precompiled headers for TARGET, whose
# headers are those of KIND.
function(kestra_speed target kind)
  cmake_parse_arguments(ARG "OWN_PCH" "" "" ${ARGN})
  if(NOT KESTRA_PCH)
    return()
  endif()
  if(ARG_OWN_PCH)
    kestra_pch_headers(${kind} headers)
    target_precompile_headers(${target} PRIVATE ${headers})
  else()
    kestra_pch_host(${kind} host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
  kestra_pch_flags(${target})
endfunction()

# Build speed: unity builds. A library or test program compiles its .cpp files
# in batches of KESTRA_UNITY_BATCH, each batch one translation unit that
# includes them in turn, so the headers they share are read once a batch
# instead of once a file. The batch files include the sources by their paths
# from the source root (found through its include directory), never by
# absolute paths, so ccache still hits in another clone of the tree. The files
# of one target therefore keep their file-local names (anonymous namespaces,
# statics) distinct, and a header-level "using namespace" must not make two
# names ambiguous. -DKESTRA_UNITY=OFF compiles every file on its own.
set(KESTRA_UNITY_BATCH 8 CACHE STRING "Source files a unity batch holds")

function(kestra_unity target)
  if(NOT KESTRA_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(cpps)
  foreach(s IN LISTS srcs)
    if(s MATCHES "\\.cpp$")
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND cpps ${abs})
    endif()
  endforeach()
  list(LENGTH cpps count)
  if(count LESS 2)
    return()
  endif()
  list(SORT cpps)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(batches)
  set(text "")
  set(inBatch 0)
  set(index 0)
  foreach(s IN LISTS cpps)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${s})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    if(inBatch EQUAL KESTRA_UNITY_BATCH)
      file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${text}" @ONLY)
      list(APPEND batches ${dir}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(text "")
      set(inBatch 0)
    endif()
  endforeach()
  if(inBatch GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/batch_${index}.cpp CONTENT "${text}" @ONLY)
    list(APPEND batches ${dir}/batch_${index}.cpp)
  endif()
  set_source_files_properties(${cpps} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc warns of a class with a base from an anonymous namespace unless both
    # are in the main file; in a batch no source is the main file, so a test
    # fixture in an anonymous namespace would warn in every test of it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kestra_without_qt(TARGET): TARGET uses no Qt, so Qt's code generators skip
# it (each would otherwise scan its files and compile an empty file of
# generated code for it).
function(kestra_without_qt target)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

# Each folder of the layout is one library whose sources are the .cpp files in
# it (sub-folders included, unless they are libraries of their own). A file named
# main.cpp is left out: folders that hold a program add it themselves.
# EXCLUDE_REGEX leaves out the files whose paths match (files that form a
# library of their own beside the folder's). PIC: position-independent code,
# for a library that a plugin (a shared object) takes in.
function(kestra_library name)
  cmake_parse_arguments(ARG "PIC" "" "DEPS;EXCLUDE_DIRS;EXCLUDE_REGEX" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(d IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${d}/")
  endforeach()
  foreach(r IN LISTS ARG_EXCLUDE_REGEX)
    list(FILTER srcs EXCLUDE REGEX "${r}")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    # The moc step reruns only when a file it scanned before changes, so a
    # header new to the folder (after a pull or a merge) would never get its
    # moc file in an existing build directory: when the folder's file list
    # differs from the last configure's, its time stamp goes, and it reruns.
    if(CMAKE_AUTOMOC)
      set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
      set(old_list "")
      if(EXISTS ${list_file})
        file(READ ${list_file} old_list)
      endif()
      if(NOT old_list STREQUAL "${srcs}")
        file(WRITE ${list_file} "${srcs}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
      endif()
    endif()
    set(kind lib)
    if(kestra_platform_ui IN_LIST ARG_DEPS OR Qt6::Widgets IN_LIST ARG_DEPS)
      set(kind qtlib)
    else()
      kestra_without_qt(${name})
    endif()
    kestra_unity(${name})
    if(ARG_PIC)
      # Its flags differ from the other libraries': the header of the
      # position-independent ones.
      set_property(TARGET ${name} PROPERTY POSITION_INDEPENDENT_CODE ON)
      kestra_speed(${name} ${kind}pic)
    else()
      kestra_speed(${name} ${kind})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per folder of tests/, from every .cpp in it. GUI test
# programs get the offscreen main; the others gtest_main. CTest runs each
# program as one test named after it ("ctest -R test_terminal_tables"); with
# -DKESTRA_TEST_EACH=ON every GoogleTest test is a CTest test of its own, in its
# own process, named with PREFIX in front ("ctest -R <prefix>" selects the
# folder's tests).
# kestra_test(NAME [GUI] [XSERVER] [PREFIX P] [DEPS ...]): one test program of
# the .cpp files of the folder. GUI: a QApplication main (offscreen unless
# told otherwise). XSERVER: the program runs on an X server of its own (a
# fresh Xvfb, tests/common/run-under-xvfb.sh), for what only a real display
# shows: what reaches the screen, window placement on a screen. SPLIT
# PART=FILTER...: the tests FILTER selects run as a CTest test of their own,
# NAME_PART, side by side with the rest (a sweep too long for one program's
# run); NAME runs the others.
function(kestra_test name)
  cmake_parse_arguments(ARG "GUI;XSERVER" "PREFIX" "DEPS;SPLIT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Under ThreadSanitizer only the tests of the threaded code, and under
  # AddressSanitizer only the window tests among the window programs' files,
  # are built and run (both lists in tests/CMakeLists.txt).
  set(listed)
  if(KESTRA_SANITIZE STREQUAL "thread")
    set(listed KESTRA_TSAN_TESTS)
  elseif(KESTRA_SANITIZE STREQUAL "address" AND ARG_GUI)
    set(listed KESTRA_ASAN_GUI_TESTS)
  endif()
  if(listed)
    set(kept)
    foreach(f IN LISTS srcs)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${f})
      if(rel IN_LIST ${listed})
        list(APPEND kept ${f})
      endif()
    endforeach()
    set(srcs ${kept})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # The files it was built of, for kestra_test_starts.
  set(files)
  foreach(f IN LISTS srcs)
    get_filename_component(file ${f} NAME)
    list(APPEND files ${file})
  endforeach()
  set_property(TARGET ${name} PROPERTY KESTRA_TEST_FILES ${files})
  kestra_unity(${name})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} kestra_gui_test_main GTest::gmock)
    set(kind qttest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
    set(kind test)
    kestra_without_qt(${name})
  endif()
  # kestra_test_progress: the program notes the test it is in, so that a run
  # that crashes, hangs or stops on a sanitizer's report is named with that
  # test although its output is brief (tests/common/TestProgress.cpp).
  target_link_libraries(${name} PRIVATE kestra_testsupport kestra_test_progress)
  kestra_test_code(${name})
  kestra_speed(${name} ${kind})
  # Paths reach the tests through the environment that the CTest presets set
  # (KESTRA_SOURCE_DIR, KESTRA_BINARY_DIR), never through compile flags, so
  # object files do not depend on where the tree was cloned.
  set(run)
  if(ARG_XSERVER)
    set(run ${PROJECT_SOURCE_DIR}/tests/common/run-under-xvfb.sh)
    # Each test of the program, when run alone, gets its X server too.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${run})
  endif()
  if(KESTRA_TEST_EACH)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}"
      PROPERTIES TIMEOUT 300)
  else()
    # The whole program is one CTest test: starting a process per test cost
    # more than the tests themselves (a sanitizer test program takes about half
    # a second to start). A failure prints only the failing tests; the test a
    # crash or a time-out stopped it in is in its progress file.
    set(others)
    foreach(split IN LISTS ARG_SPLIT)
      string(REPLACE "=" ";" pair "${split}")
      list(GET pair 0 part)
      list(GET pair 1 filter)
      add_test(NAME ${name}_${part} COMMAND ${run} $<TARGET_FILE:${name}> --gtest_brief=1 --gtest_filter=${filter})
      set_tests_properties(${name}_${part} PROPERTIES TIMEOUT 900)
      if(others)
        set(others "${others}:${filter}")
      else()
        set(others "${filter}")
      endif()
    endforeach()
    if(others)
      add_test(NAME ${name} COMMAND ${run} $<TARGET_FILE:${name}> --gtest_brief=1 --gtest_filter=-${others})
    else()
      add_test(NAME ${name} COMMAND ${run} $<TARGET_FILE:${name}> --gtest_brief=1)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  endif()
endfunction()

# kestra_test_under_a_window_manager(TEST FILTER): the tests of the X server
# program TEST that FILTER selects run once more, with a window manager on
# their X server (openbox, tests/common/run-under-xvfb.sh), as a CTest test
# named TEST_under_a_window_manager.
function(kestra_test_under_a_window_manager test filter)
  if(NOT TARGET ${test})
    return()
  endif()
  add_test(NAME ${test}_under_a_window_manager
    COMMAND ${CMAKE_COMMAND} -E env KESTRA_XVFB_WINDOW_MANAGER=openbox
      ${PROJECT_SOURCE_DIR}/tests/common/run-under-xvfb.sh $<TARGET_FILE:${test}> --gtest_brief=1
      --gtest_filter=${filter})
  set_tests_properties(${test}_under_a_window_manager PROPERTIES TIMEOUT 900)
endfunction()

# kestra_test_on_a_screen(TEST SIZE FILTER [NAME PART]): the tests of the X
# server program TEST that FILTER selects run once more on an X server whose
# screen is SIZE ("1024x768"), without and with a window manager (openbox),
# as the CTest tests TEST_on_SIZE and TEST_on_SIZE_under_a_window_manager
# (TEST_PART_on_SIZE... with a NAME, for a second set on the same size).
function(kestra_test_on_a_screen test size filter)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  if(NOT TARGET ${test})
    return()
  endif()
  set(name ${test})
  if(ARG_NAME)
    set(name ${test}_${ARG_NAME})
  endif()
  add_test(NAME ${name}_on_${size}
    COMMAND ${CMAKE_COMMAND} -E env KESTRA_XVFB_SCREEN=${size}x24
      ${PROJECT_SOURCE_DIR}/tests/common/run-under-xvfb.sh $<TARGET_FILE:${test}> --gtest_brief=1
      --gtest_filter=${filter})
  add_test(NAME ${name}_on_${size}_under_a_window_manager
    COMMAND ${CMAKE_COMMAND} -E env KESTRA_XVFB_SCREEN=${size}x24 KESTRA_XVFB_WINDOW_MANAGER=openbox
      ${PROJECT_SOURCE_DIR}/tests/common/run-under-xvfb.sh $<TARGET_FILE:${test}> --gtest_brief=1
      --gtest_filter=${filter})
  set_tests_properties(${name}_on_${size} ${name}_on_${size}_under_a_window_manager PROPERTIES TIMEOUT 900)
endfunction()

# kestra_test_starts(TEST PROGRAM... [FOR FILE...]): tests of TEST start the
# programs named (the downloader, a server double, a child that crashes on
# purpose) or load them (a plug-in), so they are built before TEST. FOR names
# the files of the test folder whose tests do: where a sanitizer pass keeps
# none of them, TEST is built without the programs. Nothing is built for a
# test program the pass leaves out.
function(kestra_test_starts test)
  cmake_parse_arguments(ARG "" "" "FOR" ${ARGN})
  foreach(f IN LISTS ARG_FOR)
    # A renamed file would drop the program from every build's test.
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      message(FATAL_ERROR "kestra_test_starts(${test}) names ${f}, which is not in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endforeach()
  if(NOT TARGET ${test})
    return()
  endif()
  if(ARG_FOR)
    get_target_property(files ${test} KESTRA_TEST_FILES)
    set(used OFF)
    foreach(f IN LISTS ARG_FOR)
      if(f IN_LIST files)
        set(used ON)
      endif()
    endforeach()
    if(NOT used)
      return()
    endif()
  endif()
  add_dependencies(${test} ${ARG_UNPARSED_ARGUMENTS})
endfunction()
