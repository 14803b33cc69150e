// NV memory images of the x86-server runner: sparse files of the NV memory's contents (the state's
// copy of the NV memory, --load-nv, --dump-nv and the copy a later boot compares with).
#ifndef X86_SERVER_NV_IMAGE_H
#define X86_SERVER_NV_IMAGE_H

#include <x86_board/nv_memory.h>

#include <cstdint>
#include <optional>
#include <string>

#include "runner/status.h"

namespace x86_server {

// Copies the file's data regions into the NV memory; the rest stays as it is. Fails when the file
// is not a regular file, cannot be read (the error named) or is larger than the NV memory.
runner::Status load_nv_image(const std::string &path, x86_board::NvMemory &nv);
// The same from fd, the regular file path names, open to read (a check opened it).
runner::Status load_nv_image(int fd, const std::string &path, x86_board::NvMemory &nv);
// What load_nv_image would refuse a file of file_size bytes for before it reads any of it (larger
// than an NV memory of nv_size bytes), so a run can refuse it before it makes anything.
runner::Status check_nv_image_size(const std::string &path, std::uint64_t file_size, std::uint64_t nv_size);
// first: the first offset where the NV memory differs from the file (bytes past the file's end
// compare as zero), nothing when they are equal. Fails when the file cannot be read. Only the
// file's data and the pages the machine wrote are read.
runner::Status find_nv_difference(const std::string &path, const x86_board::NvMemory &nv,
                                  std::optional<std::uint64_t> &first);
// Writes the NV memory to path as a sparse file of its size. The image goes to a temporary file
// beside path that then replaces it, so path holds the old image or the new one, never a part.
runner::Status save_nv_image(const std::string &path, const x86_board::NvMemory &nv);
// Whether the file holds any data (a sparse image of zeros holds none); false when it is missing.
bool nv_image_holds_data(const std::string &path);

}  // namespace x86_server

#endif
