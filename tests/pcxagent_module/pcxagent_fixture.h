// The AArch64 server's chip-0 PCI functions behind their ECAM window, the host kernel with its PCI
// core enumerated, and ksafemem, the logging stand-in and pcxagent loaded; helpers for the records.
#ifndef PCXAGENT_FIXTURE_H
#define PCXAGENT_FIXTURE_H

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

constexpr std::uint32_t kRootPort = 0x0000;  // 0000:00:00.0, the chip's root port

struct CfgRecord {
    std::uint32_t bdf, offset, width, pad;
    std::uint64_t value;
};
static_assert(sizeof(CfgRecord) == 24);

class PcxagentTest : public ::testing::Test {
  protected:
    PcxagentTest()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          kernel(soc.bus(), PLATFORM_MODULE_DIR) {
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
    }

    void SetUp() override {
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("pcieinf_knl"), 0);
        ASSERT_EQ(kernel.insmod("pcxagent"), 0) << hk::log_text();
        hk::clear_log();
        fd = proc.open("/dev/pcxagent", O_RDWR);
        ASSERT_GE(fd, 0);
        buf = proc.map(4096);
    }

    // Log texts of pcxagent lines with their suffix cut: "[text]" only.
    static std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const hk::LogLine &l : hk::log_lines()) {
            std::size_t at = l.text.find("[pciemgt][");
            out.push_back(at == std::string::npos ? l.text : l.text.substr(0, at));
        }
        return out;
    }

    long cfg(bool write, CfgRecord r, CfgRecord *out = nullptr, std::size_t count = 24) {
        proc.poke(buf, &r, sizeof(r));
        long ret = write ? proc.write(fd, buf, count) : proc.read(fd, buf, count);
        if (out != nullptr) {
            proc.peek(buf, out, sizeof(*out));
        }
        return ret;
    }

    template <typename T>
    long op(unsigned cmd, const T &rec, T *out = nullptr) {
        proc.poke(buf, &rec, sizeof(rec));
        long ret = proc.ioctl(fd, cmd, buf);
        if (out != nullptr) {
            proc.peek(buf, out, sizeof(*out));
        }
        return ret;
    }

    long alloc(std::uint32_t pool, std::uint32_t block, std::uint32_t size) {
        std::uint32_t rec[3] = {pool, block, size};
        return op(0x1E, rec);
    }

    // Allocations the loaded module always holds: the errhandle and externhandle objects.
    static constexpr std::size_t kEventFileObjects = 2;

    static std::uint64_t shm_offset(std::uint64_t pool, std::uint64_t block) {
        return ((pool << 32) | block) << 12;
    }

    sim::ArmSoc soc;
    sim::PciTopology pci;
    hk::Kernel kernel;
    hk::UserProcess proc;
    int fd = -1;
    std::uint64_t buf = 0;
};

#endif
