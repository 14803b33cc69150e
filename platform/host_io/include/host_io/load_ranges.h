// The address ranges of the files the host layers map with dlopen() (kernel modules, firmware
// images), kept as each is mapped, so that a crash can name the file its faulting instruction lies
// in: the lookup allocates nothing and takes no lock, as a signal handler needs. One table per
// process: a shared library of its own, which every loader and the runners reach.
#ifndef HOST_IO_LOAD_RANGES_H
#define HOST_IO_LOAD_RANGES_H

#include <cstdint>

namespace host_io {

// Notes the object dlopen() gave as handle under name (its file's, as a failure line names it): the
// range from its first loaded segment to the end of its last. A range it overlaps, left by an object
// unmapped without being forgotten, goes. Past the table's size the object is not noted.
void note_loaded(const char *name, void *handle);

// Forgets the object before dlclose() unmaps it.
void forget_loaded(void *handle);

// The name of the noted object whose range holds addr, or nullptr.
const char *loaded_name_at(std::uintptr_t addr);

}  // namespace host_io

#endif
