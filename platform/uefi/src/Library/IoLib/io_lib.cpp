// IoLib and the socket register access: every access goes to the machine's buses with the width of
// the call.
#include "Library/IoLib/bus_access.h"

#include <Library/IoLib.h>
#include <Library/UsraCsrLib.h>
#include <uefi_host/platform.h>

using uefi_host::BusRead;
using uefi_host::BusWrite;

namespace {

// Routes port, memory-mapped and socket register accesses to three separate buses of the current
// platform. The platform is looked up on each call, so no bus is cached between calls. The plain
// functions fix the access width through the template argument, and the Or/And forms are built
// from them as one read followed by one write of the same width. Buffer reads check their
// arguments first, then share one templated loop.
hwbus::Bus &Io() {
    return uefi_host::Platform::current().io();
}

hwbus::Bus &Mmio() {
    return uefi_host::Platform::current().mmio();
}

}  // namespace

UINT8 EFIAPI IoRead8(IN UINTN Port) {
    return BusRead<UINT8>(Io(), Port);
}
UINT16 EFIAPI IoRead16(IN UINTN Port) {
    return BusRead<UINT16>(Io(), Port);
}
UINT32 EFIAPI IoRead32(IN UINTN Port) {
    return BusRead<UINT32>(Io(), Port);
}
UINT8 EFIAPI IoWrite8(IN UINTN Port, IN UINT8 Value) {
    return BusWrite<UINT8>(Io(), Port, Value);
}
UINT16 EFIAPI IoWrite16(IN UINTN Port, IN UINT16 Value) {
    return BusWrite<UINT16>(Io(), Port, Value);
}
UINT32 EFIAPI IoWrite32(IN UINTN Port, IN UINT32 Value) {
    return BusWrite<UINT32>(Io(), Port, Value);
}
UINT8 EFIAPI IoOr8(IN UINTN Port, IN UINT8 OrData) {
    // Integer promotion makes the OR an int, hence the cast back to 8 bits. The read and the write
    // are two separate bus accesses, so a port whose read has side effects sees both.
    return IoWrite8(Port, static_cast<UINT8>(IoRead8(Port) | OrData));
}
UINT8 EFIAPI IoAnd8(IN UINTN Port, IN UINT8 AndData) {
    return IoWrite8(Port, static_cast<UINT8>(IoRead8(Port) & AndData));
}
UINT32 EFIAPI IoOr32(IN UINTN Port, IN UINT32 OrData) {
    return IoWrite32(Port, IoRead32(Port) | OrData);
}
UINT32 EFIAPI IoAnd32(IN UINTN Port, IN UINT32 AndData) {
    return IoWrite32(Port, IoRead32(Port) & AndData);
}

UINT8 EFIAPI MmioRead8(IN UINTN Address) {
    return BusRead<UINT8>(Mmio(), Address);
}
UINT16 EFIAPI MmioRead16(IN UINTN Address) {
    return BusRead<UINT16>(Mmio(), Address);
}
UINT32 EFIAPI MmioRead32(IN UINTN Address) {
    return BusRead<UINT32>(Mmio(), Address);
}
UINT64 EFIAPI MmioRead64(IN UINTN Address) {
    return BusRead<UINT64>(Mmio(), Address);
}
UINT8 EFIAPI MmioWrite8(IN UINTN Address, IN UINT8 Value) {
    return BusWrite<UINT8>(Mmio(), Address, Value);
}
UINT16 EFIAPI MmioWrite16(IN UINTN Address, IN UINT16 Value) {
    return BusWrite<UINT16>(Mmio(), Address, Value);
}
UINT32 EFIAPI MmioWrite32(IN UINTN Address, IN UINT32 Value) {
    return BusWrite<UINT32>(Mmio(), Address, Value);
}
UINT64 EFIAPI MmioWrite64(IN UINTN Address, IN UINT64 Value) {
    return BusWrite<UINT64>(Mmio(), Address, Value);
}
UINT32 EFIAPI MmioOr32(IN UINTN Address, IN UINT32 OrData) {
    return MmioWrite32(Address, MmioRead32(Address) | OrData);
}
UINT32 EFIAPI MmioAnd32(IN UINTN Address, IN UINT32 AndData) {
    return MmioWrite32(Address, MmioRead32(Address) & AndData);
}
// The mask is applied before the OR, so bits in OrData end up set even where AndData clears them.
// For example, 0x1234 with AndData 0xFF00 and OrData 0x0056 is written back as 0x1256.
UINT32 EFIAPI MmioAndThenOr32(IN UINTN Address, IN UINT32 AndData, IN UINT32 OrData) {
    return MmioWrite32(Address, (MmioRead32(Address) & AndData) | OrData);
}

