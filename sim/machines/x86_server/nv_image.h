// NV memory images of the x86-server runner: a sparse file loaded into the NV memory, and the
// comparison of the NV memory with it after a restore.
#ifndef X86_SERVER_NV_IMAGE_H
#define X86_SERVER_NV_IMAGE_H

#include <cstdint>
#include <optional>
#include <string>

namespace x86_server {

// Copies the file's data regions into memory (size bytes); the rest stays as it is. Fails when
// the file cannot be read or is larger than the memory.
bool LoadNvImage(const std::string &path, std::uint8_t *memory, std::uint64_t size, std::string &error);
// The first offset where memory differs from the file (bytes past the file's end compare as zero);
// nothing when they are equal. Fails (error set) when the file cannot be read.
std::optional<std::uint64_t> FirstNvDifference(const std::string &path, const std::uint8_t *memory,
                                               std::uint64_t size, std::string &error);
// Writes the memory to path as a sparse file.
bool DumpNvImage(const std::string &path, const std::uint8_t *data, std::uint64_t size);

}  // namespace x86_server

#endif
