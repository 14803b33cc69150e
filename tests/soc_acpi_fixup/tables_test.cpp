// Table patches of SocAcpiFixup on the built templates: MADT, SRAT, SLIT, IORT and DSDT.
#include <algorithm>
#include <cstring>

#include "soc_acpi_test.h"

namespace {

using namespace soc_acpi_test;

// The GICC structure the driver writes for a usable core.
Bytes ExpectedGicc(std::uint32_t uid, std::uint64_t gicr, std::uint64_t mpidr) {
    // Starts from zeros so that fields not set below are also required to be zero: the callers
    // compare all 80 bytes of the structure, not just the named fields.
    Bytes g(MADT_GICC_SIZE, 0);
    g[0] = 0x0B;
    g[1] = 80;
    // The CPU interface number and the processor UID carry the same value, so a caller passes one
    // number for both.
    AcpiWrite32(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, CPUInterfaceNumber)], uid);
    AcpiWrite32(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, AcpiProcessorUid)], uid);
    AcpiWrite32(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, Flags)], 1);
    AcpiWrite32(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, PerformanceInterruptGsiv)], 23);
    AcpiWrite64(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, PhysicalBaseAddress)], 0x9B000000);
    AcpiWrite64(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, GICV)], 0x9B020000);
    AcpiWrite64(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, GICH)], 0x9B010000);
    AcpiWrite32(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, VGICMaintenanceInterrupt)], 25);
    AcpiWrite64(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, GICRBaseAddress)], gicr);
    AcpiWrite64(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, MPIDR)], mpidr);
    AcpiWrite16(&g[offsetof(EFI_ACPI_6_3_GIC_STRUCTURE, SpeOverflowInterrupt)], 21);
    return g;
}

// The cases set up the simulated hardware first, run UpdateMadt through Patched, then check both
// of its outputs: the table bytes, and the marks it leaves in the core status words and the CPLD.
class MadtTest : public SocAcpiTest {
  protected:
    // Loads a fresh template on each call, because UpdateMadt edits the table in place. Make and
    // EnterDxe must have run already, since the patch reads the state of the simulated machine. A
    // failed status is reported but the table is still returned, so later checks may fail as a
    // consequence.
    Bytes Patched() {
        Bytes t = Template("Madt");
        EXPECT_EQ(UpdateMadt(t.data()), EFI_SUCCESS);
        return t;
    }
};

// The full configuration: dies 1 and 3 on socket 0, dies 5 and 7 on socket 1, each with 8 clusters
// of 4 cores. A UID is 32 times the die's position plus 4 times the cluster plus the core, so die
// 3, cluster 7, core 3 gives 32 + 28 + 3 = 63.
TEST_F(MadtTest, TwoSocketsOf64CoresFillEveryGicc) {
    Make();
    EnterDxe();
    Bytes tmpl = Template("Madt");
    Bytes t = Patched();
    // Two of the four 20-byte ITS structures are dropped from the 10388-byte template: 44 + 128 *
    // 80 + 24 + 2 * 20 = 10348.
    EXPECT_EQ(Len(t), 10348u);
    auto giccs = Giccs(t);
    ASSERT_EQ(giccs.size(), 128u);
    // The MPIDR packs the die at bit 19, the cluster at bit 16 and the core at bit 8, so die 1
    // alone gives 0x80000. The redistributor address is the die base plus 0x2100000 plus the
    // core's index in the die shifted left by 18: 0xAC000000 + 0x2100000 = 0xAE100000.
    EXPECT_EQ(Bytes(t.begin() + MADT_GICC_OFFSET, t.begin() + MADT_GICC_OFFSET + MADT_GICC_SIZE),
              ExpectedGicc(0, 0xAE100000, 0x80000));
    // Die 3 (base 0xA8000000), cluster 7, core 3: UID 63.
    std::size_t last_die3 = MADT_GICC_OFFSET + 63 * MADT_GICC_SIZE;
    EXPECT_EQ(Bytes(t.begin() + last_die3, t.begin() + last_die3 + MADT_GICC_SIZE),
              ExpectedGicc(63, 0xA8000000 + (31ull << 18) + 0x2100000, (3ull << 19) | (7 << 16) | (3 << 8)));
    // Socket 1, die 5, cluster 0, core 0: UID 64, the die base one socket stride up.
    std::size_t first_die5 = MADT_GICC_OFFSET + 64 * MADT_GICC_SIZE;
    EXPECT_EQ(Bytes(t.begin() + first_die5, t.begin() + first_die5 + MADT_GICC_SIZE),
              ExpectedGicc(64, 0x200000000000ull + 0xAC000000 + 0x2100000, 5ull << 19));
    // With packed labeling and no missing core, a structure's position in the table equals its
    // UID.
    for (std::size_t i = 0; i < giccs.size(); ++i) {
        EXPECT_EQ(giccs[i].first, i);
    }
    // GICD base, then the first two ITS structures as in the template; nothing moved.
    EXPECT_EQ(
        U64(t, MADT_GICD_OFFSET + offsetof(EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE, PhysicalBaseAddress)),
        0xAE000000u);
    // All 128 GICC slots stay in use, so the bytes behind the GICD can be compared with the
    // template at the same offset. The comparison stops at the patched Length, which leaves out
    // the dropped ITS structures.
    EXPECT_TRUE(std::equal(t.begin() + MADT_GICD_OFFSET + MADT_GICD_SIZE, t.begin() + Len(t),
                           tmpl.begin() + MADT_GICD_OFFSET + MADT_GICD_SIZE));
    // 0x5C5C5C5C is the mark for a core that got a GICC. Two cores are sampled here, one on each
    // socket.
    EXPECT_EQ(dev().core_status_word(1, 0, 1), 0x5C5C5C5Cu);
    EXPECT_EQ(dev().core_status_word(7, 7, 3), 0x5C5C5C5Cu);
    EXPECT_EQ(dev().cpld().indirect(0xD7B0), 128);
}