namespace {

// A long read (a whole flash volume) resolves its range once; each access still reaches the model.
template <typename T>
void BusReadBuffer(UINT64 start, UINTN length, T *buffer) {
    // Nothing to read for a length below one element, so no route is requested for an empty range.
    if (length < sizeof(T)) {
        return;
    }
    hwbus::Bus &bus = Mmio();
    hwbus::Bus::Route route = bus.route(start, length);
    for (UINTN i = 0; i < length / sizeof(T); ++i) {
        std::uint64_t value = 0;
        // The address advances by the element size while the index advances by one: for UINT32 and
        // a length of 8, the reads are at start and start + 4.
        bus.read(route, start + i * sizeof(T), sizeof(T), &value);
        buffer[i] = static_cast<T>(value);
    }
}

}  // namespace

UINT8 *EFIAPI MmioReadBuffer8(IN UINTN StartAddress, IN UINTN Length, OUT UINT8 *Buffer) {
    // Comparing Length - 1 with the space left avoids overflow in the sum. One byte at MAX_ADDRESS
    // passes (0 > 0 is false), two bytes there are refused. Length 0 is tested first because
    // subtracting 1 would wrap.
    if (Buffer == nullptr || (Length != 0 && Length - 1 > MAX_ADDRESS - StartAddress)) {
        return nullptr;
    }
    BusReadBuffer(StartAddress, Length, Buffer);
    return Buffer;
}

UINT32 *EFIAPI MmioReadBuffer32(IN UINTN StartAddress, IN UINTN Length, OUT UINT32 *Buffer) {
    // Address, length and destination must each be a multiple of 4, so that the loop makes only
    // whole, aligned 32-bit accesses. A length of 6 is refused rather than shortened.
    if (Buffer == nullptr || (StartAddress & 3) != 0 || (Length & 3) != 0 ||
        (reinterpret_cast<UINTN>(Buffer) & 3) != 0 ||
        (Length != 0 && Length - 1 > MAX_ADDRESS - StartAddress)) {
        return nullptr;
    }
    BusReadBuffer(StartAddress, Length, Buffer);
    return Buffer;
}

UINT32 EFIAPI UsraCsrRead32(IN UINT8 Socket, IN UINT32 RegisterAddress) {
    // The socket fills the bits above the 32-bit register address: socket 1, register 0x1000
    // becomes 0x100001000. Socket is widened to 64 bits before the shift, since shifting a
    // promoted int by 32 is undefined.
    return BusRead<UINT32>(uefi_host::Platform::current().csr(), (UINT64{Socket} << 32) | RegisterAddress);
}

VOID EFIAPI UsraCsrWrite32(IN UINT8 Socket, IN UINT32 RegisterAddress, IN UINT32 Value) {
    BusWrite<UINT32>(uefi_host::Platform::current().csr(), (UINT64{Socket} << 32) | RegisterAddress, Value);
}

UINT32 EFIAPI UsraCsrReadChannel32(IN UINT8 Socket, IN UINT8 Channel, IN UINT32 RegisterId) {
    // Channels repeat the same registers at a fixed stride, so channel 0 is RegisterId itself. The
    // write counterpart must use the same formula to reach the same register.
    return UsraCsrRead32(Socket, RegisterId + Channel * USRA_CHANNEL_STRIDE);
}

VOID EFIAPI UsraCsrWriteChannel32(IN UINT8 Socket, IN UINT8 Channel, IN UINT32 RegisterId, IN UINT32 Value) {
    UsraCsrWrite32(Socket, RegisterId + Channel * USRA_CHANNEL_STRIDE, Value);
}
