// The driver's entry over table volumes: the built one and small hand-made ones.
#include <Library/UefiBootServicesTableLib.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <cstring>

#include "soc_acpi_test.h"

namespace {

using namespace soc_acpi_test;

Bytes Table(const char *sig, std::size_t length, std::uint8_t fill) {
    Bytes t(length, fill);
    std::memcpy(t.data(), sig, 4);
    AcpiWrite32(&t[4], static_cast<std::uint32_t>(length));
    return t;
}

Bytes Volume(const std::vector<Bytes> &sections) {
    uefi_host::FvFile file{};
    file.name = ACPI_TABLE_STORAGE_GUID;
    file.type = EFI_FV_FILETYPE_FREEFORM;
    for (const Bytes &s : sections) {
        file.sections.push_back({EFI_SECTION_RAW, s});
    }
    return uefi_host::build_firmware_volume({file});
}

class EntryTest : public SocAcpiTest {
  protected:
    EFI_STATUS Run() { return AcpiFixupEntryPoint(gImageHandle, gST); }
    std::vector<std::string> Installed() {
        std::vector<std::string> out;
        for (const auto &t : machine->acpi().tables()) {
            out.push_back(t.signature);
        }
        return out;
    }
};

TEST_F(EntryTest, TwoSocketBoardInstallsEveryFittingTableWithRightChecksums) {
    Make();
    EnterDxe();
    ASSERT_EQ(Run(), EFI_SUCCESS);
    EXPECT_EQ(Installed(), (std::vector<std::string>{"DSDT", "FACP", "APIC", "SRAT", "SLIT", "IORT", "GTDT",
                                                     "SPCR", "MCFG"}));
    for (const auto &t : machine->acpi().tables()) {
        EXPECT_EQ(uefi_host::acpi_sum(t.bytes), 0) << t.signature;
    }
    auto tables = machine->acpi().tables();
    EXPECT_EQ(Len(tables[2].bytes), 10348u);
    EXPECT_EQ(U32(tables[4].bytes, offsetof(EFI_ACPI_DESCRIPTION_HEADER, OemRevision)), 0u);
    EXPECT_EQ(Len(tables[5].bytes), Len(Template("IortTwoSocket")));
    // The DSDT's region names the area the GNVS protocol publishes.
    GNVS_PROTOCOL *gnvs = nullptr;
    EFI_GUID guid = GNVS_PROTOCOL_GUID;
    ASSERT_EQ(gBS->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&gnvs)), EFI_SUCCESS);
    const Bytes &dsdt = tables[0].bytes;
    auto at = std::search(dsdt.begin(), dsdt.end(), kRegionName.begin(), kRegionName.end()) - dsdt.begin();
    EXPECT_EQ(U32(dsdt, at + 1 + 6),
              static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(gnvs->Area)));
    EXPECT_EQ(machine->acpi().rsdp().size(), 36u);
}

TEST_F(EntryTest, SingleSocketBoardChoosesItsVariants) {
    sim::ArmFirmwareOptions o = SingleSocket();
    o.oem_overrides = {{OEM_CONFIG_ENABLE_SMMU, 1}, {OEM_CONFIG_SPCR, 0}};
    Make(o);
    EnterDxe();
    ASSERT_EQ(Run(), EFI_SUCCESS);
    EXPECT_EQ(Installed(),
              (std::vector<std::string>{"DSDT", "FACP", "APIC", "SRAT", "SLIT", "IORT", "GTDT", "MCFG"}));
    auto tables = machine->acpi().tables();
    EXPECT_EQ(U32(tables[4].bytes, offsetof(EFI_ACPI_DESCRIPTION_HEADER, OemRevision)), 5u);
    EXPECT_EQ(tables[5].bytes.size(), Template("IortOneSocketSmmu").size());
}

