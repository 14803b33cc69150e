// The network boot order: the sort itself (test build with the second switch off) and the
// delivered build that leaves BootOrder alone.
#include <Guid/GlobalVariable.h>
#include <ibv_test/machine.h>

namespace {

using Order = std::vector<std::uint16_t>;

// Stores a BootOrder variable and boot option records, boots one of the two driver images, and
// reads the variable back to see whether and how it was reordered. Order and options must be in
// place before Boot(), because the driver handles them while the platform boots. The helpers
// convert between lists of option numbers and the variable's raw bytes.
class PxeBootOrderTest : public ibv_test::MachineTest {
  protected:
    void PutBootOrder(const Order &order) {
        std::vector<std::uint8_t> bytes;
        for (std::uint16_t n : order) {
            // Option numbers are stored low byte first: 0x0102 becomes 02 01.
            bytes.push_back(static_cast<std::uint8_t>(n));
            bytes.push_back(static_cast<std::uint8_t>(n >> 8));
        }
        platform.variables().put(u"BootOrder", gEfiGlobalVariableGuid, 7, bytes);
    }
    Order BootOrder() {
        for (const auto &v : platform.variables().records()) {
            if (v.name == u"BootOrder") {
                Order out;
                // The bound i + 1 < size drops an odd last byte and also copes with empty data.
                for (std::size_t i = 0; i + 1 < v.data.size(); i += 2) {
                    out.push_back(static_cast<std::uint16_t>(v.data[i] | (v.data[i + 1] << 8)));
                }
                return out;
            }
        }
        // A missing variable and an empty one look the same to the caller.
        return {};
    }
    void Boot(const char *image) {
        platform.images().add(image, uefi_host::ImageType::DxeDriver);
        platform.boot();
        // ASSERT needs a void function and leaves only this helper, so the calling test goes on
        // after a failure.
        ASSERT_EQ(platform.images().results().at(0).status, EFI_SUCCESS);
    }
};

struct SortCase {
    const char *name;
    Order order;
    // option: kind, key
    std::vector<std::tuple<std::uint16_t, std::uint8_t, std::uint64_t>> options;
    Order sorted;
};

class BootOrderSortCases : public PxeBootOrderTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(BootOrderSortCases, NetworkOptionsTakeAscendingKeysInTheirOwnPositions) {
    const SortCase &c = GetParam();
    PutBootOrder(c.order);
    for (const auto &[number, kind, key] : c.options) {
        platform.boot_options().set(number, kind, key);
    }
    Boot(PXE_BOOT_ORDER_SORTING_IMAGE);
    EXPECT_EQ(BootOrder(), c.sorted);
}

// In the first case options 1 and 2 are of kind 3 and hold positions 0 and 2. Their keys 5 and 2
// change places, giving 2, 3, 1; option 3 stays in the middle although its key 0 is the smallest.
// For FirstOfEqualMinimaWins, 1 trades with 2, giving 2, 1, 3, then 1 trades with 3, giving 2, 3,
// 1; taking the last minimum would give 3, 2, 1.
INSTANTIATE_TEST_SUITE_P(
    Table, BootOrderSortCases,
    ::testing::Values(
        SortCase{"TwoNetworkAroundAnother", {1, 3, 2}, {{1, 3, 5}, {2, 3, 2}, {3, 1, 0}}, {2, 3, 1}},
        // Keys compare unsigned over all 64 bits.
        SortCase{"KeysAreUnsigned64",
                 {7, 8},
                 {{7, 3, 0x8000000000000000ULL}, {8, 3, 0x7FFFFFFFFFFFFFFFULL}},
                 {8, 7}},
        // Equal keys follow the exchanges: 1 trades places with 3 and ends after 2.
        SortCase{"EqualKeysNotStable", {1, 2, 3}, {{1, 3, 5}, {2, 3, 5}, {3, 3, 1}}, {3, 2, 1}},
        // Of equal smallest keys the first one found is taken.
        SortCase{"FirstOfEqualMinimaWins", {1, 2, 3}, {{1, 3, 9}, {2, 3, 4}, {3, 3, 4}}, {2, 3, 1}},
        // An option the boot manager has no record of counts as kind 0 and stays put.
        SortCase{"UnknownOptionStays", {4, 9, 5}, {{4, 3, 8}, {5, 3, 1}}, {5, 9, 4}},
        SortCase{"AlreadySorted", {1, 2}, {{1, 3, 1}, {2, 3, 2}}, {1, 2}}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(PxeBootOrderTest, FailedWriteIsLoggedAndTheOrderStays) {
    PutBootOrder({1, 2});
    platform.boot_options().set(1, 3, 5);
    platform.boot_options().set(2, 3, 2);
    platform.images().add(PXE_BOOT_ORDER_SORTING_IMAGE, uefi_host::ImageType::DxeDriver);
    // The phases are run one by one instead of through Boot(), so that the write fault covers
    // ReadyToBoot alone.
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    platform.run_smm();
    {
        uefi_host::ScopedFault write_protected(platform,
                                               uefi_host::Fault::SetVariableFails(EFI_WRITE_PROTECTED));
        platform.ready_to_boot();
    }
    EXPECT_TRUE(Logged("[PxeBootOrderDxe] Fail to set Boot Order: Write Protected.\n"));
    // Keys 5 and 2 would sort to 2, 1, so the old order shows that the failed write changed
    // nothing.
    EXPECT_EQ(BootOrder(), (Order{1, 2}));
}

TEST_F(PxeBootOrderTest, NoBootOrderDoesNothing) {
    platform.boot_options().set(1, 3, 5);
    Boot(PXE_BOOT_ORDER_SORTING_IMAGE);
    // The driver must not create the variable when there was none.
    EXPECT_TRUE(BootOrder().empty());
}

TEST_F(PxeBootOrderTest, DeliveredBuildLeavesTheBootOrderAlone) {
    PutBootOrder({1, 3, 2});
    platform.boot_options().set(1, 3, 5);
    platform.boot_options().set(2, 3, 2);
    Boot(PXE_BOOT_ORDER_IMAGE);
    // The sorting build would turn the same input into 2, 3, 1, so this input can tell the two
    // builds apart.
    EXPECT_EQ(BootOrder(), (Order{1, 3, 2}));
}

}  // namespace
