// BAR and bridge-window decoding of the FDM DXE driver over a fuzzed configuration space: any
// register values and read-only masks give ranges whose base never exceeds their limit, I/O BARs
// no range, and every BAR register is left as it was found.
#include <ZelFdmInitDxe.h>
#include <sim/pci_function.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr unsigned kBus = 1;

uefi_host::Platform &Machine() {
    static uefi_host::Platform platform;
    static bool entered = false;
    if (!entered) {
        platform.enter_phase(uefi_host::Phase::Dxe);
        entered = true;
    }
    return platform;
}

std::uint32_t Take32(const std::uint8_t *&data, std::size_t &size) {
    std::uint32_t v = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    uefi_host::Platform &platform = Machine();
    auto f = std::make_unique<sim::PciFunction>("fuzzed", 0x8086, 0x1234, Take32(data, size) >> 8);
    // Registers 0x10 to 0x2C: a value and a read-only mask each (as hardware wires them).
    std::uint32_t before[8];
    for (unsigned i = 0; i < 8; ++i) {
        const std::uint32_t offset = 0x10 + 4 * i;
        const std::uint32_t value = Take32(data, size);
        f->set_read_only(offset, Take32(data, size));
        f->set_reset(offset, value);
        f->poke(offset, value);
        before[i] = value;
    }
    platform.pci().map(sim::PciFunction::address(kBus, 0, 0), sim::PciFunction::kConfigSize, f.get(),
                       "fuzzed");

    PCI_RES res;
    std::memset(&res, 0, sizeof(res));
    if (IsPciToPciBridge(0, kBus, 0, 0)) {
        FillBridgeMmioWindows(0, kBus, 0, 0, &res);
        for (unsigned i = 0; i < PCI_RES_BRIDGE_RANGES; ++i) {
            Check(res.MMIORange[i].Base <= res.MMIORange[i].Limit);
        }
    } else {
        PCI_BAR_INFO bars[PCI_RES_ENDPOINT_RANGES];
        std::memset(bars, 0, sizeof(bars));
        UINT32 offset = 0x10;
        for (unsigned slot = 0; offset < 0x25 && slot < PCI_RES_ENDPOINT_RANGES; ++slot) {
            const UINT32 next = PciGetBarInfo(0, kBus, 0, 0, offset, &bars[slot]);
            Check(next == offset + 4 || next == offset + 8);
            offset = next;
        }
        FillEndpointMmioRanges(bars, &res);
        for (unsigned i = 0; i < PCI_RES_ENDPOINT_RANGES; ++i) {
            Check(res.MMIORange[i].Base <= res.MMIORange[i].Limit);
            if (bars[i].Type == PciBarTypeIo16 || bars[i].Type == PciBarTypeIo32) {
                Check(res.MMIORange[i].Base == 0 && res.MMIORange[i].Limit == 0);
            }
        }
    }
    // Sizing writes every BAR back as it found it.
    for (unsigned i = 0; i < 6; ++i) {
        Check(f->peek(0x10 + 4 * i) == before[i]);
    }
    platform.pci().unmap(f.get());
    platform.debug().clear();
    return 0;
}