TEST_F(EntryTest, IsolationRecordsOfTheMadtPassSurviveTheSratPassInEitherOrder) {
    struct Case {
        const char *name;
        Bytes volume;
    };
    const Case cases[] = {
        {"built volume: MADT, then SRAT", TableVolume()},
        {"SRAT before MADT", Volume({Template("Srat"), Template("Madt")})},
    };
    for (const Case &c : cases) {
        machine.reset();
        Make();
        machine->fail_core(0, 0, 1, 2);  // die 1, cluster 1, core 2: UID 6
        // Records a previous boot left behind.
        dev().cpld().set_indirect(0xCFFC, 5);
        dev().cpld().set_indirect(0xD7F1, 0xFF);
        EnterDxe(c.volume);
        ASSERT_EQ(Run(), EFI_SUCCESS) << c.name;
        for (const auto &t : machine->acpi().tables()) {
            if (t.signature == "APIC") {
                EXPECT_EQ(Len(t.bytes), 10268u) << c.name;
            } else if (t.signature == "SRAT") {
                EXPECT_EQ(Len(t.bytes), 48u + 4 * 40 + 127 * 18 + 2 * 12) << c.name;
            }
        }
        EXPECT_THAT(Installed(), ::testing::IsSupersetOf({"APIC", "SRAT"})) << c.name;
        EXPECT_EQ(dev().cpld().indirect(0xCFFB), 1) << c.name;
        EXPECT_EQ(dev().cpld().indirect(0xCFFC), 0) << c.name;
        EXPECT_EQ(dev().cpld().indirect(0xD7B2), 1u << 6) << c.name;
        EXPECT_EQ(dev().cpld().indirect(0xD7F1), 0) << c.name;
        EXPECT_EQ(dev().cpld().indirect(0xD7B0), 128) << c.name;
        EXPECT_EQ(dev().core_status_word(1, 1, 2), 0x5B5B5B5Bu) << c.name;
    }
}

// The volume as fv-build writes it passes the whole check the runner makes before the firmware
// runs; a section of it that runs past its file is named.
TEST(TableVolumeCheck, AsBuiltIsWholeAndACutSectionIsNamed) {
    Bytes volume = TableVolume();
    ASSERT_GT(volume.size(), 99u);
    EXPECT_EQ(uefi_host::check_firmware_volume(volume.data(), volume.size()), "");
    volume[98] = 0xFF;  // the first section's size, in the tables' file at 72
    volume[97] = 0x00;
    volume[96] = 0x24;
    EXPECT_EQ(uefi_host::check_firmware_volume(volume.data(), volume.size()),
              ": file 0: section 0: size 0xFF0024 runs past its file");
}

TEST_F(EntryTest, FailedThirdInstallStopsTheDriver) {
    Make();
    EnterDxe();
    uefi_host::ScopedFault third_fails(machine->platform(),
                                       uefi_host::Fault::AcpiTableInstallFailsAt(3, EFI_OUT_OF_RESOURCES));
    EXPECT_EQ(Run(), EFI_ABORTED);
    EXPECT_THAT(Uart(), ::testing::EndsWith("ACPI table 2 (APIC): install failed (Out of Resources)\n"));
    EXPECT_EQ(Installed(), (std::vector<std::string>{"DSDT", "FACP"}));
    EXPECT_EQ(machine->acpi().install_calls(), 3u);
}

TEST_F(EntryTest, MissingProtocolOrVolumeAborts) {
    Make();
    EnterDxe(Bytes{});  // neither the table protocol nor a volume
    EXPECT_EQ(Run(), EFI_ABORTED);
    machine->acpi().install_protocol();
    EXPECT_EQ(Run(), EFI_ABORTED);
    uefi_host::FvFile other{};
    other.name = GNVS_PROTOCOL_GUID;  // some other file
    other.type = EFI_FV_FILETYPE_FREEFORM;
    uefi_host::install_firmware_volume(uefi_host::build_firmware_volume({other}));
    EXPECT_EQ(Run(), EFI_ABORTED);
    EXPECT_TRUE(Installed().empty());
}

TEST_F(EntryTest, FileWithoutSectionsInstallsNothing) {
    Make();
    EnterDxe(Volume({}));
    EXPECT_EQ(Run(), EFI_SUCCESS);
    EXPECT_TRUE(Installed().empty());
}

