if(PLATFORM_SANITIZE STREQUAL "address")
  # -O1: the checksum and scan loops over GiBs of NV memory run much faster than at -O0, and the
  # sanitizers still see every access. GCC's uninitialised-use analysis gives false reports on
  # instrumented library code (std::regex, std::function) at -O1; the default build keeps that warning.
  add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-maybe-uninitialized> $<$<COMPILE_LANG_AND_ID:C,GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
elseif(PLATFORM_SANITIZE STREQUAL "thread")
  # -O1 as under AddressSanitizer: at -O0 a checksum's 8-byte memcpy loads stay calls, each one a
  # range check of the sanitizer's, and a 1 GiB backup job outlasted the test timeout on two cores.
  # GCC's object-size analysis also misreads instrumented std::vector copies at -O1; the default
  # build keeps both warnings.
  add_compile_options(-O1 -fsanitize=thread -fno-omit-frame-pointer
    $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-maybe-uninitialized> $<$<COMPILE_LANG_AND_ID:C,GNU>:-Wno-maybe-uninitialized>
    $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-stringop-overflow> $<$<COMPILE_LANG_AND_ID:C,GNU>:-Wno-stringop-overflow>)
  add_link_options(-fsanitize=thread)
elseif(NOT PLATFORM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "unknown PLATFORM_SANITIZE '${PLATFORM_SANITIZE}'")
endif()
if(NOT PLATFORM_SANITIZE STREQUAL "")
  # Line tables only: the sanitizers' reports still name file and line, and without the full debug
  # information the sanitizer builds compile faster.
  add_compile_options(-g1)
endif()
