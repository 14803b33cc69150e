# Kernel modules: where the build lays them out (and the firmware images), the runtime-free options
# they share with the firmware images, add_kernel_objects and add_kernel_module. Also
# add_all_subdirectories, which the folders' CMakeLists.txt use to add their sub-folders.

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
  target_link_libraries(${target} PRIVATE platform_warnings platform_no_runtime platform_fuzz_coverage
    hostkernel_headers)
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