// A table the driver does not patch is installed with its checksum set (the FACS has none); one
// too small for what its patch writes is a variant that does not fit the board, left out.
TEST_F(EntryTest, UnpatchedTablesGetChecksumsAndAShortMadtIsLeftOut) {
    Make();
    Bytes other = Table("ZZZZ", 40, 0x11);
    Bytes facs = Table("FACS", 64, 0);
    facs[9] = 0x5A;
    Bytes short_madt = Table("APIC", 100, 0);  // too small for the processor structures
    EnterDxe(Volume({other, facs, short_madt}));
    ASSERT_EQ(Run(), EFI_SUCCESS);
    auto tables = machine->acpi().tables();
    ASSERT_EQ(Installed(), (std::vector<std::string>{"ZZZZ", "FACS"}));
    Bytes expected = other;
    expected[9] = 0;
    expected[9] = static_cast<std::uint8_t>(0 - uefi_host::acpi_sum(expected));
    EXPECT_EQ(tables[0].bytes, expected);
    EXPECT_EQ(tables[1].bytes, facs);
}

// A table of any length from a whole header up is installed as it is: one of exactly 36 bytes,
// and one of an odd length, after which the next section is found past its alignment pad.
TEST_F(EntryTest, TablesOfTheHeadersLengthAndOfAnOddLengthAreInstalled) {
    Make();
    const Bytes in[] = {Table("ZZZZ", 36, 0x11), Table("YYYY", 37, 0x33), Table("XXXX", 40, 0x44)};
    EnterDxe(Volume({in[0], in[1], in[2]}));
    ASSERT_EQ(Run(), EFI_SUCCESS) << Uart();
    const auto tables = machine->acpi().tables();
    ASSERT_EQ(tables.size(), std::size(in)) << Uart();
    for (std::size_t i = 0; i < std::size(in); ++i) {
        Bytes want = in[i];
        want[9] = 0;
        want[9] = static_cast<std::uint8_t>(0 - uefi_host::acpi_sum(want));
        EXPECT_EQ(tables[i].bytes, want) << tables[i].signature;
    }
}

// A section that holds no whole table (shorter than a header, or a Length outside the header and
// the section) stops the driver with the table named: the board never boots on fewer tables than
// its volume carries. The tables before it are installed.
TEST_F(EntryTest, SectionWithoutAWholeTableStopsTheDriverNamingIt) {
    const auto with_length = [](Bytes t, std::uint32_t length) {
        AcpiWrite32(&t[4], length);
        return t;
    };
    const struct {
        const char *name;
        Bytes section;
        const char *line;
    } rows[] = {
        {"shorter than a header", Bytes{'A', 'P', 'I', 'C', 1, 2},
         "ACPI table 1 (APIC): its section holds 6 bytes, less than a table header\n"},
        {"length past the section", with_length(Table("GTDT", 60, 0), 61),
         "ACPI table 1 (GTDT): length 61 is not from 36 to its section's 60 bytes\n"},
        {"length 0", with_length(Table("MCFG", 60, 0), 0),
         "ACPI table 1 (MCFG): length 0 is not from 36 to its section's 60 bytes\n"},
        {"length less than a header", with_length(Table("DSDT", 60, 0), 35),
         "ACPI table 1 (DSDT): length 35 is not from 36 to its section's 60 bytes\n"},
        {"a signature of other bytes", with_length(Table("\x01Z\xFF ", 40, 0), 41),
         "ACPI table 1 (.Z. ): length 41 is not from 36 to its section's 40 bytes\n"},
    };
    for (const auto &row : rows) {
        machine.reset();
        Make();
        EnterDxe(Volume({Table("ZZZZ", 40, 0x11), row.section, Table("YYYY", 40, 0x22)}));
        EXPECT_EQ(Run(), EFI_VOLUME_CORRUPTED) << row.name;
        EXPECT_EQ(Installed(), std::vector<std::string>{"ZZZZ"}) << row.name;
        EXPECT_THAT(Uart(), ::testing::EndsWith(row.line)) << row.name;
    }
}

TEST_F(EntryTest, SpcrNeedsItsSwitch) {
    for (bool readable : {true, false}) {
        sim::ArmFirmwareOptions o;
        o.oem_config = readable;
        o.oem_overrides = {{OEM_CONFIG_SPCR, 0}};
        machine.reset();
        Make(o);
        EnterDxe(Volume({Template("Spcr"), Template("Gtdt")}));
        ASSERT_EQ(Run(), EFI_SUCCESS);
        EXPECT_EQ(Installed(), std::vector<std::string>{"GTDT"}) << readable;
    }
}

}  // namespace