// Dropping one core has to show up in several places that must agree: the table shrinks by one
// 80-byte structure (10348 - 80 = 10268), the core's status word changes, and the CPLD gets a
// record. The arguments of fail_core are socket, die within the socket, cluster and core.
TEST_F(MadtTest, MbistFailedCoreIsDroppedMarkedAndRecorded) {
    Make();
    machine->fail_core(1, 1, 2, 1);  // die 7, cluster 2, core 1: UID 64 + 32 + 9 = 105
    EnterDxe();
    Bytes t = Patched();
    EXPECT_EQ(Len(t), 10268u);
    auto giccs = Giccs(t);
    ASSERT_EQ(giccs.size(), 127u);
    EXPECT_EQ(std::count_if(giccs.begin(), giccs.end(), [](auto &g) { return g.first == 105; }), 0);
    EXPECT_EQ(giccs[105].first, 106u);  // the failed core still used up its UID
    // The failed core reads 0x5B5B5B5B while its neighbour in the same cluster keeps the mark of a
    // usable core, so the failure does not spread to the rest of the cluster.
    EXPECT_EQ(dev().core_status_word(7, 2, 1), 0x5B5B5B5Bu);
    EXPECT_EQ(dev().core_status_word(7, 2, 2), 0x5C5C5C5Cu);
    EXPECT_EQ(dev().cpld().indirect(0xCFFB), 0);
    EXPECT_EQ(dev().cpld().indirect(0xCFFC), 1);
    // The record is a bitmap indexed by UID, eight cores to a byte. UID 105 lands in byte 105 / 8
    // = 13, bit 105 % 8 = 1, so the register at 0xD7B2 + 13 reads 2.
    EXPECT_EQ(dev().cpld().indirect(0xD7B2 + 105 / 8), 1u << (105 % 8));
    // The GICD and ITS structures follow the last GICC.
    EXPECT_EQ(t[MADT_GICC_OFFSET + 127 * MADT_GICC_SIZE], 0x0C);
    // The GICD is found one slot earlier than in the template, because the patch closes the gap of
    // the dropped GICC. Its base address must arrive intact after that move.
    EXPECT_EQ(U64(t, MADT_GICC_OFFSET + 127 * MADT_GICC_SIZE +
                         offsetof(EFI_ACPI_6_3_GIC_DISTRIBUTOR_STRUCTURE, PhysicalBaseAddress)),
              0xAE000000u);
    EXPECT_EQ(t[MADT_GICC_OFFSET + 127 * MADT_GICC_SIZE + MADT_GICD_SIZE], 0x0F);
}

