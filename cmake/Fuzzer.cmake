# add_platform_fuzzer(<name> SOURCES ... SEEDS <folder> [LIBS ...] [INCLUDES ...] [DEFINITIONS ...]
#                     [DEPENDS ...] [INSTRUMENT ...]): a libFuzzer target in <build>/fuzz, built only
# with PLATFORM_BUILD_FUZZERS (preset fuzz). SEEDS is the seed folder, relative to the source tree;
# DEPENDS names targets the fuzzer loads at run time (modules, firmware images); INSTRUMENT names
# libraries the fuzzer links whose code should give coverage feedback too (the standard library's
# templates in them left out: cmake/fuzz_coverage_ignore.txt). Every fuzzer is listed
# with its seeds in <build>/fuzz/fuzzers.txt, which scripts/run-fuzzers runs.
function(add_platform_fuzzer name)
  if(NOT PLATFORM_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(PF "" "SEEDS" "SOURCES;LIBS;INCLUDES;DEFINITIONS;DEPENDS;INSTRUMENT" ${ARGN})
  if(NOT PF_SEEDS)
    message(FATAL_ERROR "add_platform_fuzzer(${name}): SEEDS missing")
  endif()
  add_executable(${name} ${PF_SOURCES})
  target_link_libraries(${name} PRIVATE ${PF_LIBS} platform_warnings)
  target_include_directories(${name} PRIVATE ${PF_INCLUDES})
  target_compile_definitions(${name} PRIVATE PLATFORM_MODULE_DIR="${PLATFORM_MODULE_DIR}"
    PLATFORM_BINARY_DIR="${CMAKE_BINARY_DIR}" ${PF_DEFINITIONS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(PF_DEPENDS)
    add_dependencies(${name} ${PF_DEPENDS})
  endif()
  foreach(lib IN LISTS PF_INSTRUMENT)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link
      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/cmake/fuzz_coverage_ignore.txt)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PLATFORM_FUZZERS "${name} ${PF_SEEDS}")
endfunction()

# Kernel modules and firmware images link this (add_kernel_objects, add_firmware_module): in the
# fuzz build their code is instrumented for coverage, so the targets that load them see what their
# inputs reach. The host layers that load them are built with PLATFORM_FUZZ_COVERAGE there: they
# let the coverage runtime's imports through, and the host kernel keeps a module mapped across
# reloads, as the fuzzer reads its counters for as long as the process lives. The targets that load
# modules also name the host kernel under INSTRUMENT, so the paths an input takes through the system
# calls count as well.
add_library(platform_fuzz_coverage INTERFACE)
if(PLATFORM_BUILD_FUZZERS)
  target_compile_options(platform_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Writes the list of fuzzers once every directory has added its own.
function(platform_write_fuzzer_list)
  get_property(fuzzers GLOBAL PROPERTY PLATFORM_FUZZERS)
  set(lines "")
  foreach(fuzzer IN LISTS fuzzers)
    string(APPEND lines "${fuzzer}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/fuzzers.txt "${lines}")
endfunction()

if(PLATFORM_BUILD_FUZZERS)
  cmake_language(DEFER CALL platform_write_fuzzer_list)
endif()
