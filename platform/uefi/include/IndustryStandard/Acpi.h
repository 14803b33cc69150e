// ACPI table layouts shared by the producers and consumers of tables (ACPI 6.3).
#ifndef UEFI_HOST_INDUSTRY_STANDARD_ACPI_H
#define UEFI_HOST_INDUSTRY_STANDARD_ACPI_H

#include <Uefi/UefiBaseType.h>

#include <stddef.h>

#pragma pack(push, 1)
// The header every description table (all but the FACS) begins with.
typedef struct {
    // Four ASCII characters with the first in the lowest byte, so that memory reads in text order;
    // compare it with the EFI_ACPI_SIGNATURE values below.
    UINT32 Signature;
    // Bytes of the whole table, this header included. It bounds both the checksum and any walk
    // over the structures that follow, so it has to grow when one is appended.
    UINT32 Length;
    UINT8 Revision;
    // Makes the sum of all Length bytes come to 0 modulo 256. Set it to zero, sum the table and
    // store the negated sum, after the last change to any other field: a sum of 0xF3 gives 0x0D.
    UINT8 Checksum;
    UINT8 OemId[6];
    UINT64 OemTableId;
    UINT32 OemRevision;
    UINT32 CreatorId;
    UINT32 CreatorRevision;
} EFI_ACPI_DESCRIPTION_HEADER;

// The root pointer does not start with the common header and carries two checksums. Checksum
// covers only the first 20 bytes, up to the end of RsdtAddress, while ExtendedChecksum covers all
// 36. Checksum lies inside the extended range, so it must be computed first.
typedef struct {
    UINT64 Signature;
    UINT8 Checksum;
    UINT8 OemId[6];
    UINT8 Revision;
    UINT32 RsdtAddress;
    UINT32 Length;
    // 64-bit address of the XSDT, which can lie above 4 GB; RsdtAddress has room for 32 bits only.
    UINT64 XsdtAddress;
    UINT8 ExtendedChecksum;
    UINT8 Reserved[3];
} EFI_ACPI_6_3_ROOT_SYSTEM_DESCRIPTION_POINTER;
#pragma pack(pop)

// These checks stop the build when a packing or field change moves a byte, since operating systems
// read the tables by fixed offsets.
static_assert(offsetof(EFI_ACPI_DESCRIPTION_HEADER, Length) == 4, "ACPI header layout");
static_assert(offsetof(EFI_ACPI_DESCRIPTION_HEADER, Checksum) == 9, "ACPI header layout");
static_assert(offsetof(EFI_ACPI_DESCRIPTION_HEADER, OemTableId) == 16, "ACPI header layout");
static_assert(offsetof(EFI_ACPI_DESCRIPTION_HEADER, OemRevision) == 24, "ACPI header layout");
static_assert(offsetof(EFI_ACPI_DESCRIPTION_HEADER, CreatorRevision) == 32, "ACPI header layout");
static_assert(sizeof(EFI_ACPI_DESCRIPTION_HEADER) == 36, "ACPI header layout");
static_assert(offsetof(EFI_ACPI_6_3_ROOT_SYSTEM_DESCRIPTION_POINTER, XsdtAddress) == 24, "RSDP layout");
static_assert(offsetof(EFI_ACPI_6_3_ROOT_SYSTEM_DESCRIPTION_POINTER, ExtendedChecksum) == 32, "RSDP layout");
static_assert(sizeof(EFI_ACPI_6_3_ROOT_SYSTEM_DESCRIPTION_POINTER) == 36, "RSDP layout");

// System Resource Affinity Table: the header, then affinity structures of the types below.
#pragma pack(push, 1)
typedef struct {
    // The affinity structures start at byte 48, right after Reserved2. A reader steps from one to
    // the next by its Length byte until Header.Length is reached.
    EFI_ACPI_DESCRIPTION_HEADER Header;
    UINT32 Reserved1;  // 1, for compatibility with older operating systems
    UINT64 Reserved2;
} EFI_ACPI_6_3_SYSTEM_RESOURCE_AFFINITY_TABLE_HEADER;

// Assigns one physical address range to a proximity domain. Base and length are split into 32-bit
// halves: a base of 0x880000000 is stored as AddressBaseLow 0x80000000 and AddressBaseHigh 0x8.
// Packing keeps ProximityDomain at byte 2; natural alignment would move it to 4.
typedef struct {
    UINT8 Type;
    UINT8 Length;
    UINT32 ProximityDomain;
    UINT16 Reserved1;
    UINT32 AddressBaseLow;
    UINT32 AddressBaseHigh;
    UINT32 LengthLow;
    UINT32 LengthHigh;
    UINT32 Reserved2;
    // Bit 0 enables the entry; operating systems ignore the range while it is clear.
    UINT32 Flags;
    UINT64 Reserved3;
} EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE;

