// The board library inside loaded images: PEI asks the BMC and leaves HOBs, DXE reads them.
#include <Library/UefiRuntimeServicesTableLib.h>

#include <ibv_test/machine.h>

#include <array>
#include <cstring>

namespace {

// Row 3 of the board's card descriptors.
constexpr std::array<std::uint8_t, 18> kRow3 = {0x03, 0x03, 0x02, 0x42, 0x00, 0x00, 0x00, 0x01, 0x04,
                                                0x02, 0xE6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

class CardIdBootTest : public ibv_test::MachineTest {
  protected:
    CardIdBootTest() : MachineTest(x86_board::BoardConfig{.bios_id = 0x07}) {}
};

TEST_F(CardIdBootTest, PeiQueriesEveryCardOnceAndDxeFindsTheHob) {
    for (std::uint8_t slot = 0; slot < 16; ++slot) {
        board.cmos().set_extended(slot, 0xFF);
    }
    bmc().set_card_board_id(kRow3, 0x42);
    platform.images().add(CARD_ID_PROBE_PEIM, uefi_host::ImageType::Peim);
    platform.images().add(CARD_ID_PROBE_DXE, uefi_host::ImageType::DxeDriver);
    platform.boot();

    for (const auto &r : platform.images().results()) {
        EXPECT_EQ(r.status, EFI_SUCCESS) << r.name;
    }
    EXPECT_EQ(platform.pcd().value(x86_board::kZelPlatformTokenSpace, 0x10001002), 0x07u);
    // Fifteen unknown cards take three tries each; row 3 is answered at once. DXE asks nobody.
    EXPECT_EQ(bmc().requests_for(0x30, 0x92, 0x22).size(), 46u);
    EXPECT_EQ(board.cmos().extended(3), 0x42);
    EXPECT_EQ(board.cmos().extended(4), 0xFF);

    static EFI_GUID guid = {0x5c2a9e61, 0x0b7d, 0x4f3e, {0x8a, 0x19, 0x6e, 0x44, 0x20, 0xd1, 0x3b, 0x7c}};
    static CHAR16 name[] = u"ProbeCardId";
    UINT8 id = 0;
    UINTN size = sizeof(id);
    ASSERT_EQ(gRT->GetVariable(name, &guid, nullptr, &size, &id), EFI_SUCCESS);
    EXPECT_EQ(id, 0x42);

    // The next boot finds row 3 in the CMOS cache and asks the BMC only for the others.
    bmc().clear_requests();
    platform.boot();
    EXPECT_EQ(bmc().requests_for(0x30, 0x92, 0x22).size(), 45u);
}

}  // namespace
