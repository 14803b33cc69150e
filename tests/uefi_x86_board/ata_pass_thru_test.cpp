// The SMM ATA pass-through instances the platform publishes over AHCI controllers.
#include <Library/DevicePathLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Protocol/AtaPassThru.h>
#include <ibv_test/temp_dir.h>
#include <sim/pci_function.h>
#include <uefi_host/ata_pass_thru.h>
#include <uefi_host/platform.h>
#include <x86_board/ahci_hba.h>
#include <x86_board/sata_disk.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using x86_board::AhciHba;
using x86_board::SataDisk;

// Sets up one AHCI controller at PCI 0:11.5 for the pass-through to find. The PCI function
// supplies the identity and the register address, while the HBA model answers at that address.
class AtaPassThruTest : public ::testing::Test {
  protected:
    uefi_host::Platform platform;
    ibv_test::TempDir dir;
    SataDisk disk0{dir.path() + "/d0.img", 0x1000};
    SataDisk disk2{dir.path() + "/d2.img", 0x1000};
    // Class code 0x010601 reads as mass storage, SATA, AHCI interface.
    sim::PciFunction config{"sata", 0x8086, 0xA1D2, 0x010601};
    // Port 1 is left empty between two disks, so enumeration has a gap to skip.
    AhciHba hba{platform, 0x92A04000, {&disk0, nullptr, &disk2}};

    void SetUp() override {
        // BAR 5 is where AHCI places its registers, and it must hold the address given to the HBA
        // model above.
        config.set_memory_bar(5, 0x2000, 0x92A04000);
        platform.pci().map(sim::PciFunction::address(0, 0x11, 5), sim::PciFunction::kConfigSize, &config);
        uefi_host::add_smm_ata_pass_thru(platform, 0, 0x11, 5);
    }

    // Asks twice: with no buffer, the first call fails with EFI_BUFFER_TOO_SMALL and yields the
    // size needed, and the second fills the vector. Any other first status, such as nothing found,
    // gives an empty result.
    std::vector<EFI_HANDLE> Handles() {
        UINTN size = 0;
        std::vector<EFI_HANDLE> out;
        if (gSmst->SmmLocateHandle(ByProtocol, &gEfiAtaPassThruProtocolGuid, nullptr, &size, nullptr) !=
            EFI_BUFFER_TOO_SMALL) {
            return out;
        }
        // The size comes back in bytes, not in handles.
        out.resize(size / sizeof(EFI_HANDLE));
        EXPECT_EQ(
            gSmst->SmmLocateHandle(ByProtocol, &gEfiAtaPassThruProtocolGuid, nullptr, &size, out.data()),
            EFI_SUCCESS);
        return out;
    }
};

TEST_F(AtaPassThruTest, ComesUpAfterTheSmmDriversWithTheControllersPath) {
    platform.enter_phase(uefi_host::Phase::Smm);
    // Entering the SMM phase publishes nothing by itself; the instance appears through run_smm().
    EXPECT_TRUE(Handles().empty());
    platform.run_smm();
    const auto handles = Handles();
    ASSERT_EQ(handles.size(), 1u);
    VOID *path = nullptr;
    ASSERT_EQ(gSmst->SmmHandleProtocol(handles[0], &gEfiDevicePathProtocolGuid, &path), EFI_SUCCESS);
    const auto *bytes = static_cast<const std::uint8_t *>(path);
    // 22 bytes make three nodes: a 12-byte ACPI node for the PCI root bridge (PNP0A03, UID 0), a
    // 6-byte PCI node with function 5 before device 0x11, and the 4-byte end node.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 22),
              (std::vector<std::uint8_t>{0x02, 0x01, 12,   0, 0xD0, 0x41, 0x03, 0x0A, 0,    0, 0,
                                         0,    0x01, 0x01, 6, 0,    5,    0x11, 0x7F, 0xFF, 4, 0}));
}

// A driver notified of the pass-through (the RAM backup continuing a cut backup at once) tells the
// controller by the path on the handle: the path is there when the notification runs.
std::vector<EFI_STATUS> gPathOnNotifiedHandle;