// Core labeling 1 changes the order of the GICC structures but not their identity: each core keeps
// the UID and MPIDR it has in the packed order.
TEST_F(MadtTest, RoundRobinAlternatesDiesWithPackedUids) {
    Make();
    EnterDxe();
    auto packed = Giccs(Patched());
    sim::ArmFirmwareOptions o;
    o.oem_overrides = {{OEM_CONFIG_CORE_LABELING, 1}};
    // The old machine is destroyed before Make runs again. Make assigns a newly built machine to
    // the pointer, so without the reset both would exist on the shared bus for a moment.
    machine.reset();
    Make(o);
    EnterDxe();
    Bytes t = Patched();
    auto rr = Giccs(t);
    ASSERT_EQ(rr.size(), 128u);
    // Die 1 core, then the same place on die 3.
    EXPECT_EQ(rr[0], std::make_pair(0u, std::uint64_t{0x80000}));
    // Dies 1 and 3 take turns within socket 0, giving UIDs 0, 32, 1 and so on. Socket 1 starts
    // only at entry 64, so the alternation stays within a socket.
    EXPECT_EQ(rr[1], std::make_pair(32u, std::uint64_t{3u << 19}));
    EXPECT_EQ(rr[2], std::make_pair(1u, std::uint64_t{(1u << 19) | (1u << 8)}));
    EXPECT_EQ(rr[64], std::make_pair(64u, std::uint64_t{5u << 19}));
    // Takes its argument by value, so the sort works on a copy. Sorting the (uid, mpidr) pairs
    // removes the order and leaves just the set of cores to compare.
    auto key = [](auto v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(key(rr), key(packed));
}

// The isolated core is core 1 of die 1, UID 1, so its record is bit 1 of the first bitmap byte at
// 0xD7B2. The round-robin path has to keep the same record as the packed one and also prints the
// die, cluster and core.
TEST_F(MadtTest, RoundRobinIsolatedCoreIsLogged) {
    sim::ArmFirmwareOptions o;
    o.oem_overrides = {{OEM_CONFIG_CORE_LABELING, 1}};
    Make(o);
    machine->fail_core(0, 0, 0, 1);
    EnterDxe();
    Bytes t = Patched();
    EXPECT_EQ(Giccs(t).size(), 127u);
    EXPECT_NE(Uart().find("Karsel:1 Cluster:0 Core:1 is isolate!\n"), std::string::npos) << Uart();
    EXPECT_EQ(dev().cpld().indirect(0xD7B2), 1u << 1);
}

// Cores left out by the reduce mode are not failures. They get the 0x5B5B5B5B mark like a failed
// core, but the CPLD values that change for a failed core must stay 0.
TEST_F(MadtTest, CoreReduceModeRecordsNothing) {
    Make();
    EnterDxe();
    // The mode is chosen by a CPLD register, set here after EnterDxe and before the patch that has
    // to see it.
    dev().cpld().set_reg(0x56, 0x10);
    Bytes t = Patched();
    // Dies 1 and 3 keep cluster 0 (4 cores each), dies 5 and 7 keep core 0 of cluster 0.
    EXPECT_EQ(Giccs(t).size(), 10u);
    EXPECT_EQ(dev().cpld().indirect(0xCFFB), 0);
    EXPECT_EQ(dev().cpld().indirect(0xCFFC), 0);
    EXPECT_EQ(dev().core_status_word(5, 0, 1), 0x5B5B5B5Bu);
}

// With one socket, only the 64 cores of dies 1 and 3 get a GICC, and the expected Length is 10388
// - 5120 - 60 = 5208.
TEST_F(MadtTest, SingleSocketKeepsOneIts) {
    Make(SingleSocket());
    EnterDxe();
    Bytes t = Patched();
    auto giccs = Giccs(t);
    ASSERT_EQ(giccs.size(), 64u);
    // 64 unused GICC structures and 3 of the 4 ITS structures are gone.
    EXPECT_EQ(Len(t), 10388u - 64 * 80 - 60);
    // The surviving ITS is the last structure, so it is addressed back from the end of the table.
    // Checking its translation id shows that the first ITS was kept and not one of the later
    // three.
    EXPECT_EQ(t[Len(t) - MADT_ITS_SIZE], 0x0F);
    EXPECT_EQ(U32(t, Len(t) - MADT_ITS_SIZE + 4), 0u);  // translation id 0
}

TEST_F(MadtTest, DieOneCoreZeroStatusWordIsClearedOnlyWhenUnmarked) {
    Make();
    machine->fail_core(0, 0, 0, 0);
    EnterDxe();
    Patched();
    // This core's word gets an extra check at the end of the pass. The failure mark is not all
    // ones, so that check must leave it alone.
    EXPECT_EQ(dev().core_status_word(1, 0, 0), 0x5B5B5B5Bu);
    machine.reset();
    Make();
    EnterDxe();
    dev().core_status().poke(0, 0xFFFFFFFF);
    Bytes t = Template("Madt");
    // With a GICC written, the word is marked enabled before the final clear is tried.
    UpdateMadt(t.data());
    EXPECT_EQ(dev().core_status_word(1, 0, 0), 0x5C5C5C5Cu);
}

TEST_F(MadtTest, DieOneCoreZeroWordStillAllOnesAfterThePassIsWrittenZero) {
    // The accesses to the status word of die 1, cluster 0, core 0 in one pass: the mark of its GICC,
    // then the final check, which writes 0 only while the word still reads all ones.
    const std::uint64_t word = 4 * 32;  // offset in the status words
    // One run of the patch: whether the status word accepts writes, and the exact sequence of
    // accesses expected on it. In an access the first member is true for a write, followed by the
    // offset, the width in bytes and the value.
    struct Case {
        const char *name;
        bool word_takes_writes;
        std::vector<hwbus::Access> accesses;
    };
    const Case cases[] = {
        {"word takes the mark",
         true,
         {{false, word, 4, 0xFFFFFFFF}, {true, word, 4, 0x5C5C5C5C}, {false, word, 4, 0x5C5C5C5C}}},
        {"word ignores writes",
         false,
         {{false, word, 4, 0xFFFFFFFF},
          {true, word, 4, 0x5C5C5C5C},
          {false, word, 4, 0xFFFFFFFF},
          {true, word, 4, 0}}},
    };
    for (const Case &c : cases) {
        // Each case needs a new machine, since both the marks and the read-only setting of the
        // word stay in the simulated device.
        machine.reset();
        Make();
        EnterDxe();
        if (!c.word_takes_writes) {
            // The word keeps reading all ones whatever is written, so the mark is lost. This is
            // how the final check is brought to its write of 0.
            dev().core_status().set_read_only(word, 0xFFFFFFFF);
        }
        // Drops accesses logged during setup, so that the log holds only what UpdateMadt does.
        dev().core_status().clear_log();
        Patched();
        std::vector<hwbus::Access> accesses;
        // The log covers the status words of all cores, so it is narrowed to the one under test.
        // The order is kept, because the expected list also fixes that the mark comes before the
        // final read.
        for (const hwbus::Access &a : dev().core_status().log()) {
            if (a.addr == word) {
                accesses.push_back(a);
            }
        }
        EXPECT_EQ(accesses, c.accesses) << c.name;
    }
}

// UpdateSrat packs the table it keeps: a 48-byte header, then 40-byte memory ranges, 18-byte GICC
// affinities and 12-byte ITS affinities. The offsets in these cases are computed from those sizes,
// so a change in the number of memory ranges moves everything behind them.
class SratTest : public SocAcpiTest {};

TEST_F(SratTest, TwoSocketsMemoryAndCores) {
    Make();
    EnterDxe();
    Bytes t = Template("Srat");
    ASSERT_EQ(UpdateSrat(t.data()), EFI_SUCCESS);
    // 4 memory ranges, 128 GICC affinities, 2 ITS affinities.
    EXPECT_EQ(Len(t), 48u + 4 * 40 + 128 * 18 + 2 * 12);
    const std::uint64_t s1 = 0x200000000000ull;
    const std::uint64_t bases[4] = {0x2000000000ull, 0x3000000000ull, s1 + 0x2000000000ull,
                                    s1 + 0x3000000000ull};
    for (unsigned i = 0; i < 4; ++i) {
        std::size_t m = 48 + 40 * i;
        EXPECT_EQ(t[m], 1);
        EXPECT_EQ(U32(t, m + offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, ProximityDomain)),
                  i);  // the HOB's node id
        // The 64-bit read starts at the low half and takes in the high half right behind it, which
        // is needed for the socket 1 bases above 0x200000000000. The length is read the same way.
        EXPECT_EQ(U64(t, m + offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, AddressBaseLow)), bases[i]);
        EXPECT_EQ(U64(t, m + offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, LengthLow)), 0x1000000000ull);
        EXPECT_EQ(U32(t, m + 28), 1u);  // flags as in the template
    }
    std::size_t g = 48 + 4 * 40;
    for (unsigned uid = 0; uid < 128; ++uid) {
        std::size_t s = g + uid * 18;
        // Type 3, length 18 and the enabled flag at byte 10; the domain at byte 2 and the UID at
        // byte 6 are filled in below. The domain is uid / 32, one per die, so UID 95 belongs to
        // domain 2 and UID 96 to domain 3.
        Bytes expected = {3, 18, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        AcpiWrite32(&expected[offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)], uid / 32);
        AcpiWrite32(&expected[offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, AcpiProcessorUid)], uid);
        ASSERT_EQ(Bytes(t.begin() + s, t.begin() + s + 18), expected) << uid;
    }
    std::size_t its = g + 128 * 18;
    // The first two ITS affinities of the template, proximity unchanged with socket NUMA off.
    EXPECT_EQ(Bytes(t.begin() + its, t.begin() + Len(t)),
              (Bytes{4, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 12, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(SratTest, SocketNumaModeGroupsBySocket) {
    sim::ArmFirmwareOptions o;
    o.oem_overrides = {{OEM_CONFIG_SOCKET_NUMA, 1}};
    Make(o);
    EnterDxe();
    // UpdateSrat finds the socket NUMA mode in the GNVS area. EnterDxe clears the area's pointer,
    // so the area has to be built after it and before the patch.
    InitGlobalNvsArea();
    Bytes t = Template("Srat");
    ASSERT_EQ(UpdateSrat(t.data()), EFI_SUCCESS);
    for (unsigned i = 0; i < 4; ++i) {
        // The four memory nodes 0, 1, 2, 3 are halved to domains 0, 0, 1, 1, so both nodes of a
        // socket share one domain.
        EXPECT_EQ(U32(t, 48 + 40 * i + offsetof(EFI_ACPI_6_3_MEMORY_AFFINITY_STRUCTURE, ProximityDomain)),
                  i / 2);
    }
    std::size_t g = 48 + 4 * 40;
    // UIDs 31 and 32 sit on either side of the border between dies 1 and 3 and must now share
    // domain 0. UIDs 64 and 127 are the first and last cores of socket 1.
    EXPECT_EQ(U32(t, g + 31 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)), 0u);
    EXPECT_EQ(U32(t, g + 32 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)), 0u);
    EXPECT_EQ(U32(t, g + 64 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)), 1u);
    EXPECT_EQ(U32(t, g + 127 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)), 1u);
    std::size_t its = g + 128 * 18;
    EXPECT_EQ(U32(t, its + offsetof(EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE, ProximityDomain)), 0u);
    // The second ITS has domain 2 in the template, which halves to 1 and so matches the cores of
    // its socket.
    EXPECT_EQ(U32(t, its + 12 + offsetof(EFI_ACPI_6_3_GIC_ITS_AFFINITY_STRUCTURE, ProximityDomain)), 1u);
}

