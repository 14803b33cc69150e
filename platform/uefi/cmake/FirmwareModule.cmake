# add_firmware_module(<Name> TYPE PEIM|DXE_DRIVER|DXE_SMM_DRIVER ENTRY <function>
#                     SOURCES ... [LIBS ...] [TEST])
# A firmware module is a loadable image (a shared object, <Name>.efi) whose only visible symbol is
# _ModuleEntryPoint. The generated entry (declared in <Name>_AutoGen.h, which is included ahead of
# every source) calls the module's own entry function, as the build tools' generated code does.
# A DXE or SMM image links its own copy of the table libraries (gImageHandle, gST, gBS, gRT). An
# image links no C or C++ runtime: it reaches the firmware libraries and the service tables only,
# and the core refuses to load an image that imports anything else.
# Images go to lib/firmware (TEST images stay in the test's build folder).

function(add_firmware_module name)
  cmake_parse_arguments(FM "TEST" "TYPE;ENTRY" "SOURCES;LIBS" ${ARGN})
  if(FM_TYPE STREQUAL "PEIM")
    set(FM_PEI 1)
  elseif(FM_TYPE STREQUAL "DXE_DRIVER" OR FM_TYPE STREQUAL "DXE_SMM_DRIVER")
    set(FM_PEI 0)
  else()
    message(FATAL_ERROR "add_firmware_module(${name}): unknown TYPE '${FM_TYPE}'")
  endif()
  set(autogen ${CMAKE_CURRENT_BINARY_DIR}/${name}_AutoGen.cpp)
  set(autogen_h ${CMAKE_CURRENT_BINARY_DIR}/${name}_AutoGen.h)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/AutoGen.cpp.in ${autogen} @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/AutoGen.h.in ${autogen_h} @ONLY)
  add_library(${name} MODULE ${FM_SOURCES} ${autogen})
  if(NOT FM_PEI)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:uefi_image_tables>)
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".efi"
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN/..;${CMAKE_BINARY_DIR}/lib" INSTALL_RPATH "$ORIGIN/..")
  target_compile_options(${name} PRIVATE -include ${autogen_h})
  # Libraries linked in stay private to the image: each module has its own copy and its own globals.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -nostdlib)
  target_link_libraries(${name} PRIVATE platform_warnings platform_no_runtime platform_fuzz_coverage uefi_host
    ${FM_LIBS})
  if(FM_TEST)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  else()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PLATFORM_FIRMWARE_DIR})
    install(FILES $<TARGET_FILE:${name}> DESTINATION lib/firmware)
  endif()
endfunction()
