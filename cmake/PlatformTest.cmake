# Helpers for the GoogleTest binaries under tests/.

# add_platform_test(<name> SOURCES ... LIBS ... [RESOURCE_LOCK <lock>] [PROPERTIES ...]): a GoogleTest binary, every
# case in its own process, labelled with its name (and further labels by add_test_labels()).
# RESOURCE_LOCK serialises tests that share something outside the process (a port); PROPERTIES are
# further test properties of every case.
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
  # NO_PRETTY_VALUES: a case's CTest name is its GoogleTest name. Otherwise CTest puts the printed
  # parameter into the name, and for a parameter printed as its bytes (pointers among them) the name
  # changed from build to build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${props})
endfunction()

# add_test_labels(): labels beside a test binary's own name on its discovered cases: `threads` for the
# binaries in PLATFORM_THREAD_TESTS (with <name>_THREAD_SUITES only the cases of those suites) and
# `built_files` for those in PLATFORM_BUILT_FILE_TESTS (tests/CMakeLists.txt). Called once all
# test binaries are added; a binary the build leaves out is skipped. Discovery passes no
# list-valued property through, so the labels are set by a file CTest reads after the discovered
# tests (whose names it holds in <name>_TESTS).
function(add_test_labels)
  set(names ${PLATFORM_THREAD_TESTS} ${PLATFORM_BUILT_FILE_TESTS})
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    if(NOT TARGET ${name})
      continue()
    endif()
    set(labels ${name})
    if(name IN_LIST PLATFORM_BUILT_FILE_TESTS)
      list(APPEND labels built_files)
    endif()
    get_target_property(source_dir ${name} SOURCE_DIR)
    get_target_property(binary_dir ${name} BINARY_DIR)
    set(label_file ${binary_dir}/${name}_labels.cmake)
    set(content "")
    if(name IN_LIST PLATFORM_BUILT_FILE_TESTS)
      string(APPEND content
        "if(${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
        "endif()\n")
    endif()
    if(name IN_LIST PLATFORM_THREAD_TESTS)
      set(pattern ".")
      if(DEFINED ${name}_THREAD_SUITES)
        list(JOIN ${name}_THREAD_SUITES "|" suites)
        set(pattern "^(${suites})[.]")
      endif()
      string(APPEND content
        "set(thread_cases \"\")\n"
        "foreach(case IN LISTS ${name}_TESTS)\n"
        "  if(case MATCHES \"${pattern}\")\n"
        "    list(APPEND thread_cases \"\${case}\")\n"
        "  endif()\n"
        "endforeach()\n"
        "if(thread_cases)\n"
        "  set_tests_properties(\${thread_cases} PROPERTIES LABELS \"${labels};threads\")\n"
        "endif()\n")
    endif()
    file(WRITE ${label_file} "${content}")
    set_property(DIRECTORY ${source_dir} APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endforeach()
endfunction()

# The options of the test binaries' own sources, beside the tree's: -O0, and under AddressSanitizer
# no UndefinedBehaviorSanitizer. Its checks on GoogleTest's and GoogleMock's templates slowed a test
# source's compile; the code under test keeps them, and AddressSanitizer sees every
# access of the test sources as before.
set(PLATFORM_TEST_SOURCE_OPTIONS -O0)
if(PLATFORM_SANITIZE STREQUAL "address")
  list(APPEND PLATFORM_TEST_SOURCE_OPTIONS -fno-sanitize=undefined)
endif()

# The test sources' precompiled headers: GoogleTest and GoogleMock, whose parsing was much
# of a test source's compile (more standard headers made the header slower to load than to parse).
# Built with the test sources' options (GCC takes a precompiled header only from a compile with the
# same optimisation macros and sanitizers), and as the test executables are, -fPIE. Tests on the
# host kernel get their own: there the C library's headers find the host kernel's linux/ headers
# first, as they do in those tests' own sources.
function(add_test_precompiled_headers)
  set(source ${CMAKE_BINARY_DIR}/test_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own translation unit.\n")
  foreach(pch test_pch test_pch_kernel)
    add_library(${pch} OBJECT ${source})
    target_link_libraries(${pch} PRIVATE platform_warnings GTest::gtest GTest::gmock)
    target_compile_options(${pch} PRIVATE ${PLATFORM_TEST_SOURCE_OPTIONS} -fPIE)
    target_precompile_headers(${pch} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endforeach()
  target_link_libraries(test_pch_kernel PRIVATE hostkernel_headers)
endfunction()

# sees_kernel_headers(<target> <out>): whether the target or anything it links brings the host
# kernel's include directory.
function(sees_kernel_headers target out)
  set(kernel_include ${PROJECT_SOURCE_DIR}/platform/linux/include)
  set(pending ${target})
  set(seen "")
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    set(props INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_LIBRARIES)
    if(t STREQUAL target)
      list(APPEND props INCLUDE_DIRECTORIES LINK_LIBRARIES)
    endif()
    foreach(prop IN LISTS props)
      get_target_property(values ${t} ${prop})
      if(NOT values)
        continue()
      endif()
      if(prop MATCHES "INCLUDE_DIRECTORIES")
        string(FIND "${values}" "${kernel_include}" at)
        if(at GREATER_EQUAL 0)
          set(found TRUE)
        endif()
      else()
        list(APPEND pending ${values})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# set_up_test_sources(<dir>): the sources under tests/ of every GoogleTest binary defined in <dir>
# and below build with PLATFORM_TEST_SOURCE_OPTIONS (-O0) and the test sources' precompiled header.
# Their bodies are set-up and assertions that run once, yet at the build's level they took much
# of its compile time. What they test keeps the build's level and parses its own headers: the
# libraries, the fixtures and models they link, and sources of the tree they list. A precompiled
# header the compiler would not take (-Winvalid-pch) fails the build instead of silently costing the
# time again.
# A binary whose sources all lie under tests/ takes these options as a whole and is a unity build,
# eight sources to a translation unit: the GoogleTest, GoogleMock and standard templates they share
# are instantiated and compiled once a batch, not once a source. So the file-local names of one
# binary's sources must differ. CMake batches no source that has options of its own: a binary that
# also lists sources of the tree gives its test sources the options one by one, and they compile
# alone.
function(set_up_test_sources dir)
  set(test_root ${CMAKE_SOURCE_DIR}/tests)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(NOT "GTest::gtest" IN_LIST libs OR target MATCHES "^test_pch")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      sees_kernel_headers(${target} kernel)
      if(kernel)
        target_precompile_headers(${target} REUSE_FROM test_pch_kernel)
      else()
        target_precompile_headers(${target} REUSE_FROM test_pch)
      endif()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(test_sources "")
    set(other_sources "")
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
      cmake_path(IS_PREFIX test_root "${source}" is_test_source)
      if(is_test_source)
        list(APPEND test_sources ${source})
      else()
        list(APPEND other_sources ${source})
      endif()
    endforeach()
    if(NOT other_sources)
      target_compile_options(${target} PRIVATE ${PLATFORM_TEST_SOURCE_OPTIONS} -Winvalid-pch)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      continue()
    endif()
    foreach(source IN LISTS other_sources)
      set_property(SOURCE ${source} DIRECTORY ${dir} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
    foreach(source IN LISTS test_sources)
      get_property(options SOURCE ${source} DIRECTORY ${dir} PROPERTY COMPILE_OPTIONS)
      foreach(option ${PLATFORM_TEST_SOURCE_OPTIONS} -Winvalid-pch)
        if(NOT option IN_LIST options)
          set_property(SOURCE ${source} DIRECTORY ${dir} APPEND PROPERTY COMPILE_OPTIONS ${option})
        endif()
      endforeach()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    set_up_test_sources(${subdir})
  endforeach()
endfunction()
