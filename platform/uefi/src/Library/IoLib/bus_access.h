// Accesses of the library instances that reach the machine's buses: one access of the call's width.
#ifndef UEFI_HOST_LIBRARY_IOLIB_BUS_ACCESS_H
#define UEFI_HOST_LIBRARY_IOLIB_BUS_ACCESS_H

#include <Base.h>

#include <hwbus/bus.h>

namespace uefi_host {

template <typename T>
T BusRead(hwbus::Bus &bus, UINT64 address) {
    return static_cast<T>(bus.read(address, sizeof(T)));
}

template <typename T>
T BusWrite(hwbus::Bus &bus, UINT64 address, T value) {
    bus.write(address, sizeof(T), value);
    return value;
}

}  // namespace uefi_host

#endif