TEST_F(SratTest, FailedCoreMissingButUidUsedAndNoMarks) {
    Make();
    machine->fail_core(0, 1, 0, 0);  // die 3 cluster 0 core 0: UID 32
    EnterDxe();
    Bytes t = Template("Srat");
    ASSERT_EQ(UpdateSrat(t.data()), EFI_SUCCESS);
    std::size_t g = 48 + 4 * 40;
    EXPECT_EQ(U32(t, g + 31 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, AcpiProcessorUid)), 31u);
    // Entry 32 holds UID 33: the table closes the gap, but the numbering does not. UIDs must match
    // those in the MADT, which skips a failed core's number in the same way.
    EXPECT_EQ(U32(t, g + 32 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, AcpiProcessorUid)), 33u);
    EXPECT_EQ(Len(t), 48u + 4 * 40 + 127 * 18 + 2 * 12);
    // Marking and recording cores is left to UpdateMadt. After UpdateSrat alone the status word
    // still reads all ones and the bitmap byte for UID 32 (32 / 8 = 4) is still 0.
    EXPECT_EQ(dev().core_status_word(3, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dev().cpld().indirect(0xD7B2 + 4), 0);
}

TEST_F(SratTest, SingleSocketItsAffinityAndDrops) {
    Make(SingleSocket());
    EnterDxe();
    Bytes t = Template("Srat");
    ASSERT_EQ(UpdateSrat(t.data()), EFI_SUCCESS);
    // The 3200-byte template loses 18 memory ranges, 64 GICC affinities and 3 ITS affinities,
    // leaving 48 + 2 * 40 + 64 * 18 + 12 = 1292 bytes.
    EXPECT_EQ(Len(t), 3200u - 18 * 40 - 64 * 18 - 36);

    // A null log means that no message is looked for, not that the driver must stay silent.
    struct Case {
        const char *name;
        sim::ArmFirmwareOptions options;
        EFI_STATUS expected;
        const char *log;
    };
    sim::ArmFirmwareOptions numa_off;
    numa_off.oem_overrides = {{OEM_CONFIG_NUMA, 0}};
    sim::ArmFirmwareOptions numa_switch_2;  // only 1 switches NUMA on
    numa_switch_2.oem_overrides = {{OEM_CONFIG_NUMA, 2}};
    sim::ArmFirmwareOptions no_hob;
    no_hob.memory_map_hob = false;
    sim::ArmFirmwareOptions short_hob;
    short_hob.memory_map_hob_size = 0xD30 + 256;  // one socket block on a two-socket chip
    sim::ArmFirmwareOptions interleaved = SingleSocket();
    interleaved.interleave = {1};
    // Only the value 1 drops a single-socket board's SRAT; any other nonzero value still interleaves.
    sim::ArmFirmwareOptions interleave_2 = SingleSocket();
    interleave_2.interleave = {2};
    sim::ArmFirmwareOptions interleaved_two = {};
    interleaved_two.interleave = {1, 0};
    const Case cases[] = {
        {"NUMA off", numa_off, EFI_ABORTED, nullptr},
        {"NUMA switch 2", numa_switch_2, EFI_ABORTED, nullptr},
        {"no memory-map HOB", no_hob, EFI_NOT_FOUND, "Get next gZorvEfiMemoryMapGuid HOb fail.\n"},
        {"HOB too short", short_hob, EFI_NOT_FOUND, "Get next gZorvEfiMemoryMapGuid HOb fail.\n"},
        {"single socket interleaved", interleaved, EFI_ABORTED, nullptr},
        {"single socket interleave 2", interleave_2, EFI_SUCCESS, "ScclInterleaveEn = 0x2 Socket = 0x0.\n"},
        {"two sockets interleaved", interleaved_two, EFI_SUCCESS, "ScclInterleaveEn = 0x1 Socket = 0x0.\n"},
    };
    for (const Case &c : cases) {
        machine.reset();
        Make(c.options);
        EnterDxe();
        Bytes s = Template("Srat");
        EXPECT_EQ(UpdateSrat(s.data()), c.expected) << c.name;
        if (c.log != nullptr) {
            EXPECT_NE(Uart().find(c.log), std::string::npos) << c.name << ": " << Uart();
        }
    }
}

