// The write path's machine.
#include "ahci_fixture.h"

#include <ZelPlatformPcd.h>
#include <uefi_host/ata_pass_thru.h>
#include <uefi_host/machine_memory.h>

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace ram_backup_ahci_test {

// Builds the modelled machine that the write path runs on: disks backed by image files, two AHCI
// controllers on PCI, and host memory that the controllers can reach by DMA. MakeMachine comes
// first, since EnterSmm publishes the address of the pool made there; the remaining methods fill
// the data buffer or read back disks, logs and memory. Host addresses serve as machine addresses,
// so a buffer's pointer is what the firmware and the controller both use.
constexpr std::uint64_t kDataSize = 128ull << 20;

// Anonymous pages read as zeros and cost only once touched: a case writes a few MiB of the 128 MiB
// data buffer, and zeroing all of it was most of a case's time. A page without access on either side
// faults a stray access, as the allocator's red zones did.
Memory::Memory(uefi_host::Platform &platform, std::uint64_t size, const char *name)
    : platform_(platform), guard_(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))), size_(size) {
    // Everything starts without access and the middle is opened below, which leaves the guard page
    // on each side closed.
    void *map = ::mmap(nullptr, size_ + 2 * guard_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        throw std::bad_alloc();
    }
    bytes_ = static_cast<std::uint8_t *>(map) + guard_;
    if (::mprotect(bytes_, size_, PROT_READ | PROT_WRITE) != 0) {
        ::munmap(map, size_ + 2 * guard_);
        // The destructor does not run when a constructor throws, so the mapping has to be released
        // here by hand.
        throw std::bad_alloc();
    }
    uefi_host::add_machine_memory(platform_, address(), size, name);
}

Memory::~Memory() {
    // Unregistered before it is unmapped, so that the platform never lists memory that is already
    // gone.
    uefi_host::remove_machine_memory(platform_, address());
    ::munmap(bytes_ - guard_, size_ + 2 * guard_);
}

void AhciMachine::MakeMachine(std::vector<std::uint64_t> ports, std::vector<std::uint64_t> primary) {
    std::vector<x86_board::SataDisk *> attached;
    for (std::size_t p = 0; p < ports.size(); ++p) {
        // A port with 0 sectors still takes a null entry, which keeps the index equal to the port
        // number. Image must therefore be asked only for ports that have a disk.
        disks.push_back(ports[p] == 0 ? nullptr
                                      : std::make_unique<x86_board::SataDisk>(
                                            dir.path() + "/disk" + std::to_string(p) + ".img", ports[p]));
        attached.push_back(disks.back().get());
    }
    config = std::make_unique<sim::PciFunction>("sata-11.5", 0x8086, 0xA1D2, 0x010601);
    // Class code 0x010601 marks a SATA controller in AHCI mode, and BAR 5 is where AHCI puts its
    // registers.
    config->set_memory_bar(5, 0x2000, kAbar);
    platform.pci().map(sim::PciFunction::address(0, 0x11, 5), sim::PciFunction::kConfigSize, config.get());
    hba = std::make_unique<x86_board::AhciHba>(platform, kAbar, attached);
    uefi_host::add_smm_ata_pass_thru(platform, 0, 0x11, 5);

    std::vector<x86_board::SataDisk *> primary_attached;
    for (std::size_t p = 0; p < primary.size(); ++p) {
        primary_disks.push_back(std::make_unique<x86_board::SataDisk>(
            dir.path() + "/primary" + std::to_string(p) + ".img", primary[p]));
        primary_attached.push_back(primary_disks.back().get());
    }
    primary_config = std::make_unique<sim::PciFunction>("sata-17.0", 0x8086, 0xA182, 0x010601);
    // Placed 0x4000 above the first controller, clear of that one's 0x2000-byte window.
    primary_config->set_memory_bar(5, 0x2000, kAbar + 0x4000);
    platform.pci().map(sim::PciFunction::address(0, 0x17, 0), sim::PciFunction::kConfigSize,
                       primary_config.get());
    primary_hba = std::make_unique<x86_board::AhciHba>(platform, kAbar + 0x4000, primary_attached);
    uefi_host::add_smm_ata_pass_thru(platform, 0, 0x17, 0);

    pool = std::make_unique<Memory>(platform, AHCI_POOL_SIZE, "ahci-pool");
    data = std::make_unique<Memory>(platform, kDataSize, "backup-data");
}

void AhciMachine::EnterSmm(bool with_pool) {
    platform.power_on();
    platform.run_smm();
    platform.pcd().set(x86_board::kZelPlatformTokenSpace, _PCD_TOKEN_PcdRamBackupAhciPoolAddr,
                       with_pool ? pool->address() : 0);
    // These are globals of the driver linked into the test program; without the reset, one test's
    // disks and flags would carry over into the next.
    mRamBackupDisks = {};
    mInitEndAddr = 0;
}

std::vector<std::string> AhciMachine::DebugLines(const std::string &containing) {
    std::vector<std::string> out;
    for (const auto &text : platform.debug().texts()) {
        if (text.find(containing) != std::string::npos) {
            out.push_back(text);
        }
    }
    return out;
}

std::vector<std::string> AhciMachine::BbuLines() {
    std::vector<std::string> out;
    for (const auto &line : board.bmc().event_lines()) {
        out.push_back(line.text);
    }
    return out;
}

std::uint64_t AhciMachine::Fill(std::uint64_t bytes, std::uint8_t seed, std::uint64_t offset) {
    for (std::uint64_t i = 0; i < bytes; ++i) {
        // The low byte of i repeats every 256 bytes, so the sector term is what makes neighbouring
        // sectors differ and misplaced ones visible. With seed 3, sector 0 starts with 3 and
        // sector 1 with 31 + 512 + 3 = 546, stored as 34.
        data->data()[offset + i] = static_cast<std::uint8_t>((i >> 9) * 31 + i + seed);
    }
    return data->address() + offset;
}

std::vector<std::uint8_t> AhciMachine::Image(unsigned port, std::uint64_t lba, std::uint64_t bytes) {
    return disks[port]->peek(lba * 512, bytes);
}

std::vector<std::uint8_t> AhciMachine::Buffer(std::uint64_t bytes, std::uint64_t offset) {
    return {data->data() + offset, data->data() + offset + bytes};
}

std::vector<hwbus::Access> AhciMachine::PortLog() {
    return hba->regs().log();
}

}  // namespace ram_backup_ahci_test
