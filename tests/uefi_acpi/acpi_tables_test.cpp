// The ACPI table protocol of the DXE core, and ACPI NVS memory below 4 GiB.
#include <IndustryStandard/Acpi.h>
#include <Library/UefiBootServicesTableLib.h>
#include <gtest/gtest.h>
#include <uefi_host/acpi_tables.h>
#include <uefi_host/fault.h>

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the ACPI table protocol against the store behind it, and that ACPI NVS allocations end
// below 4 GiB. Tables built here carry a signature, a length and a checksum over filler bytes. The
// fixture publishes the store's protocol, then the tests install and remove tables through it and
// read the result from the store: the tables, the XSDT that points to them and the RSDP.
Bytes Table(const char *sig, std::size_t length) {
    Bytes t(length, 0x11);
    std::memcpy(t.data(), sig, 4);
    for (int i = 0; i < 4; ++i) {
        // The length is little-endian: 276 is 0x114, so bytes 4 to 7 become 14 01 00 00.
        t[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    }
    // Byte 9 holds the checksum. It is cleared first, or the 0x11 filler would be counted and the
    // finished table would not sum to 0.
    t[9] = 0;
    t[9] = static_cast<std::uint8_t>(0 - uefi_host::acpi_sum(t));
    return t;
}

std::uint64_t U64(const Bytes &b, std::size_t off) {
    std::uint64_t v = 0;
    std::memcpy(&v, &b[off], 8);
    return v;
}

class AcpiTableProtocolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The boot services used below belong to the DXE phase, and the protocol can be located
        // only once the store has installed it.
        platform.enter_phase(uefi_host::Phase::Dxe);
        ASSERT_EQ(store.install_protocol(), EFI_SUCCESS);
        ASSERT_EQ(
            gBS->LocateProtocol(&gEfiAcpiTableProtocolGuid, nullptr, reinterpret_cast<void **>(&protocol)),
            EFI_SUCCESS);
    }
    // The table is passed by value, so this buffer is gone after the call; addresses followed
    // later must lead to the store's own memory.
    EFI_STATUS Install(Bytes t, UINTN *key) {
        return protocol->InstallAcpiTable(protocol, t.data(), t.size(), key);
    }

    uefi_host::Platform platform;
    uefi_host::AcpiTableStore store;
    EFI_ACPI_TABLE_PROTOCOL *protocol = nullptr;
};

TEST_F(AcpiTableProtocolTest, KeysXsdtRsdpAndTheFadtDsdtLink) {
    UINTN k1 = 0, k2 = 0, k3 = 0;
    // The FADT goes in before the DSDT, so its link has to be filled in afterwards and its
    // checksum made right again.
    ASSERT_EQ(Install(Table("FACP", 276), &k1), EFI_SUCCESS);
    ASSERT_EQ(Install(Table("DSDT", 40), &k2), EFI_SUCCESS);
    ASSERT_EQ(Install(Table("APIC", 44), &k3), EFI_SUCCESS);
    EXPECT_NE(k1, k2);
    EXPECT_NE(k2, k3);
    auto tables = store.tables();
    ASSERT_EQ(tables.size(), 3u);
    const Bytes &fadt = tables[0].bytes;
    auto dsdt_address = U64(fadt, EFI_ACPI_FADT_X_DSDT_OFFSET);
    EXPECT_NE(dsdt_address, 0u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void *>(dsdt_address), "DSDT", 4), 0);
    EXPECT_EQ(uefi_host::acpi_sum(fadt), 0);
    Bytes xsdt = store.xsdt();
    ASSERT_EQ(xsdt.size(), 36u + 2 * 8);  // FACP and APIC; the DSDT hangs off the FADT
    EXPECT_EQ(uefi_host::acpi_sum(xsdt), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void *>(U64(xsdt, 36)), "FACP", 4), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void *>(U64(xsdt, 44)), "APIC", 4), 0);
    Bytes rsdp = store.rsdp();
    ASSERT_EQ(rsdp.size(), 36u);
    EXPECT_EQ(std::memcmp(rsdp.data(), "RSD PTR ", 8), 0);
    // The first 20 bytes have a checksum of their own, besides the one over all 36.
    EXPECT_EQ(uefi_host::acpi_sum(Bytes(rsdp.begin(), rsdp.begin() + 20)), 0);
    EXPECT_EQ(uefi_host::acpi_sum(rsdp), 0);
    EXPECT_EQ(protocol->UninstallAcpiTable(protocol, k3), EFI_SUCCESS);
    EXPECT_EQ(store.xsdt().size(), 36u + 8);
    EXPECT_EQ(protocol->UninstallAcpiTable(protocol, k3), EFI_NOT_FOUND);
}

TEST_F(AcpiTableProtocolTest, BadCallsAndTheFailureHook) {
    UINTN key = 0;
    Bytes t = Table("SSDT", 40);
    EXPECT_EQ(protocol->InstallAcpiTable(protocol, t.data(), 39, &key), EFI_INVALID_PARAMETER);
    EXPECT_EQ(protocol->InstallAcpiTable(protocol, nullptr, 40, &key), EFI_INVALID_PARAMETER);
    EXPECT_EQ(protocol->InstallAcpiTable(protocol, t.data(), 40, nullptr), EFI_INVALID_PARAMETER);
    // Armed after the three refused calls, so the count of two starts with the valid installs: the
    // first and third succeed, leaving two tables.
    uefi_host::ScopedFault second_fails(platform,
                                        uefi_host::Fault::AcpiTableInstallFailsAt(2, EFI_OUT_OF_RESOURCES));
    EXPECT_EQ(Install(t, &key), EFI_SUCCESS);
    EXPECT_EQ(Install(t, &key), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Install(t, &key), EFI_SUCCESS);
    EXPECT_EQ(store.tables().size(), 2u);
}

TEST(AcpiNvsMemory, PoolAndPagesLieBelow4GiB) {
    uefi_host::Platform platform;
    platform.enter_phase(uefi_host::Phase::Dxe);
    void *pool = nullptr;
    ASSERT_EQ(gBS->AllocatePool(EfiACPIMemoryNVS, 4096, &pool), EFI_SUCCESS);
    // The end of the block is tested, not just its start, so a block crossing the limit fails too.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(pool) + 4096, 0x100000000ULL);
    std::memset(pool, 0xA5, 4096);
    EXPECT_EQ(gBS->FreePool(pool), EFI_SUCCESS);
    EFI_PHYSICAL_ADDRESS pages = 0;
    ASSERT_EQ(gBS->AllocatePages(AllocateAnyPages, EfiACPIMemoryNVS, 2, &pages), EFI_SUCCESS);
    EXPECT_LT(pages + 2 * EFI_PAGE_SIZE, 0x100000000ULL);
    EXPECT_EQ(gBS->FreePages(pages, 2), EFI_SUCCESS);
    EXPECT_EQ(gBS->FreePages(pages, 2), EFI_NOT_FOUND);
}

}  // namespace