// Places one processor in a proximity domain. At 18 bytes the structure is not a multiple of four,
// so whatever follows it in the table may be misaligned.
typedef struct {
    UINT8 Type;
    UINT8 Length;
    UINT32 ProximityDomain;
    // Must equal the AcpiProcessorUid of the processor's GICC structure in the MADT, because this
    // is the key that joins the two tables.
    UINT32 AcpiProcessorUid;
    UINT32 Flags;
    UINT32 ClockDomain;
} EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE;

// Places one interrupt translation service in a proximity domain; ItsId has to match GicItsId in
// the MADT's ITS structure.
typedef struct {
    UINT8 Type;
    UINT8 Length;
    UINT32 ProximityDomain;
    UINT8 Reserved[2];
    UINT32 ItsId;
} EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE;
#pragma pack(pop)

static_assert(sizeof(EFI_ACPI_6_3_SYSTEM_RESOURCE_AFFINITY_TABLE_HEADER) == 48, "SRAT header layout");
static_assert(offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, ProximityDomain) == 2,
              "memory affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, AddressBaseLow) == 8,
              "memory affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, AddressBaseHigh) == 12,
              "memory affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, LengthLow) == 16, "memory affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, LengthHigh) == 20, "memory affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, Flags) == 28, "memory affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, Reserved3) == 32, "memory affinity layout");
static_assert(sizeof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE) == 40, "memory affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain) == 2, "GICC affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, AcpiProcessorUid) == 6, "GICC affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, Flags) == 10, "GICC affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ClockDomain) == 14, "GICC affinity layout");
static_assert(sizeof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE) == 18, "GICC affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE, ProximityDomain) == 2,
              "GIC ITS affinity layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE, ItsId) == 8, "GIC ITS affinity layout");
static_assert(sizeof(EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE) == 12, "GIC ITS affinity layout");

// Multiple APIC Description Table (MADT): the header, then interrupt controller structures; on
// Arm, GIC CPU interfaces (GICC), the distributor (GICD) and ITS structures.
#pragma pack(push, 1)
typedef struct {
    // Interrupt controller structures of mixed types start at byte 44, each with its Type and
    // Length in the first two bytes, so a reader can skip types it does not know.
    EFI_ACPI_DESCRIPTION_HEADER Header;
    UINT32 LocalApicAddress;
    UINT32 Flags;
} EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_HEADER;

// One processor's interface to the interrupt controller. VGICMaintenanceInterrupt ends at byte 60,
// so GICRBaseAddress and MPIDR sit at 60 and 68, off their natural 8-byte alignment; without
// packing they would move to 64 and 72.
typedef struct {
    UINT8 Type;
    UINT8 Length;
    UINT16 Reserved;
    UINT32 CPUInterfaceNumber;
    UINT32 AcpiProcessorUid;
    // EFI_ACPI_6_3_GIC_ENABLED is bit 0 of this field; an operating system does not use a
    // processor whose bit is clear.
    UINT32 Flags;
    UINT32 ParkingProtocolVersion;
    UINT32 PerformanceInterruptGsiv;
    UINT64 ParkedAddress;
    UINT64 PhysicalBaseAddress;
    UINT64 GICV;
    UINT64 GICH;
    UINT32 VGICMaintenanceInterrupt;
    UINT64 GICRBaseAddress;
    // Affinity fields of the processor's MPIDR register, by which an operating system matches this
    // entry to a physical core.
    UINT64 MPIDR;
    UINT8 ProcessorPowerEfficiencyClass;
    UINT8 Reserved2;
    UINT16 SpeOverflowInterrupt;
} EFI_ACPI_6_3_GIC_STRUCTURE;

// Describes the distributor, which the processors share, so a MADT carries one of these beside
// many GICC structures.
typedef struct {
    UINT8 Type;
    UINT8 Length;
    UINT16 Reserved1;
    UINT32 GicId;
    UINT64 PhysicalBaseAddress;
    UINT32 SystemVectorBase;
    UINT8 GicVersion;
    UINT8 Reserved2[3];
} EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE;

// One entry per interrupt translation service. GicItsId is the identifier that the SRAT's ITS
// affinity structures and the IORT's ITS group nodes refer to.
typedef struct {
    UINT8 Type;
    UINT8 Length;
    UINT16 Reserved;
    UINT32 GicItsId;
    UINT64 PhysicalBaseAddress;
    UINT32 Reserved2;
} EFI_ACPI_6_3_GIC_ITS_STRUCTURE;
#pragma pack(pop)

static_assert(offsetof(EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_HEADER, LocalApicAddress) == 36,
              "MADT header layout");
static_assert(offsetof(EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_HEADER, Flags) == 40,
              "MADT header layout");
