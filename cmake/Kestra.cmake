# Each folder of the layout is one library whose sources are the .cpp files in
# it (sub-folders included, unless they are libraries of their own). A file named
# main.cpp is left out: folders that hold a program add it themselves.
# EXCLUDE_REGEX leaves out the files whose paths match (files that form a
# library of their own beside the folder's).
function(kestra_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE_DIRS;EXCLUDE_REGEX" ${ARGN})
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
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per folder of tests/, from every .cpp in it. GUI test
# programs get the offscreen main; the others gtest_main. PREFIX puts a text in
# front of every test name (so "ctest -R <prefix>" selects the folder's tests).
function(kestra_test name)
  cmake_parse_arguments(ARG "GUI" "PREFIX" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} kestra_gui_test_main GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE kestra_testsupport)
  # Paths reach the tests through the environment that the CTest presets set
  # (KESTRA_SOURCE_DIR, KESTRA_BINARY_DIR), never through compile flags, so
  # object files do not depend on where the tree was cloned.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}"
    PROPERTIES TIMEOUT 300)
endfunction()
