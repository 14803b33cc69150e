// Port I/O on the machine's I/O-port bus.
#include <atomic>

#include "hostkernel/harness.h"

#include <asm/io.h>

namespace {

// Routes port accesses to the bus last given to set_io_bus, with the width in bytes. The release
// store pairs with the acquire load, so a thread that sees the new pointer also sees what was
// written before it was set.
std::atomic<hwbus::Bus *> g_io_bus{nullptr};

std::uint64_t port_read(unsigned long port, unsigned width) {
    hwbus::Bus *bus = g_io_bus.load(std::memory_order_acquire);
    // Without a bus a read gives all ones, which the callers' casts narrow: inb returns 0xff, inw
    // 0xffff.
    return bus != nullptr ? bus->read(port, width) : ~0ULL;
}

void port_write(unsigned long port, unsigned width, std::uint64_t value) {
    hwbus::Bus *bus = g_io_bus.load(std::memory_order_acquire);
    if (bus != nullptr) {
        bus->write(port, width, value);
    }
}

}  // namespace

void hk::set_io_bus(hwbus::Bus *bus) {
    g_io_bus.store(bus, std::memory_order_release);
}

extern "C" {

u8 inb(unsigned long port) {
    return static_cast<u8>(port_read(port, 1));
}
u16 inw(unsigned long port) {
    return static_cast<u16>(port_read(port, 2));
}
u32 inl(unsigned long port) {
    return static_cast<u32>(port_read(port, 4));
}
void outb(u8 value, unsigned long port) {
    port_write(port, 1, value);
}
void outw(u16 value, unsigned long port) {
    port_write(port, 2, value);
}
void outl(u32 value, unsigned long port) {
    port_write(port, 4, value);
}

}  // extern "C"
