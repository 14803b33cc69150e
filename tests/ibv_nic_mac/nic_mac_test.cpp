// ZelEepromMacUpdate and the network driver stand-in on an I210: the generated address in the
// receive-address registers and the NVM, and what each fault leaves behind.
#include <ibv_test/machine.h>
#include <x86_board/i210.h>

#include <numeric>

namespace {

using x86_board::I210;

// A fixed seed makes the generated address reproducible, so tests can compute it in advance.
constexpr std::uint64_t kSeed = 0x1234;
constexpr unsigned kNicBus = 3;

class NicMacTest : public ibv_test::MachineTest {
  protected:
    explicit NicMacTest(std::uint16_t device_id = 0x1533) : nic(device_id) {
        platform.pci().map(sim::PciFunction::address(kNicBus, 0, 0), sim::PciFunction::kConfigSize,
                           &nic.config(), "i210-config");
        platform.mmio().map(nic.bar_base(), I210::kBarSize, &nic, "i210");
        platform.images().add(ZEL_EEPROM_MAC_UPDATE_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.images().add(NET_DRIVER_STAND_IN_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.rdrand().set_seed(kSeed);
    }
    ~NicMacTest() override {
        // The platform belongs to the base class and outlives nic, so the mappings that point into
        // nic are removed before it is destroyed.
        platform.mmio().unmap(&nic);
        platform.pci().unmap(&nic.config());
    }

    // One boot: the NIC powers on with the board, the drivers connect after the DXE dispatch.
    void Boot(std::uint32_t rah0_upper = 0) {
        // A first call starts from the off state; later calls in the same test go through a
        // reboot.
        if (platform.phase() != uefi_host::Phase::Off) {
            platform.reboot();
        }
        platform.debug().clear();
        nic.power_on();
        if (rah0_upper != 0) {
            // Replaces the upper half of RAH0 and keeps the low 16 bits, which hold the last two
            // address bytes.
            nic.set_rah0((nic.rah0() & 0xFFFF) | rah0_upper);
        }
        // Cleared after the setup above, so the log holds what happens during the boot and not the
        // fixture's own register change.
        nic.clear_log();
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
    }

    // The two numbers the seeded instruction gives first.
    std::array<std::uint16_t, 2> FirstRandoms() {
        platform.rdrand().set_seed(kSeed);
        std::uint64_t a = 0, b = 0;
        EXPECT_TRUE(platform.rdrand().execute(&a));
        EXPECT_TRUE(platform.rdrand().execute(&b));
        // Seeding again rewinds the sequence, so the driver draws the same two numbers that were
        // just read here.
        platform.rdrand().set_seed(kSeed);
        return {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)};
    }

    std::vector<hwbus::Access> Writes(std::uint32_t offset) const {
        std::vector<hwbus::Access> out;
        for (const auto &a : nic.log()) {
            if (a.is_write && a.addr == offset) {
                out.push_back(a);
            }
        }
        return out;
    }

    // The register writes that matter to the NVM, in order, as short names.
    std::vector<std::string> NvmWriteTrail() const {
        // Keeps semaphore writes, shadow word writes and flash-update commands. Other EEC writes
        // are dropped, so the trail shows the order of the update without incidental traffic.
        std::vector<std::string> out;
        for (const auto &a : nic.log()) {
            if (!a.is_write) {
                continue;
            }
            if (a.addr == I210::kSwFwSync) {
                out.push_back((a.value & 1) != 0 ? "sync-take" : "sync-release");
            } else if (a.addr == I210::kSrwr) {
                // The word address starts at bit 2 and is 14 bits wide: word 63 is written as 0xFC
                // plus data and prints as "srwr 63".
                out.push_back("srwr " + std::to_string((a.value >> 2) & 0x3FFF));
            } else if (a.addr == I210::kEec && (a.value & I210::kEecFlashUpdate) != 0) {
                out.push_back("flupd");
            }
        }
        return out;
    }

    // Adds in unsigned and keeps the low 16 bits, the modulo-65536 sum that has to come to 0xBABA
    // for a valid NVM.
    static std::uint16_t Sum(const std::array<std::uint16_t, I210::kNvmWords> &w) {
        return static_cast<std::uint16_t>(std::accumulate(w.begin(), w.end(), 0u));
    }

    bool StandInBound() { return Logged("NetDriverStandIn bound 3:0.0\n"); }

    I210 nic;
};

TEST_F(NicMacTest, PlaceholderGetsTheGeneratedAddressInRegistersAndNvm) {
    auto r = FirstRandoms();
    // The nonzero upper half of RAH0 must survive the update of the address bits below it.
    Boot(0x8123'0000);
    // Three fixed bytes and three random ones. The first, 0x02, marks a locally administered
    // unicast address. The first number gives just its high byte, the second both bytes, low one
    // first: 0xAB12 and 0x3456 would end the address in AB:56:34.
    const std::uint8_t mac[6] = {0x02,
                                 0x5A,
                                 0x3C,
                                 static_cast<std::uint8_t>(r[0] >> 8),
                                 static_cast<std::uint8_t>(r[1]),
                                 static_cast<std::uint8_t>(r[1] >> 8)};
    // RAL0 holds address bytes 0 to 3 with byte 0 lowest, so 02 5A 3C reads as 0x003C5A02 and the
    // fourth byte goes on top.
    EXPECT_EQ(nic.ral0(), 0x003C5A02u | static_cast<std::uint32_t>(mac[3]) << 24);
    EXPECT_EQ(nic.rah0(), 0x8123'0000u | r[1]);
    const auto &flash = nic.flash();
    EXPECT_EQ(flash[0], 0x5A02);
    EXPECT_EQ(flash[1], static_cast<std::uint16_t>(0x3C | mac[3] << 8));
    EXPECT_EQ(flash[2], r[1]);
    EXPECT_EQ(Sum(flash), 0xBABA);
    // The order matters: the semaphore is held throughout, the checksum in word 63 follows the
    // three address words it covers, and the flash is updated from the shadow once that checksum
    // is in place.
    EXPECT_EQ(NvmWriteTrail(), (std::vector<std::string>{"sync-take", "srwr 0", "srwr 1", "srwr 2", "srwr 63",
                                                         "flupd", "sync-release"}));
    EXPECT_EQ(nic.sw_fw_sync(), 0u);
    EXPECT_EQ(nic.swsm(), 0u);
    EXPECT_TRUE(Logged("Flash update complete\n"));
    // The EEPROM driver is offered the controller first and leaves it to the network driver.
    EXPECT_TRUE(StandInBound());
    const auto &log = platform.debug().log();
    auto at = [&](std::string_view text) {
        return std::find_if(log.begin(), log.end(),
                            [&](const auto &l) { return l.text.find(text) != std::string::npos; });
    };
    // The old placeholder address is read before the network driver binds. A missing first text
    // would give end() and fail the comparison; a missing second one is caught by StandInBound
    // above.
    EXPECT_LT(at("GetNicMacFromPci RalVal = 0xc9a000"), at("NetDriverStandIn bound"));
    // Memory decode was switched on through the attributes.
    EXPECT_EQ(nic.config().peek(0x04) & 0x7, 0x7u);
}

TEST_F(NicMacTest, SecondBootFindsTheAddressAndWritesNothing) {
    Boot();
    const auto flash = nic.flash();
    const std::uint32_t ral = nic.ral0();
    Boot();
    // The generated address came back from flash and no longer matches the placeholder, so the
    // driver has no reason to write.
    EXPECT_EQ(nic.ral0(), ral);
    EXPECT_EQ(nic.flash(), flash);
    EXPECT_TRUE(NvmWriteTrail().empty());
    EXPECT_TRUE(Writes(I210::kRal0).empty());
    EXPECT_TRUE(StandInBound());
}

TEST_F(NicMacTest, FirmwareHoldingTheNvmLeavesItUntouched) {
    // The semaphore bit never becomes free, so the driver gives up on the NVM after its timeout.
    // The flash keeps the placeholder, and a later boot would find it again.
    nic.firmware_holds_sync(0x1, I210::kForever);
    auto r = FirstRandoms();
    Boot();
    EXPECT_TRUE(Logged("Driver can't access resource, SW_FW_SYNC timeout \n"));
    EXPECT_TRUE(Writes(I210::kSrwr).empty());
    EXPECT_TRUE(NvmWriteTrail().empty());
    EXPECT_EQ(nic.flash(), I210::PlaceholderNvm());
    // The registers hold the generated address all the same.
    EXPECT_EQ(nic.ral0() & 0x00FFFFFF, 0x003C5A02u);
    EXPECT_EQ(nic.rah0() & 0xFFFF, r[1]);
}

TEST_F(NicMacTest, FirmwareBrieflyHoldingTheSemaphoresOnlyDelaysTheUpdate) {
    // Both semaphores are busy for a limited number of polls, short enough that waiting succeeds
    // and the full update follows.
    nic.firmware_holds_swesmbi(3);
    nic.firmware_holds_sync(0x1, 5);
    Boot();
    EXPECT_EQ(nic.flash()[0], 0x5A02);
    EXPECT_EQ(Sum(nic.flash()), 0xBABA);
    EXPECT_FALSE(Logged("SW_FW_SYNC timeout"));
}

TEST_F(NicMacTest, WriteTimingOutAtWordOneReleasesWithoutUpdateAndTheNextBootRetries) {
    nic.srwr_never_done_at(1);
    Boot();
    EXPECT_TRUE(Logged("WriteNvmSrwr time out\n"));
    // Word 1 is in the trail because its write was issued, though it never completed. Word 2, the
    // checksum and the flash update must not follow, but the semaphore is still given back.
    EXPECT_EQ(NvmWriteTrail(), (std::vector<std::string>{"sync-take", "srwr 0", "srwr 1", "sync-release"}));
    EXPECT_EQ(nic.flash(), I210::PlaceholderNvm());
    EXPECT_EQ(nic.sw_fw_sync(), 0u);
    // -1 switches the fault off. The flash still holds the placeholder, which is what makes the
    // second boot try again.
    nic.srwr_never_done_at(-1);
    Boot();
    EXPECT_EQ(nic.flash()[0], 0x5A02);
    EXPECT_EQ(Sum(nic.flash()), 0xBABA);
}

// A word of the checksum sum that cannot be read: no checksum is written over a partial sum and the
// flash keeps its old contents (the address words went to the shadow only); the next boot retries.
TEST_F(NicMacTest, ChecksumReadTimingOutWritesNoChecksumAndTheNextBootRetries) {
    nic.eerd_never_done_at(0x20);
    Boot();
    EXPECT_TRUE(Logged("ReadNvmEerd device error\n"));
    // The address words are written before the sum is read, so they appear here; "srwr 63" and
    // "flupd" do not.
    EXPECT_EQ(NvmWriteTrail(),
              (std::vector<std::string>{"sync-take", "srwr 0", "srwr 1", "srwr 2", "sync-release"}));
    EXPECT_EQ(nic.flash(), I210::PlaceholderNvm());
    EXPECT_EQ(nic.sw_fw_sync(), 0u);
    EXPECT_EQ(nic.swsm(), 0u);
    EXPECT_TRUE(StandInBound());
    nic.eerd_never_done_at(-1);
    Boot();
    EXPECT_EQ(nic.flash()[0], 0x5A02);
    EXPECT_EQ(Sum(nic.flash()), 0xBABA);
}

TEST_F(NicMacTest, AnotherAddressIsLeftAlone) {
    auto words = I210::PlaceholderNvm();
    words[1] = 0x01C9;  // address byte 3 is 01
    // Word 1 grew by 0x0100 over the placeholder's 0x00C9, so the checksum word shrinks by the
    // same amount and the total stays valid. The address is then the one difference the driver
    // sees.
    words[0x3F] = static_cast<std::uint16_t>(words[0x3F] - 0x0100);
    nic.set_flash(words);
    Boot();
    EXPECT_EQ(nic.ral0(), 0x01C9A000u);
    EXPECT_TRUE(Writes(I210::kRal0).empty());
    EXPECT_TRUE(NvmWriteTrail().empty());
    EXPECT_EQ(nic.flash(), words);
}

TEST_F(NicMacTest, RandomNumberFailingTenTimesWritesNothing) {
    // Ten failures use up the driver's attempts. With no random number the placeholder stays in
    // the registers, and the NVM isn't touched.
    uefi_host::ScopedFault failing(platform, uefi_host::Fault::RdrandFails(10));
    Boot();
    EXPECT_TRUE(Logged("BuildRandomMac GetRandomNumber16 failed, the address is kept\n"));
    EXPECT_EQ(nic.ral0(), 0x00C9A000u);
    EXPECT_TRUE(Writes(I210::kRal0).empty());
    EXPECT_TRUE(NvmWriteTrail().empty());
}

TEST_F(NicMacTest, DeadNvmInterfaceEndsStartWithoutTouchingTheAddress) {
    // A dead interface reads as all ones, as the logged EEC value shows. Start gives up before
    // writing the address, and the network driver can still bind.
    nic.set_dead(true);
    Boot();
    EXPECT_TRUE(Logged("[EepromDriverStart]"));
    EXPECT_TRUE(Logged("Read EEPROM/Flash Control Register Error, EEC = 0xffffffff\n"));
    EXPECT_TRUE(Writes(I210::kRal0).empty());
    EXPECT_TRUE(StandInBound());
}

class NicMacOtherDeviceTest : public NicMacTest {
  protected:
    NicMacOtherDeviceTest() : NicMacTest(0x1539) {}
};

TEST_F(NicMacOtherDeviceTest, FlashlessPartIsNotSupportedButTheNetworkDriverBinds) {
    Boot();
    // An empty log means no register was read or written: the part is turned down before the
    // driver touches its register space.
    EXPECT_TRUE(nic.log().empty());
    EXPECT_EQ(nic.flash(), I210::PlaceholderNvm());
    EXPECT_TRUE(StandInBound());
}

}  // namespace