// The callback is a plain function without a context argument, so it leaves its finding in a
// global. It records the lookup's status, and the test judges it later.
EFI_STATUS EFIAPI NotedPathOnHandle(IN CONST EFI_GUID *, IN VOID *, IN EFI_HANDLE Handle) {
    VOID *path = nullptr;
    gPathOnNotifiedHandle.push_back(gSmst->SmmHandleProtocol(Handle, &gEfiDevicePathProtocolGuid, &path));
    return EFI_SUCCESS;
}

TEST_F(AtaPassThruTest, ANotificationFindsTheControllersPathOnTheHandle) {
    platform.enter_phase(uefi_host::Phase::Smm);
    VOID *registration = nullptr;
    // Registered before run_smm(), so the callback is in place when the protocol gets installed.
    ASSERT_EQ(
        gSmst->SmmRegisterProtocolNotify(&gEfiAtaPassThruProtocolGuid, NotedPathOnHandle, &registration),
        EFI_SUCCESS);
    gPathOnNotifiedHandle.clear();
    platform.run_smm();
    // A single EFI_SUCCESS shows both that the notification ran once and that the path was already
    // there.
    EXPECT_EQ(gPathOnNotifiedHandle, std::vector<EFI_STATUS>{EFI_SUCCESS});
}

TEST_F(AtaPassThruTest, EnumeratesPortsWithADeviceInUefiFashion) {
    platform.run_smm();
    const auto handles = Handles();
    ASSERT_EQ(handles.size(), 1u);
    EFI_ATA_PASS_THRU_PROTOCOL *ata = nullptr;
    ASSERT_EQ(
        gSmst->SmmHandleProtocol(handles[0], &gEfiAtaPassThruProtocolGuid, reinterpret_cast<VOID **>(&ata)),
        EFI_SUCCESS);
    std::vector<std::pair<EFI_STATUS, UINT16>> ports;
    // 0xFFFF asks for the first port. Each call then takes the previous answer as its starting
    // point: 0, then 2, then EFI_NOT_FOUND with the port left at 2.
    UINT16 port = 0xFFFF;
    for (int i = 0; i < 3; ++i) {
        EFI_STATUS s = ata->GetNextPort(ata, &port);
        ports.emplace_back(s, port);
    }
    EXPECT_EQ(ports, (std::vector<std::pair<EFI_STATUS, UINT16>>{
                         {EFI_SUCCESS, 0}, {EFI_SUCCESS, 2}, {EFI_NOT_FOUND, 2}}));
    // Port 1 has no device, so it can't be an earlier answer and is refused as a starting point.
    port = 1;
    EXPECT_EQ(ata->GetNextPort(ata, &port), EFI_INVALID_PARAMETER);
    EXPECT_EQ(ata->GetNextPort(ata, nullptr), EFI_INVALID_PARAMETER);

    // The same protocol one level down: a disk attached straight to the port is reported once, as
    // port multiplier port 0, and then the list ends.
    UINT16 pmp = 0xFFFF;
    EXPECT_EQ(ata->GetNextDevice(ata, 2, &pmp), EFI_SUCCESS);
    EXPECT_EQ(pmp, 0);
    EXPECT_EQ(ata->GetNextDevice(ata, 2, &pmp), EFI_NOT_FOUND);
    EXPECT_EQ(pmp, 0);
    pmp = 0xFFFF;
    EXPECT_EQ(ata->GetNextDevice(ata, 1, &pmp), EFI_INVALID_PARAMETER);
    // Port 0 has a disk, but 5 is neither the start value nor an earlier answer.
    pmp = 5;
    EXPECT_EQ(ata->GetNextDevice(ata, 0, &pmp), EFI_INVALID_PARAMETER);
}

TEST_F(AtaPassThruTest, AControllerInRaidModeGetsNoInstance) {
    // Subclass 04 is RAID. Changing it after SetUp still takes effect, so the class is looked at
    // when the SMM drivers run, not when the pass-through is added.
    config.set_class_code(0x010400);
    platform.run_smm();
    EXPECT_TRUE(Handles().empty());
}

}  // namespace
