// A machine with the secondary SATA controller, its disks and the AHCI pool, in SMM, for the
// RAM backup write path.
#ifndef IBV_RAM_BACKUP_AHCI_FIXTURE_H
#define IBV_RAM_BACKUP_AHCI_FIXTURE_H

#include <AhciRamBackup.h>
#include <ibv_test/temp_dir.h>
#include <sim/pci_function.h>
#include <uefi_host/platform.h>
#include <x86_board/ahci_hba.h>
#include <x86_board/board.h>
#include <x86_board/sata_disk.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ram_backup_ahci_test {

constexpr std::uint64_t kAbar = 0x92A04000;
constexpr std::uint64_t kDisk480G = 480'000'000'000ull / 512;
constexpr std::uint64_t kDisk64M = 0x20000;

// Memory the firmware owns (pool, data buffers), visible to bus masters.
class Memory {
  public:
    Memory(uefi_host::Platform &platform, std::uint64_t size, const char *name);
    ~Memory();
    Memory(const Memory &) = delete;
    Memory &operator=(const Memory &) = delete;
    std::uint8_t *data() { return bytes_; }
    std::uint64_t address() const { return reinterpret_cast<std::uint64_t>(bytes_); }

  private:
    uefi_host::Platform &platform_;
    const std::uint64_t guard_;
    const std::uint64_t size_;
    std::uint8_t *bytes_ = nullptr;
};

// The machine alone, for tests, the benchmark and the fuzz target.
class AhciMachine {
  public:
    // ports: sectors per AHCI port (0: no disk); primary: disks on 0:17.0.
    void MakeMachine(std::vector<std::uint64_t> ports, std::vector<std::uint64_t> primary = {});
    // Boots into SMM (the pass-through comes up) and publishes the pool.
    void EnterSmm(bool with_pool = true);
    std::vector<std::string> DebugLines(const std::string &containing);
    std::vector<std::string> BbuLines();
    // Bytes of the data buffer, filled with a pattern of the seed.
    std::uint64_t Fill(std::uint64_t bytes, std::uint8_t seed, std::uint64_t offset = 0);
    std::vector<std::uint8_t> Image(unsigned port, std::uint64_t lba, std::uint64_t bytes);
    std::vector<std::uint8_t> Buffer(std::uint64_t bytes, std::uint64_t offset = 0);
    std::vector<hwbus::Access> PortLog();

    ibv_test::TempDir dir;
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    std::vector<std::unique_ptr<x86_board::SataDisk>> disks;
    std::vector<std::unique_ptr<x86_board::SataDisk>> primary_disks;
    std::unique_ptr<sim::PciFunction> config;
    std::unique_ptr<sim::PciFunction> primary_config;
    std::unique_ptr<x86_board::AhciHba> hba;
    std::unique_ptr<x86_board::AhciHba> primary_hba;
    std::unique_ptr<Memory> pool;
    std::unique_ptr<Memory> data;
};

}  // namespace ram_backup_ahci_test

#endif