// With interleaving on, both dies of a socket report the domain of the socket's first die. UID 40
// would otherwise be in domain 40 / 32 = 1 and UID 100 in domain 3; here they are in 0 and 2.
TEST_F(SratTest, InterleavedSocketUsesDieProximity) {
    sim::ArmFirmwareOptions o;
    o.interleave = {1, 1};
    Make(o);
    EnterDxe();
    Bytes t = Template("Srat");
    ASSERT_EQ(UpdateSrat(t.data()), EFI_SUCCESS);
    std::size_t g = 48 + 4 * 40;
    EXPECT_EQ(U32(t, g + 40 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)),
              0u);  // die 3 on socket 0
    EXPECT_EQ(U32(t, g + 100 * 18 + offsetof(EFI_ACPI_6_3_GICC_AFFINITY_STRUCTURE, ProximityDomain)),
              2u);  // die 7: (7 / 4) * 2
}

// UpdateSlit decides which of the SLIT variants suits the board: success keeps a table, an error
// status rejects it. The cases therefore look at statuses and log lines rather than at patched
// fields.
class SlitTest : public SocAcpiTest {};

TEST_F(SlitTest, VariantByChipTypeAndSettings) {
    // rev0 is the status expected for the SlitTwoSocket template and rev5 the one for
    // SlitOneSocket. Both are tried on the same machine, and in no case may both succeed.
    struct Case {
        const char *name;
        sim::ArmFirmwareOptions options;
        bool socket_numa;  // OemConfig's socket NUMA mode on, the GNVS area built to carry it
        EFI_STATUS rev0, rev5;
    };
    sim::ArmFirmwareOptions numa_off;
    numa_off.oem_overrides = {{OEM_CONFIG_NUMA, 0}};
    sim::ArmFirmwareOptions no_hob;
    no_hob.memory_map_hob = false;
    sim::ArmFirmwareOptions one_interleaved = SingleSocket();
    one_interleaved.interleave = {2};
    const Case cases[] = {
        {"two-socket", {}, false, EFI_SUCCESS, EFI_ABORTED},
        // The socket NUMA mode only bars the single-socket variant.
        {"two-socket in socket NUMA mode", {}, true, EFI_SUCCESS, EFI_ABORTED},
        {"single socket", SingleSocket(), false, EFI_ABORTED, EFI_SUCCESS},
        {"single socket in socket NUMA mode", SingleSocket(), true, EFI_ABORTED, EFI_ABORTED},
        {"NUMA off", numa_off, false, EFI_ABORTED, EFI_ABORTED},
        {"no HOB", no_hob, false, EFI_NOT_FOUND, EFI_NOT_FOUND},
        {"single socket interleaved", one_interleaved, false, EFI_UNSUPPORTED, EFI_UNSUPPORTED},
    };
    for (const Case &c : cases) {
        sim::ArmFirmwareOptions options = c.options;
        if (c.socket_numa) {
            options.oem_overrides[OEM_CONFIG_SOCKET_NUMA] = 1;
        }
        machine.reset();
        Make(options);
        EnterDxe();
        if (c.socket_numa) {
            InitGlobalNvsArea();
            // Confirms that the mode reached the GNVS area. Otherwise a lost setting would look
            // like a wrong choice of variant.
            ASSERT_EQ(g_mGlobalDataArea.Area[5], 1) << c.name;
        }
        Bytes two = Template("SlitTwoSocket");
        Bytes one = Template("SlitOneSocket");
        Bytes before = two;
        EXPECT_EQ(UpdateSlit(two.data()), c.rev0) << c.name;
        EXPECT_EQ(UpdateSlit(one.data()), c.rev5) << c.name;
        // Whatever the verdict, the two-socket table must come back byte for byte as it was.
        EXPECT_EQ(two, before);
    }
}