static_assert(sizeof(EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_HEADER) == 44, "MADT header layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, Length) == 1, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, Reserved) == 2, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, CPUInterfaceNumber) == 4, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, AcpiProcessorUid) == 8, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, Flags) == 12, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, ParkingProtocolVersion) == 16, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, PerformanceInterruptGsiv) == 20, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, ParkedAddress) == 24, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, PhysicalBaseAddress) == 32, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, GICV) == 40, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, GICH) == 48, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, VGICMaintenanceInterrupt) == 56, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, GICRBaseAddress) == 60, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, MPIDR) == 68, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, ProcessorPowerEfficiencyClass) == 76, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, SpeOverflowInterrupt) == 78, "GICC layout");
// Length is a single byte, so a structure can span at most 255 bytes; this one stores 80 there.
static_assert(sizeof(EFI_ACPI_6_3_GIC_STRUCTURE) == 80, "GICC layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE, GicId) == 4, "GICD layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE, PhysicalBaseAddress) == 8, "GICD layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE, SystemVectorBase) == 16, "GICD layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE, GicVersion) == 20, "GICD layout");
static_assert(sizeof(EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE) == 24, "GICD layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_ITS_STRUCTURE, GicItsId) == 4, "GIC ITS layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_ITS_STRUCTURE, PhysicalBaseAddress) == 8, "GIC ITS layout");
static_assert(offsetof(EFI_ACPI_6_3_GIC_ITS_STRUCTURE, Reserved2) == 16, "GIC ITS layout");
static_assert(sizeof(EFI_ACPI_6_3_GIC_ITS_STRUCTURE) == 20, "GIC ITS layout");

// MADT structure types.
#define EFI_ACPI_6_3_GIC 0x0B
#define EFI_ACPI_6_3_GICD 0x0C
#define EFI_ACPI_6_3_GIC_ITS 0x0F
// GICC flags.
#define EFI_ACPI_6_3_GIC_ENABLED (1 << 0)

// SRAT structure types.
#define EFI_ACPI_6_3_MEMORY_AFFINITY 0x01
// SRAT types are numbered apart from the MADT's: a processor is 0x03 here but 0x0B there, so the
// two sets of constants cannot be interchanged.
#define EFI_ACPI_6_3_GICC_AFFINITY 0x03
#define EFI_ACPI_6_3_GIC_ITS_AFFINITY 0x04
// GICC affinity flags.
#define EFI_ACPI_6_3_GICC_ENABLED (1 << 0)

// Builds the 32-bit value whose little-endian bytes spell the four characters: 'A', 'P', 'I', 'C'
// (0x41, 0x50, 0x49, 0x43) give 0x43495041. The UINT8 cast keeps a negative char from
// sign-extending into the higher bytes.
#define EFI_ACPI_SIGNATURE(A, B, C, D) \
    ((UINT32)(UINT8)(A) | ((UINT32)(UINT8)(B) << 8) | ((UINT32)(UINT8)(C) << 16) | ((UINT32)(UINT8)(D) << 24))

// The MADT's signature reads "APIC", not the table's abbreviation.
#define EFI_ACPI_6_3_MULTIPLE_APIC_DESCRIPTION_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('A', 'P', 'I', 'C')
#define EFI_ACPI_6_3_SYSTEM_RESOURCE_AFFINITY_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('S', 'R', 'A', 'T')
#define EFI_ACPI_6_3_SYSTEM_LOCALITY_INFORMATION_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('S', 'L', 'I', 'T')
#define EFI_ACPI_6_3_IO_REMAPPING_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('I', 'O', 'R', 'T')
#define EFI_ACPI_6_3_DIFFERENTIATED_SYSTEM_DESCRIPTION_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('D', 'S', 'D', 'T')
#define EFI_ACPI_6_3_SERIAL_PORT_CONSOLE_REDIRECTION_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('S', 'P', 'C', 'R')
#define EFI_ACPI_6_3_GENERIC_TIMER_DESCRIPTION_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('G', 'T', 'D', 'T')
// The FADT is likewise found under "FACP".
#define EFI_ACPI_6_3_FIXED_ACPI_DESCRIPTION_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('F', 'A', 'C', 'P')
#define EFI_ACPI_6_3_FIRMWARE_ACPI_CONTROL_STRUCTURE_SIGNATURE EFI_ACPI_SIGNATURE('F', 'A', 'C', 'S')
#define EFI_ACPI_6_3_EXTENDED_SYSTEM_DESCRIPTION_TABLE_SIGNATURE EFI_ACPI_SIGNATURE('X', 'S', 'D', 'T')
// "RSD PTR "
#define EFI_ACPI_6_3_ROOT_SYSTEM_DESCRIPTION_POINTER_SIGNATURE 0x2052545020445352ULL

// FADT fields the table protocol keeps pointing at the installed DSDT.
#define EFI_ACPI_FADT_DSDT_OFFSET 40
// The 64-bit DSDT address, beside the 32-bit one at 40. Offset 140 is not a multiple of eight, so
// an access may need the unaligned helpers, and changing either field calls for a new table
// checksum.
#define EFI_ACPI_FADT_X_DSDT_OFFSET 140

#endif
