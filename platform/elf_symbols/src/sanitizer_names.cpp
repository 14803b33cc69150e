// Instrumented code calls its sanitizer runtime directly (__asan_report_load4,
// __ubsan_handle_add_overflow, __tsan_read8, ...); those imports are the build's, not the code's.
#include "elf_symbols/elf_symbols.h"

#include <dlfcn.h>

#ifndef __has_feature
#define __has_feature(x) 0
#endif

namespace elf_symbols {
namespace {

#if (defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)) && defined(PLATFORM_FUZZ_COVERAGE)
// The fuzz build's modules and images are instrumented for coverage too: the counters' stack-depth
// companion is the coverage runtime's.
constexpr std::string_view kPrefixes[] = {"__asan_", "__ubsan_", "__sanitizer_", "__lsan_", "__sancov_"};
#elif defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
// AddressSanitizer builds carry UndefinedBehaviorSanitizer too.
constexpr std::string_view kPrefixes[] = {"__asan_", "__ubsan_", "__sanitizer_", "__lsan_"};
#elif defined(__SANITIZE_THREAD__) || __has_feature(thread_sanitizer)
constexpr std::string_view kPrefixes[] = {"__tsan_", "__sanitizer_"};
#else
constexpr std::string_view kPrefixes[] = {std::string_view()};
#endif

}  // namespace

bool sanitizer_runtime_name(std::string_view name) {
    for (std::string_view prefix : kPrefixes) {
        if (!prefix.empty() && name.starts_with(prefix)) {
            return dlsym(RTLD_DEFAULT, std::string(name).c_str()) != nullptr;
        }
    }
    return false;
}

}  // namespace elf_symbols
