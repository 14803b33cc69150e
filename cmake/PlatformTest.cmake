# Helpers for the GoogleTest binaries under tests/.

# add_platform_test(<name> SOURCES ... LIBS ... [RESOURCE_LOCK <lock>] [PROPERTIES ...]): a GoogleTest binary, every
# case in its own process, labelled with its name, and with `threads` when the name is in
# PLATFORM_THREAD_TESTS (tests/CMakeLists.txt). RESOURCE_LOCK serialises tests that share something
# outside the process (a port); PROPERTIES are further test properties of every case.
function(add_platform_test name)
  cmake_parse_arguments(PT "" "RESOURCE_LOCK" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  target_link_libraries(${name} PRIVATE platform_warnings ${PT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE PLATFORM_MODULE_DIR="${PLATFORM_MODULE_DIR}"
    PLATFORM_BINARY_DIR="${CMAKE_BINARY_DIR}" PLATFORM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(props LABELS ${name})
  if(PT_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${PT_RESOURCE_LOCK})
  endif()
  list(APPEND props ${PT_PROPERTIES})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  if(name IN_LIST PLATFORM_THREAD_TESTS)
    # Discovery passes no list-valued property through, so the second label is set by a file CTest
    # reads after the discovered tests (whose names it holds in <name>_TESTS).
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_file}
      "if(NOT \"\${${name}_TESTS}\" STREQUAL \"\")\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${name};threads\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()

# unoptimise_test_sources(<dir>): the sources under tests/ of every GoogleTest binary defined in
# <dir> and below build at -O0. Their bodies are set-up and assertions that run once, yet at the
# build's level they took over half of its compile time. What they test keeps the build's level:
# the libraries, the fixtures and models they link, and sources of the tree they list.
function(unoptimise_test_sources dir)
  set(test_root ${CMAKE_SOURCE_DIR}/tests)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT "GTest::gtest" IN_LIST libs)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
      cmake_path(IS_PREFIX test_root "${source}" is_test_source)
      get_property(options SOURCE ${source} DIRECTORY ${dir} PROPERTY COMPILE_OPTIONS)
      if(is_test_source AND NOT "-O0" IN_LIST options)
        set_property(SOURCE ${source} DIRECTORY ${dir} APPEND PROPERTY COMPILE_OPTIONS -O0)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    unoptimise_test_sources(${subdir})
  endforeach()
endfunction()
