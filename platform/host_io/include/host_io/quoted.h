// Input text as a line quotes it: whatever bytes a file or an argument holds, the line stays one
// line of printable text, its quote closed, and short.
#ifndef HOST_IO_QUOTED_H
#define HOST_IO_QUOTED_H

#include <cstddef>
#include <string>
#include <string_view>

namespace host_io {

// The most bytes of a text that quoted() shows.
constexpr std::size_t kQuotedMost = 64;

// text in double quotes as printable ASCII: a NUL is \0, a tab, a newline and a carriage return
// \t, \n and \r, a quote and a backslash \" and \\, any other byte outside ' '..'~' \xHH (an
// escape byte \x1b). A text longer than kQuotedMost bytes shows its first kQuotedMost, then its
// size: "abc..."... (10485760 bytes).
std::string quoted(std::string_view text);

// A text that may hold a name a damaged file gave (an import, a needed library), as a line shows
// it: as it is while every byte is printable ASCII; otherwise each part of it between ": "
// separators that holds another byte quoted(), the words around it as they are
// ("\"libuefi_host.\\xfe\": cannot open shared object file: No such file or directory").
std::string quoted_if_raw(std::string_view text);

}  // namespace host_io

#endif