// SLIT and SRAT share the HOB lookup; each names the missing HOB in its own line.
TEST_F(SlitTest, MissingHobNamedInItsOwnLine) {
    sim::ArmFirmwareOptions no_hob;
    no_hob.memory_map_hob = false;
    Make(no_hob);
    EnterDxe();
    Bytes two = Template("SlitTwoSocket");
    EXPECT_EQ(UpdateSlit(two.data()), EFI_NOT_FOUND);
    EXPECT_NE(Uart().find("Get next Guid HOb fail.\n"), std::string::npos) << Uart();
    EXPECT_EQ(Uart().find("gZorvEfiMemoryMapGuid"), std::string::npos) << Uart();
}

class IortTest : public SocAcpiTest {
  protected:
    // Runs UpdateIort on each variant with one machine state and returns the statuses in the
    // column order of VariantChoice. Every call gets its own template, because the patch may edit
    // a table even when it rejects it.
    std::vector<EFI_STATUS> Statuses() {
        std::vector<EFI_STATUS> out;
        for (const char *v : {"IortTwoSocketSmmu", "IortTwoSocket", "IortOneSocketSmmu", "IortOneSocket"}) {
            Bytes t = Template(v);
            out.push_back(UpdateIort(t.data()));
        }
        return out;
    }
};

// Each configuration must accept exactly one of the four variants; accepting none or two would
// leave the firmware without an IORT or with conflicting ones. The default setting turns the SMMU
// off, but an unreadable OemConfig counts as on, so these two must not be merged.
TEST_F(IortTest, VariantChoice) {
    struct Case {
        const char *name;
        sim::ArmFirmwareOptions options;
        std::vector<EFI_STATUS> expected;  // two-socket SMMU, two-socket, one-socket SMMU, one-socket
    };
    sim::ArmFirmwareOptions smmu_on;
    smmu_on.oem_overrides = {{OEM_CONFIG_ENABLE_SMMU, 1}};
    sim::ArmFirmwareOptions unreadable;
    unreadable.oem_config = false;
    sim::ArmFirmwareOptions workaround = smmu_on;
    // The workaround is layered on the SMMU-on options, so it has a setting to override. The
    // bypass case then adds one more switch on top, which restores the choice of the SMMU variant.
    workaround.pcds = {{12, true}};
    sim::ArmFirmwareOptions bypassed = workaround;
    bypassed.oem1_overrides = {{OEM_CONFIG1_SMMU_WORKAROUND_BYPASS, 1}};
    sim::ArmFirmwareOptions single = SingleSocket();
    const EFI_STATUS A = EFI_ABORTED, S = EFI_SUCCESS;
    const Case cases[] = {
        {"SMMU off by default", {}, {A, S, A, A}},
        {"SMMU on", smmu_on, {S, A, A, A}},
        {"OemConfig unreadable: SMMU on", unreadable, {S, A, A, A}},
        {"workaround forces SMMU off", workaround, {A, S, A, A}},
        {"workaround bypassed", bypassed, {S, A, A, A}},
        {"single socket", single, {A, A, A, S}},
    };
    for (const Case &c : cases) {
        machine.reset();
        Make(c.options);
        EnterDxe();
        EXPECT_EQ(Statuses(), c.expected) << c.name;
    }
}

TEST_F(IortTest, SocketNumaHalvesSmmuProximity) {
    sim::ArmFirmwareOptions o;
    o.oem_overrides = {{OEM_CONFIG_ENABLE_SMMU, 1}, {OEM_CONFIG_SOCKET_NUMA, 1}};
    Make(o);
    EnterDxe();
    InitGlobalNvsArea();
    Bytes t = Template("IortTwoSocketSmmu");
    Bytes before = t;
    ASSERT_EQ(UpdateIort(t.data()), EFI_SUCCESS);
    // Nodes: 2 ITS groups (24 bytes each) from 48, then the SMMUv3 nodes.
    std::size_t smmu0 = 48 + 2 * 24;
    // The first SMMUv3 node takes 0x44 bytes plus four 20-byte ID mappings, so the second starts
    // at 96 + 68 + 80 = 244.
    std::size_t smmu1 = smmu0 + 0x44 + 20 * 4;
    EXPECT_EQ(U32(t, smmu0 + offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, ProximityDomain)), 0u);
    EXPECT_EQ(U32(t, smmu1 + offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, ProximityDomain)), 1u);
    // The one expected change is made in the untouched copy, and then the whole tables are
    // compared. That also catches edits outside the proximity fields.
    AcpiWrite32(&before[smmu1 + offsetof(EFI_ACPI_6_0_IO_REMAPPING_SMMU3_NODE, ProximityDomain)], 1);
    EXPECT_EQ(t, before);
    EXPECT_NE(Uart().find("Smmu Base=200140000000 pxm 2->1\n"), std::string::npos) << Uart();
}

