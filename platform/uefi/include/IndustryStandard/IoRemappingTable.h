// IO Remapping Table (IORT) layouts: the table header, the header every node begins with, the ID
// mappings a node's mapping array holds and the SMMUv3 node.
#ifndef UEFI_HOST_INDUSTRY_STANDARD_IO_REMAPPING_TABLE_H
#define UEFI_HOST_INDUSTRY_STANDARD_IO_REMAPPING_TABLE_H

#include <IndustryStandard/Acpi.h>

#include <stddef.h>

// Gives code that builds or reads an IORT the byte-exact structures needed to walk it. The walk
// starts NodeOffset bytes into the table, visits NumNodes nodes and advances by each node's
// Length, with Type selecting the layout behind the common node header. A node finds its mapping
// array through IdReference, and each mapping's OutputReference leads to another node, so a
// device's ID is translated step by step, for example from a root complex through an SMMU to an
// ITS group.
#define EFI_ACPI_IORT_TYPE_ITS_GROUP 0x0
#define EFI_ACPI_IORT_TYPE_NAMED_COMP 0x1
#define EFI_ACPI_IORT_TYPE_ROOT_COMPLEX 0x2
#define EFI_ACPI_IORT_TYPE_SMMUv1v2 0x3
#define EFI_ACPI_IORT_TYPE_SMMUv3 0x4

#pragma pack(push, 1)
typedef struct {
    EFI_ACPI_DESCRIPTION_HEADER Header;
    UINT32 NumNodes;
    // Counted from the start of the table; 48 when the first node directly follows this header.
    UINT32 NodeOffset;
    UINT32 Reserved;
} EFI_ACPI_6_0_IO_REMAPPING_TABLE;

typedef struct {
    UINT8 Type;
    // Covers the whole node with its type-specific data and mapping array. It sits at the odd
    // offset 1, which only packing allows.
    UINT16 Length;
    UINT8 Revision;
    UINT32 Identifier;
    UINT32 NumIdMappings;
    UINT32 IdReference;  // offset of the ID mapping array from the node's start
} EFI_ACPI_6_0_IO_REMAPPING_NODE;

// Maps a range of IDs by output = input - InputBase + OutputBase. With InputBase 0x100 and
// OutputBase 0x1000, ID 0x123 becomes 0x1023.
typedef struct {
    UINT32 InputBase;
    // The number of IDs minus one: 0xFF covers 256 IDs, and 0 covers a single one.
    UINT32 NumIds;
    UINT32 OutputBase;
    // Offset of the target node from the start of the table, unlike IdReference, which counts from
    // the node. Inserting or resizing an earlier node means updating it.
    UINT32 OutputReference;
    UINT32 Flags;
} EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE;

typedef struct {
    EFI_ACPI_6_0_IO_REMAPPING_NODE Node;
    UINT64 Base;
    UINT32 Flags;
    UINT32 Reserved;
    UINT64 VatosAddress;
    UINT32 Model;
    // Event, Pri, Gerr and Sync hold the interrupt numbers of the SMMU's wired interrupts.
    UINT32 Event;
    UINT32 Pri;
    UINT32 Gerr;
    UINT32 Sync;
    UINT32 ProximityDomain;
    // Index into this node's own mapping array, not an offset; it picks the mapping used for the
    // SMMU's own message-signalled interrupts.
    UINT32 DeviceIdMappingIndex;
} EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE;
#pragma pack(pop)

static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_TABLE, NumNodes) == 36, "IORT header layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_TABLE, NodeOffset) == 40, "IORT header layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_TABLE, Reserved) == 44, "IORT header layout");
static_assert(sizeof(EFI_ACPI_6_0_IO_REMAPPING_TABLE) == 48, "IORT header layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, Length) == 1, "IORT node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, Revision) == 3, "IORT node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, Identifier) == 4, "IORT node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, NumIdMappings) == 8, "IORT node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, IdReference) == 12, "IORT node layout");
static_assert(sizeof(EFI_ACPI_6_0_IO_REMAPPING_NODE) == 16, "IORT node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE, NumIds) == 4, "IORT ID mapping layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE, OutputBase) == 8, "IORT ID mapping layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE, OutputReference) == 12, "IORT ID mapping layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE, Flags) == 16, "IORT ID mapping layout");
static_assert(sizeof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE) == 20, "IORT ID mapping layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, Base) == 16, "IORT SMMUv3 node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, Flags) == 24, "IORT SMMUv3 node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, VatosAddress) == 32, "IORT SMMUv3 node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, Model) == 40, "IORT SMMUv3 node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, Event) == 44, "IORT SMMUv3 node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, Sync) == 56, "IORT SMMUv3 node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, ProximityDomain) == 60,
              "IORT SMMUv3 node layout");
static_assert(offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, DeviceIdMappingIndex) == 64,
              "IORT SMMUv3 node layout");
// The fixed part only: a node with one 20-byte mapping behind it has Length 88.
static_assert(sizeof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE) == 68, "IORT SMMUv3 node layout");

#endif
