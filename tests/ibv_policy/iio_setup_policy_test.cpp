// The IIO block from the IIO data HOB into SocketIioConfig, marked valid; short inputs write nothing.
#include "guid_hob_boot.h"
#include "iio_hob.h"

#include <Library/SetupLib.h>
#include <ibv_test/machine.h>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

// Boots the policy driver against a SocketIioConfig variable and an IIO HOB filled with known byte
// patterns, then compares the stored variable with the expected bytes. PutSocketIio has to run
// before Boot and keeps a copy in before, which serves as the baseline both for the successful
// copy and for the cases where nothing may change. A test that boots several times calls reboot in
// between.
class IioSetupPolicyTest : public ibv_test::MachineTest {
  protected:
    void Boot(const Bytes_t &hob) {
        // The image is added on the first call only, so a test with several boots keeps one copy
        // and its exact log comparisons do not meet a message twice.
        if (!image_added) {
            platform.images().add(IIO_SETUP_POLICY_DXE_IMAGE, uefi_host::ImageType::DxeDriver);
            image_added = true;
        }
        ASSERT_TRUE(ibv_test::BootToDxeWithGuidHob(platform, ibv_test::kIioDataHobGuid, hob));
        // Success is expected for short or missing inputs and for a failed write too; only the log
        // and the variable tell those cases apart.
        ASSERT_EQ(platform.images().results().back().status, EFI_SUCCESS);
    }
    void PutSocketIio(std::size_t size, UINT32 attributes = 7) {
        before = Bytes_t(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Differs from the HOB pattern so that the copy shows: the first copied byte, 7593,
            // goes from 0x4E to 0x9E.
            before[i] = static_cast<std::uint8_t>(i * 5 + 1);
        }
        platform.variables().put(u"SocketIioConfig", gEfiSocketIioVariableGuid, attributes, before);
    }
    const uefi_host::VariableRecord SocketIio() {
        for (const auto &v : platform.variables().records()) {
            if (v.name == u"SocketIioConfig") {
                return v;
            }
        }
        // With no such variable the record is empty, so its data equals Bytes_t{}.
        return {};
    }
    Bytes_t before;
    bool image_added = false;
};

TEST_F(IioSetupPolicyTest, CopiesTheBlockMarksItValidAndKeepsTheRest) {
    // Leaves 22 bytes after the valid mark at 7677, which must come through unchanged.
    PutSocketIio(7700);
    Bytes_t hob = ibv_test::IioHob(5944);
    Boot(hob);
    auto v = SocketIio();
    EXPECT_EQ(v.attributes, 7u);
    EXPECT_EQ(v.data, ibv_test::ExpectedSocketIio(before, hob));
    EXPECT_TRUE(platform.debug().texts().empty());
}

TEST_F(IioSetupPolicyTest, ShortOrMissingInputsWriteNothing) {
    struct Case {
        const char *name;
        std::size_t variable;  // 0: none
        std::size_t hob;       // 0: none
        const char *line;
    };
    // The variable, once put, stays: the case without it comes first.
    for (const Case &c : {
             // The sizes sit at the limits. The block ends at HOB byte 5936, so 5936 bytes are one
             // too few, and as a multiple of 8 that size gets no padding to hide it. The variable
             // needs byte 7677, so 7678 bytes are enough and 7677 are not.
             Case{"no variable", 0, 5944,
                  "[IioSetupPolicyDxe] Fail to get SocketIioConfig variable. (Not Found)\n"},
             Case{"no HOB", 7678, 0, "[IioSetupPolicyDxe] Fail to get IIO hob. (Not Found)\n"},
             Case{"short HOB", 7678, 5936, "[IioSetupPolicyDxe] Fail to get IIO hob. (Bad Buffer Size)\n"},
             Case{"short variable", 7677, 5944,
                  "[IioSetupPolicyDxe] Fail to get SocketIioConfig variable. (Bad Buffer Size)\n"},
         }) {
        SCOPED_TRACE(c.name);
        if (c.variable != 0) {
            PutSocketIio(c.variable);
        }
        platform.debug().clear();
        Boot(c.hob != 0 ? ibv_test::IioHob(c.hob) : Bytes_t{});
        EXPECT_EQ(platform.debug().texts(), std::vector<std::string>{c.line});
        EXPECT_EQ(SocketIio().data, c.variable != 0 ? before : Bytes_t{});
        platform.reboot();
    }
}

TEST_F(IioSetupPolicyTest, FailedWriteIsLogged) {
    PutSocketIio(7678);
    {
        // The fault starts after PutSocketIio, so it hits the driver's write and not the test's
        // own set-up.
        uefi_host::ScopedFault full(platform, uefi_host::Fault::SetVariableFails(EFI_OUT_OF_RESOURCES));
        Boot(ibv_test::IioHob(5944));
    }
    EXPECT_EQ(platform.debug().texts(),
              std::vector<std::string>{
                  "[IioSetupPolicyDxe] Fail to Set SocketIioConfig variable. (Out of Resources)\n"});
    EXPECT_EQ(SocketIio().data, before);
}

}  // namespace