TEST_F(IortTest, IdMappingsRewrittenWhenTheSwitchIsSet) {
    Make();
    EnterDxe();
    // This register value is the switch for the ID mapping rewrite. It is set after EnterDxe and
    // has to be in place before UpdateIort runs.
    dev().sysctrl().poke(0x1684, 0x5A5A5A5A);
    Bytes t = Template("IortTwoSocket");
    EXPECT_EQ(UpdateIort(t.data()), EFI_SUCCESS);
    // Root complex 0 (after the two ITS groups) and root complex 1.
    std::size_t rc0 = 48 + 2 * 24;
    std::size_t rc1 = rc0 + 0x24 + 4 * 20;
    // Reads one 20-byte ID mapping as five words: input base, ID count, output base, output
    // reference and flags. The mappings start 0x24 bytes into a root complex node. The reference
    // is a table offset: 48 is the first ITS group and 72 the second.
    auto row = [&](std::size_t node, unsigned i) {
        std::size_t m = node + 0x24 + 20 * i;
        return std::vector<std::uint32_t>{U32(t, m), U32(t, m + 4), U32(t, m + 8), U32(t, m + 12),
                                          U32(t, m + 16)};
    };
    EXPECT_EQ(row(rc0, 0), (std::vector<std::uint32_t>{0x8000, 0x4000, 0x8000, 48, 0}));
    EXPECT_EQ(row(rc0, 1), (std::vector<std::uint32_t>{0xDB00, 0x100, 0xDB00, 48, 0}));
    EXPECT_EQ(row(rc0, 2), (std::vector<std::uint32_t>{0xDA00, 0x100, 0xDA00, 48, 0}));
    EXPECT_EQ(row(rc0, 3), (std::vector<std::uint32_t>{0, 0x7FFF, 0, 48, 0}));
    EXPECT_EQ(row(rc1, 0), (std::vector<std::uint32_t>{0xD800, 0x200, 0xD800, 72, 0}));
    EXPECT_EQ(row(rc1, 1), (std::vector<std::uint32_t>{0xDC00, 0x200, 0xDC00, 72, 0}));
    EXPECT_EQ(row(rc1, 2), (std::vector<std::uint32_t>{0xD400, 0x300, 0xD400, 72, 0}));
    // Dropped variants get the rewrite too.
    Bytes s = Template("IortTwoSocketSmmu");
    // The SMMU is off here, so this variant is rejected, yet its first mapping already has the new
    // count 0x4000. An error status therefore does not mean that the table is unchanged.
    EXPECT_EQ(UpdateIort(s.data()), EFI_ABORTED);
    EXPECT_EQ(U32(s, 48 + 2 * 24 + 0x44 + 4), 0x4000u);
}

TEST_F(IortTest, NodesOutsideLengthAreNotTouched) {
    Make();
    EnterDxe();
    dev().sysctrl().poke(0x1684, 0x5A5A5A5A);
    Bytes t = Template("IortTwoSocket");
    // Claim one node more than the table holds and cut the Length inside the last root complex.
    AcpiWrite32(&t[offsetof(EFI_ACPI_6_0_IO_REMAPPING_TABLE, NumNodes)],
                U32(t, offsetof(EFI_ACPI_6_0_IO_REMAPPING_TABLE, NumNodes)) + 1);
    std::size_t rc1 = 48 + 2 * 24 + 0x24 + 4 * 20;
    // The new Length is 212 + 36 + 20 = 268, which keeps only the first mapping of root complex 1.
    // The vector still holds the cut-off bytes, so a write past Length would show up in the
    // comparison.
    AcpiWrite32(&t[offsetof(EFI_ACPI_DESCRIPTION_HEADER, Length)],
                static_cast<std::uint32_t>(rc1 + 0x24 + 20));
    const std::size_t length = Len(t);
    Bytes before = t;
    EXPECT_EQ(UpdateIort(t.data()), EFI_SUCCESS);
    // Root complex 1 reaches past Length: its first mapping (0xB800, 0x200, 0xB800), inside Length,
    // keeps its bases, and nothing past Length changes.
    EXPECT_EQ(U32(t, rc1 + 0x24), 0xB800u);
    EXPECT_EQ(U32(t, rc1 + 0x24 + 8), 0xB800u);
    EXPECT_TRUE(std::equal(t.begin() + length, t.end(), before.begin() + length));
    // Root complex 0 is rewritten; nothing else in the table changes.
    Bytes expected = before;
    std::size_t rc0_rows = 48 + 2 * 24 + 0x24;
    // Row 0 changes only its count, while rows 1 and 2 change their input and output bases. Row 3
    // is not listed and must keep its template bytes.
    AcpiWrite32(&expected[rc0_rows + 4], 0x4000);
    AcpiWrite32(&expected[rc0_rows + 20], 0xDB00);
    AcpiWrite32(&expected[rc0_rows + 20 + 8], 0xDB00);
    AcpiWrite32(&expected[rc0_rows + 40], 0xDA00);
    AcpiWrite32(&expected[rc0_rows + 40 + 8], 0xDA00);
    EXPECT_EQ(t, expected);
}

