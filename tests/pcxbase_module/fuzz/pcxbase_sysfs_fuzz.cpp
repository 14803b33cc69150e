// Writes arbitrary text to the three store attributes of /sys/pcie_rc, with reads of the three
// show attributes between them, as root on a machine with pcxbase loaded (one chip).
// Input: records of one selector byte (low two bits: the attribute; bit 2: read a show attribute
// after the write), one length byte, then that many bytes of text.
#include <cstdint>
#include <string>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

struct Machine {
    sim::ArmSoc soc{sim::ChipVersion::Cs, 1};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    hk::UserProcess root{0, 0, "pcie_tool"};

    Machine() {
        if (kernel.insmod("ksafemem") != 0 || kernel.insmod("serlane_fake") != 0 ||
            kernel.insmod("pcxbase", "env_chips=1") != 0) {
            __builtin_trap();
        }
        // Something in every tracer, so reads decode entries.
        for (unsigned p = 0; p < 20; ++p) {
            for (unsigned i = 0; i < 3; ++i) {
                soc.pcie(0).trace_ltssm(p, 0x10 + i);
            }
        }
    }
};

Machine *g_machine;

const char *const kStores[] = {"/sys/pcie_rc/dfx_port_id", "/sys/pcie_rc/dfx_trace_mode",
                               "/sys/pcie_rc/dfx_trace_clear", "/sys/pcie_rc/dfx_port_id"};
const char *const kShows[] = {"/sys/pcie_rc/dfx_ltssm_trace", "/sys/pcie_rc/dfx_error_code_state",
                              "/sys/pcie_rc/dfx_port_distribution", "/sys/pcie_rc/dfx_ltssm_trace"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    std::size_t at = 0;
    while (at + 2 <= size) {
        unsigned sel = data[at];
        std::size_t len = data[at + 1];
        at += 2;
        if (len > size - at) {
            len = size - at;
        }
        std::string text(reinterpret_cast<const char *>(data + at), len);
        at += len;
        long n = g_machine->root.write_file(kStores[sel & 3], text);
        // A store takes the whole text or refuses it with an error.
        if (n != static_cast<long>(text.size()) && n >= 0) {
            __builtin_trap();
        }
        if ((sel & 4) != 0) {
            std::string out;
            long r = g_machine->root.read_file(kShows[(sel >> 3) & 3], &out);
            if (r > 4096 || (r >= 0 && out.size() != static_cast<std::size_t>(r))) {
                __builtin_trap();
            }
        }
    }
    hk::clear_log();
    before.check("this input");
    g_machine->soc.clear_logs();
    return 0;
}
