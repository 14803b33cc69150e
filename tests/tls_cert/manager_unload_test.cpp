// The TLS driver's unload takes the certificate manager's form away: packages, configuration access
// and device path; and a manager that cannot add its packages leaves TLS running without the form.
#include "manager_fixture.h"

#include "TlsCertManager.h"

#include <Library/UefiBootServicesTableLib.h>

namespace {

EFI_STATUS EFIAPI TlsDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
    return TlsDriverEntryPoint(ImageHandle, SystemTable);
}

class TlsDriverUnloadTest : public tls_test::ManagerTest {
  protected:
    UINTN ConfigAccessHandles() {
        UINTN count = 0;
        EFI_HANDLE *handles = nullptr;
        if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiHiiConfigAccessProtocolGuid, nullptr, &count,
                                              &handles))) {
            return 0;
        }
        gBS->FreePool(handles);
        return count;
    }
};

TEST_F(TlsDriverUnloadTest, UnloadRemovesTheForm) {
    platform.images().add_dxe_entry(TlsDriverEntry, "TlsDxe");
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    ASSERT_EQ(platform.images().results().back().status, EFI_SUCCESS);
    ASSERT_EQ(hii.handles().size(), 1u);
    ASSERT_EQ(ConfigAccessHandles(), 1u);
    EXPECT_EQ(TlsDriverUnload(nullptr), EFI_SUCCESS);
    EXPECT_TRUE(hii.handles().empty());
    EXPECT_EQ(ConfigAccessHandles(), 0u);
    EXPECT_EQ(TlsCertManagerFormUnload(nullptr), EFI_SUCCESS);
}

TEST_F(TlsDriverUnloadTest, EachManagerUnloadsOnlyItsOwnForm) {
    platform.images().add_dxe_entry(TlsDriverEntry, "TlsDxe");
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    ASSERT_EQ(hii.handles().size(), 1u);
    TLS_CERT_MANAGER_CONTEXT *context = nullptr;
    ASSERT_EQ(TlsCertManagerFormInit(&context), EFI_SUCCESS);
    EXPECT_EQ(hii.handles().size(), 2u);
    EXPECT_EQ(TlsCertManagerFormUnload(context), EFI_SUCCESS);
    EXPECT_EQ(hii.handles().size(), 1u);
    EXPECT_EQ(ConfigAccessHandles(), 1u);
}

// No HII database: the manager cannot start, its handle goes again, and TLS loads all the same.
class TlsDriverWithoutHiiTest : public ibv_test::MachineTest {};

TEST_F(TlsDriverWithoutHiiTest, TlsLoadsWithoutTheForm) {
    platform.images().add_dxe_entry(TlsDriverEntry, "TlsDxe");
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    EXPECT_EQ(platform.images().results().back().status, EFI_SUCCESS);
    EXPECT_TRUE(Logged("TLS certificate manager not started\n"));
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    EXPECT_EQ(
        gBS->LocateHandleBuffer(ByProtocol, &gEfiHiiConfigAccessProtocolGuid, nullptr, &count, &handles),
        EFI_NOT_FOUND);
}

}  // namespace