TEST_F(IortTest, IdMappingsPastTheirNodeAreNotTouched) {
    Make();
    EnterDxe();
    dev().sysctrl().poke(0x1684, 0x5A5A5A5A);
    Bytes t = Template("IortTwoSocket");
    // Root complex 1, the last node, claims one mapping more than its Length holds; the bytes behind
    // it, inside the table's Length but in no node, look like a row to rewrite.
    std::size_t rc0_rows = 48 + 2 * 24 + 0x24;
    std::size_t rc1 = rc0_rows + 4 * 20;
    // The setup relies on root complex 1 ending exactly at the table's Length. Only then do the
    // inserted bytes sit directly behind it, where its extra mapping would be looked for.
    ASSERT_EQ(rc1 + AcpiRead16(&t[rc1 + offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, Length)]), Len(t));
    AcpiWrite32(&t[rc1 + offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, NumIdMappings)],
                U32(t, rc1 + offsetof(EFI_ACPI_6_0_IO_REMAPPING_NODE, NumIdMappings)) + 1);
    Bytes stray(sizeof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE), 0);
    AcpiWrite32(&stray[0], 0xB800);
    AcpiWrite32(&stray[4], 0x200);
    AcpiWrite32(&stray[8], 0xB800);
    t.insert(t.begin() + Len(t), stray.begin(), stray.end());
    // Inserting bytes does not change the header, so Len still returns the old value here. With
    // the Length raised by 20 the stray row is inside the table, and only the node's own Length
    // can keep it from being rewritten.
    AcpiWrite32(&t[offsetof(EFI_ACPI_DESCRIPTION_HEADER, Length)],
                Len(t) + sizeof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE));
    Bytes before = t;
    EXPECT_EQ(UpdateIort(t.data()), EFI_SUCCESS);
    EXPECT_EQ(Bytes(t.end() - sizeof(EFI_ACPI_6_0_IO_REMAPPING_ID_TABLE), t.end()), stray);
    // Both root complexes' own rows are rewritten; nothing else in the table changes.
    Bytes expected = before;
    const std::uint32_t rewritten[][3] = {
        {0x8000, 0x4000, 0x8000}, {0xDB00, 0x100, 0xDB00}, {0xDA00, 0x100, 0xDA00}, {0, 0x7FFF, 0},
        {0xD800, 0x200, 0xD800},  {0xDC00, 0x200, 0xDC00}, {0xD400, 0x300, 0xD400}};
    for (std::size_t i = 0; i < 7; ++i) {
        // Indexes 0 to 3 are the rows of root complex 0 and 4 to 6 those of root complex 1, so i =
        // 5 is the second row of the latter. Only the first three words are replaced; the output
        // reference and flags keep their values.
        std::size_t m = i < 4 ? rc0_rows + 20 * i : rc1 + 0x24 + 20 * (i - 4);
        for (std::size_t k = 0; k < 3; ++k) {
            AcpiWrite32(&expected[m + 4 * k], rewritten[i][k]);
        }
    }
    EXPECT_EQ(t, expected);
}

class DsdtTest : public SocAcpiTest {};

TEST_F(DsdtTest, RegionPointsAtTheArea) {
    sim::ArmFirmwareOptions o;
    o.devices.board_id = 0x10;
    Make(o);
    EnterDxe();
    InitGlobalNvsArea();
    ASSERT_NE(g_mGlobalDataArea.Area, nullptr);
    Bytes t = Template("Dsdt");
    Bytes before = t;
    ASSERT_EQ(UpdateDsdt(t.data()), EFI_SUCCESS);
    // The search pattern includes the opcode byte 0x80, which tells the region's definition from
    // other uses of the name. Adding 1 skips that byte, so the position is that of the 'G'.
    auto at = std::search(t.begin(), t.end(), kRegionName.begin(), kRegionName.end()) - t.begin() + 1;
    // The region's address is a 32-bit constant in the AML, so the low 32 bits of the area's
    // pointer are what the table can hold.
    auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(g_mGlobalDataArea.Area));
    // Behind the four name characters come the region space byte and a constant prefix, which puts
    // the address at 6. Its four bytes and the next prefix put the 16-bit region length at 11.
    EXPECT_EQ(U32(t, at + 6), address);
    EXPECT_EQ(AcpiRead16(&t[at + 11]), 0x1000);
    AcpiWrite32(&before[at + 6], address);
    AcpiWrite16(&before[at + 11], 0x1000);
    EXPECT_EQ(t, before);  // the Field's "GNVS" is left alone
    const UINT8 *a = g_mGlobalDataArea.Area;
    EXPECT_EQ(a[11], 1);
    EXPECT_EQ(a[12], 1);
    EXPECT_EQ(a[17], 3);
    EXPECT_EQ(AcpiRead32(a + 31), 0x28u);
}

TEST_F(DsdtTest, NoAreaLeavesTheTemplateAndNameAtTheEndIsSkipped) {
    Make();
    EnterDxe();
    Bytes t = Template("Dsdt");
    Bytes before = t;
    // EnterDxe has left the area pointer null. UpdateDsdt then reports success without writing an
    // address, so success alone does not prove that the region was patched.
    EXPECT_EQ(UpdateDsdt(t.data()), EFI_SUCCESS);
    EXPECT_EQ(t, before);
    // With the area present the next call cannot stop at the null pointer, so it really depends on
    // the bounds check around the name.
    InitGlobalNvsArea();
    // A region name whose constants would lie past Length.
    Bytes tiny(sizeof(EFI_ACPI_DESCRIPTION_HEADER) + 10, 0);
    std::memcpy(tiny.data(), "DSDT", 4);
    AcpiWrite32(&tiny[4], static_cast<std::uint32_t>(tiny.size()));
    // The name matches at offset 38 of a 46-byte table, so the address would start at 44 and need
    // bytes up to 47. Only two of its four bytes fit, and the table must stay as it was.
    std::memcpy(&tiny[sizeof(EFI_ACPI_DESCRIPTION_HEADER)], "\x5B\x80GNVS\x00\x0C\x00\x00", 10);
    Bytes tiny_before = tiny;
    EXPECT_EQ(UpdateDsdt(tiny.data()), EFI_SUCCESS);
    EXPECT_EQ(tiny, tiny_before);
}

}  // namespace
