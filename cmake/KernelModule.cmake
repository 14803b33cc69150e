# Helpers shared by every folder of the tree.

# Adds every direct sub-folder of the current source folder that holds a CMakeLists.txt, so that
# parallel work on separate folders never edits the same parent list.
function(add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Where the build lays out kernel modules, as on a target (lib/modules/<name>.ko).
set(PLATFORM_MODULE_DIR ${CMAKE_BINARY_DIR}/lib/modules)
set(PLATFORM_FIRMWARE_DIR ${CMAKE_BINARY_DIR}/lib/firmware)

# Code built to run without the C or C++ runtime (kernel modules, firmware images): no exceptions,
# no RTTI, and no clang UBSan function-type check, which refers to the runtime's type information
# (the kernel's own UBSan has no such check).
add_library(platform_no_runtime INTERFACE)
target_compile_options(platform_no_runtime INTERFACE -fno-exceptions -fno-rtti
  $<$<CXX_COMPILER_ID:Clang>:-fno-sanitize=function>)

# add_kernel_objects(<target> MODULE <module> SOURCES ... [INCLUDES ...]): code of kernel module
# <module> compiled once as an object library, which the module links (add_kernel_module's OBJECTS)
# and a static library for its tests can link too, so the sources are not compiled twice.
function(add_kernel_objects target)
  cmake_parse_arguments(KO "" "MODULE" "SOURCES;INCLUDES" ${ARGN})
  add_library(${target} OBJECT ${KO_SOURCES})
  # Designated initialisers of operation tables name only the members they fill, as in the kernel.
  target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE __KERNEL__ KBUILD_MODNAME="${KO_MODULE}")
  target_include_directories(${target} PRIVATE ${KO_INCLUDES})
  target_link_libraries(${target} PRIVATE platform_warnings platform_no_runtime hostkernel_headers)
endfunction()

# add_kernel_module(<name> SOURCES ... [INCLUDES ...] [OBJECTS ...] [TEST_ONLY])
# A kernel module is a shared object loaded by the host kernel. Only the names its code exports
# with EXPORT_SYMBOL (and its entry points) are visible to later modules, through a version script
# made from the compiled objects; its imports resolve at load against the kernel and earlier modules.
# It links no C or C++ runtime (no start files, no libc, libstdc++ or libgcc): whatever it calls
# must come from the kernel, and the loader refuses any other import. OBJECTS names object
# libraries of add_kernel_objects that the module links beside its own SOURCES.
set(PLATFORM_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
function(add_kernel_module name)
  cmake_parse_arguments(KM "TEST_ONLY" "" "SOURCES;INCLUDES;OBJECTS" ${ARGN})
  add_kernel_objects(${name}_objs MODULE ${name} SOURCES ${KM_SOURCES} INCLUDES ${KM_INCLUDES})

  set(objects $<TARGET_OBJECTS:${name}_objs>)
  set(object_list "$<JOIN:$<TARGET_OBJECTS:${name}_objs>,|>")
  foreach(lib IN LISTS KM_OBJECTS)
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
    string(APPEND object_list "|$<JOIN:$<TARGET_OBJECTS:${lib}>,|>")
  endforeach()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  add_custom_command(OUTPUT ${map}
    COMMAND ${CMAKE_COMMAND} -DOUT=${map} -DNM=${CMAKE_NM} "-DOBJECTS=${object_list}"
            -P ${PLATFORM_CMAKE_DIR}/ModuleExports.cmake
    DEPENDS ${objects} ${PLATFORM_CMAKE_DIR}/ModuleExports.cmake
    VERBATIM)
  add_custom_target(${name}_exports DEPENDS ${map})

  add_library(${name} MODULE ${objects})
  add_dependencies(${name} ${name}_exports)
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".ko" LIBRARY_OUTPUT_DIRECTORY ${PLATFORM_MODULE_DIR} LINK_DEPENDS ${map})
  target_link_options(${name} PRIVATE -nostdlib -Wl,--version-script=${map})
  if(NOT KM_TEST_ONLY)
    install(FILES $<TARGET_FILE:${name}> DESTINATION lib/modules)
  endif()
endfunction()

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
