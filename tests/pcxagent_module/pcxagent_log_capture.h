// Log lines of pcxagent code built into a test (without the logging module): each line's level and
// text with the module's "[process][function,line][comm,pid]" suffix cut.
#ifndef PCXAGENT_LOG_CAPTURE_H
#define PCXAGENT_LOG_CAPTURE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pcxagent_test {

using CapturedLine = std::pair<unsigned, std::string>;  // level, text
std::vector<CapturedLine> captured_lines();
void clear_captured_lines();

}  // namespace pcxagent_test

extern "C" int PCIEINF_KnlLog(std::uint32_t mid, std::uint32_t level, std::uint32_t site, const char *fmt,
                              ...);
extern "C" char *PCIEINT_KnlGetPidName(std::uint32_t mid);

#endif
