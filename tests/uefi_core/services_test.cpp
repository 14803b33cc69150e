// Boot, runtime, PEI and SMM services of the host firmware, and the access seam to the buses.
#include <Guid/EventGroup.h>
#include <Guid/HobList.h>
#include <Library/BaseLib.h>
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/IoLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PcdLib.h>
#include <Library/PciLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Ppi/EndOfPeiPhase.h>
#include <Ppi/ReadOnlyVariable2.h>
#include <Protocol/SmmVariable.h>
#include <sim/register_file.h>
#include <uefi_host/fault.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using uefi_host::Phase;

// Calls the firmware's service tables and libraries as a driver would, then checks the effects
// through those services or through the platform object the fixture owns. Tests enter a phase
// before using its services, and several move on through PEI, DXE and SMM or reboot to show which
// state crosses those borders. Callbacks are plain functions that report through file-level
// counters and a call list, which outlive the fixture. Time comes from one virtual clock for the
// process, so tests compare differences rather than absolute times.
EFI_GUID kSpace = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// Used as a protocol, a PPI and a HOB identifier in different tests, since each of those kinds is
// looked up through its own services.
EFI_GUID kProtocolA = {0xAAAA0001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
EFI_GUID kProtocolB = {0xBBBB0002, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

class ServicesTest : public ::testing::Test {
  protected:
    // googletest builds a new fixture for each test, so protocols, variables and PCDs start
    // afresh. What lives outside it, such as g_calls, carries over.
    uefi_host::Platform platform;
};

// --- Protocols and events --------------------------------------------------------------------

std::vector<std::string> g_calls;

// The context must be a null-terminated label. Callers cast its const away because the service
// takes a plain pointer, and it is only read here.
VOID EFIAPI Record(IN EFI_EVENT, IN VOID *Context) {
    g_calls.push_back(static_cast<const char *>(Context));
}

TEST_F(ServicesTest, ProtocolDatabaseInstallLocateAndNotify) {
    // The list is shared with the ready-to-boot test, so whatever that one left must go first.
    g_calls.clear();
    platform.enter_phase(Phase::Dxe);
    int a = 1;
    int b = 2;
    EFI_EVENT event = nullptr;
    ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, const_cast<char *>("notify"), &event),
              EFI_SUCCESS);
    VOID *registration = nullptr;
    // Registration comes before the install because it is the install that signals the event. The
    // token it returns is a search key for the lookups below.
    ASSERT_EQ(gBS->RegisterProtocolNotify(&kProtocolA, event, &registration), EFI_SUCCESS);

    // A null handle asks the first install to create one and store it here. The later installs
    // then add to that same handle.
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &kProtocolA, EFI_NATIVE_INTERFACE, &a), EFI_SUCCESS);
    // The notification has already run when the install returns, as the test runs below
    // TPL_CALLBACK.
    EXPECT_EQ(g_calls, std::vector<std::string>{"notify"});
    // A handle holds at most one interface for a GUID, so a second one is refused even though its
    // pointer differs.
    EXPECT_EQ(gBS->InstallProtocolInterface(&handle, &kProtocolA, EFI_NATIVE_INTERFACE, &b),
              EFI_INVALID_PARAMETER);
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &kProtocolB, EFI_NATIVE_INTERFACE, &b), EFI_SUCCESS);

    VOID *found = nullptr;
    // A lookup by registration reports an interface once. The first call uses it up, so the second
    // finds nothing although the protocol is still installed.
    EXPECT_EQ(gBS->LocateProtocol(&kProtocolA, registration, &found), EFI_SUCCESS);
    EXPECT_EQ(found, &a);
    EXPECT_EQ(gBS->LocateProtocol(&kProtocolA, registration, &found), EFI_NOT_FOUND);
    EXPECT_EQ(gBS->HandleProtocol(handle, &kProtocolB, &found), EFI_SUCCESS);
    EXPECT_EQ(found, &b);

    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    // The service allocates the handle array from pool, and the caller has to free it.
    ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, &kProtocolB, nullptr, &count, &handles), EFI_SUCCESS);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(handles[0], handle);
    EXPECT_EQ(gBS->FreePool(handles), EFI_SUCCESS);

    EXPECT_EQ(gBS->UninstallProtocolInterface(handle, &kProtocolA, &a), EFI_SUCCESS);
    // A null registration searches the whole database, so this failure shows the protocol is gone
    // rather than merely reported already.
    EXPECT_EQ(gBS->LocateProtocol(&kProtocolA, nullptr, &found), EFI_NOT_FOUND);
}

TEST_F(ServicesTest, ReadyToBootRunsTheGroupByTplThenExitBootServicesHidesBootVariables) {
    g_calls.clear();
    platform.enter_phase(Phase::Dxe);
    EFI_EVENT e1;
    EFI_EVENT e2;
    EFI_EVENT e3;
    ASSERT_EQ(EfiCreateEventReadyToBootEx(TPL_CALLBACK, Record, const_cast<char *>("callback-1"), &e1),
              EFI_SUCCESS);
    ASSERT_EQ(EfiCreateEventReadyToBootEx(TPL_NOTIFY, Record, const_cast<char *>("notify"), &e2),
              EFI_SUCCESS);
    ASSERT_EQ(EfiCreateEventReadyToBootEx(TPL_CALLBACK, Record, const_cast<char *>("callback-2"), &e3),
              EFI_SUCCESS);
    // A closed event must drop out of its group, so callback-2 may not appear in the list.
    ASSERT_EQ(gBS->CloseEvent(e3), EFI_SUCCESS);
    platform.ready_to_boot();
    // The second event created runs first, because TPL_NOTIFY is above TPL_CALLBACK.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"notify", "callback-1"}));

    CHAR16 boot_only[] = u"BootOnly";
    CHAR16 runtime[] = u"Runtime";
    UINT8 value = 7;
    ASSERT_EQ(gRT->SetVariable(boot_only, &kSpace, EFI_VARIABLE_BOOTSERVICE_ACCESS, 1, &value), EFI_SUCCESS);
    ASSERT_EQ(gRT->SetVariable(runtime, &kSpace,
                               EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, 1, &value),
              EFI_SUCCESS);
    EFI_EVENT exit_event;
    ASSERT_EQ(gBS->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, Record, const_cast<char *>("exit"),
                               &exit_event),
              EFI_SUCCESS);
    // The host accepts a null image and a map key of 0, so no memory map has to be fetched first.
    ASSERT_EQ(gBS->ExitBootServices(nullptr, 0), EFI_SUCCESS);
    EXPECT_EQ(g_calls.back(), "exit");
    // ExitBootServices itself moves the platform on, with no enter_phase call by the test.
    EXPECT_EQ(platform.phase(), Phase::Runtime);
    UINTN size = 1;
    // Created without runtime access, this variable is hidden from now on, while the one created
    // with both access bits stays readable.
    EXPECT_EQ(gRT->GetVariable(boot_only, &kSpace, nullptr, &size, &value), EFI_NOT_FOUND);
    EXPECT_EQ(gRT->GetVariable(runtime, &kSpace, nullptr, &size, &value), EFI_SUCCESS);
}

// --- Variables -------------------------------------------------------------------------------

TEST_F(ServicesTest, NonVolatileVariablesSurviveAReboot) {
    platform.enter_phase(Phase::Dxe);
    CHAR16 nv[] = u"Kept";
    CHAR16 vol[] = u"Lost";
    UINT32 data = 0x01020304;
    ASSERT_EQ(
        gRT->SetVariable(nv, &kSpace, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, 4, &data),
        EFI_SUCCESS);
    ASSERT_EQ(gRT->SetVariable(vol, &kSpace, EFI_VARIABLE_BOOTSERVICE_ACCESS, 4, &data), EFI_SUCCESS);

    // Both variables exist at this point and differ only in the non-volatile attribute, so that
    // alone decides which is found afterwards.
    platform.reboot();
    platform.enter_phase(Phase::Pei);
    // In PEI variables are read through this PPI, which offers no way to write.
    EFI_PEI_READ_ONLY_VARIABLE2_PPI *ppi = nullptr;
    ASSERT_EQ(
        PeiServicesLocatePpi(&gEfiPeiReadOnlyVariable2PpiGuid, 0, nullptr, reinterpret_cast<VOID **>(&ppi)),
        EFI_SUCCESS);
    UINT32 read = 0;
    // Two bytes are too few for the stored four, so the first read fails and writes the needed
    // size here. The second read passes that size back and succeeds.
    UINTN size = 2;
    UINT32 attributes = 0;
    EXPECT_EQ(ppi->GetVariable(ppi, nv, &kSpace, &attributes, &size, &read), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(ppi->GetVariable(ppi, nv, &kSpace, &attributes, &size, &read), EFI_SUCCESS);
    EXPECT_EQ(read, data);
    EXPECT_EQ(attributes, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
    EXPECT_EQ(ppi->GetVariable(ppi, vol, &kSpace, nullptr, &size, &read), EFI_NOT_FOUND);

    platform.enter_phase(Phase::Smm);
    EFI_SMM_VARIABLE_PROTOCOL *smm = nullptr;
    ASSERT_EQ(
        gSmst->SmmLocateProtocol(&gEfiSmmVariableProtocolGuid, nullptr, reinterpret_cast<VOID **>(&smm)),
        EFI_SUCCESS);
    // Attributes 0 and size 0 delete the variable.
    EXPECT_EQ(smm->SmmSetVariable(nv, &kSpace, 0, 0, nullptr), EFI_SUCCESS);
    // Runtime services and SMM work on the same store, so a deletion made in one is seen by the
    // other.
    EXPECT_EQ(gRT->GetVariable(nv, &kSpace, nullptr, &size, &read), EFI_NOT_FOUND);
}

TEST_F(ServicesTest, VariableRulesAndEnumeration) {
    platform.enter_phase(Phase::Dxe);
    CHAR16 a[] = u"A";
    CHAR16 b[] = u"B";
    UINT8 v = 1;
    const UINT32 nv_bs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
    // Runtime access without boot service access is not a valid combination.
    EXPECT_EQ(gRT->SetVariable(a, &kSpace, EFI_VARIABLE_RUNTIME_ACCESS, 1, &v), EFI_INVALID_PARAMETER);
    ASSERT_EQ(gRT->SetVariable(a, &kSpace, nv_bs, 1, &v), EFI_SUCCESS);
    // A rewrite must carry the attributes the variable was created with, and this one drops the
    // non-volatile bit.
    EXPECT_EQ(gRT->SetVariable(a, &kSpace, EFI_VARIABLE_BOOTSERVICE_ACCESS, 1, &v), EFI_INVALID_PARAMETER);
    // The append bit selects an operation and does not count as a changed attribute. One byte
    // joins the one already stored, hence the size of 2 below.
    ASSERT_EQ(gRT->SetVariable(a, &kSpace, nv_bs | EFI_VARIABLE_APPEND_WRITE, 1, &v), EFI_SUCCESS);
    ASSERT_EQ(gRT->SetVariable(b, &kSpace, nv_bs, 1, &v), EFI_SUCCESS);
    UINT8 two[2] = {};
    UINTN size = sizeof(two);
    ASSERT_EQ(gRT->GetVariable(a, &kSpace, nullptr, &size, two), EFI_SUCCESS);
    EXPECT_EQ(size, 2u);

    std::vector<std::u16string> names;
    // An empty name starts the enumeration. Each call overwrites name and guid with the next
    // variable, and both serve as the position for the call after it.
    CHAR16 name[16] = {0};
    EFI_GUID guid = {};
    for (;;) {
        // The call writes the size of the name it found here, so the full 32 bytes must be offered
        // again on each pass or a longer name might not fit.
        UINTN name_size = sizeof(name);
        EFI_STATUS status = gRT->GetNextVariableName(&name_size, name, &guid);
        if (status == EFI_NOT_FOUND) {
            break;
        }
        ASSERT_EQ(status, EFI_SUCCESS);
        names.emplace_back(name);
    }
    // Exactly these two: the platform puts no variables of its own in the store, and the append
    // made no second entry.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"B"}));

    // The call below is valid and succeeded earlier with the same arguments, so the status can
    // only come from the injected fault.
    uefi_host::ScopedFault broken(platform, uefi_host::Fault::SetVariableFails(EFI_DEVICE_ERROR));
    EXPECT_EQ(gRT->SetVariable(b, &kSpace, nv_bs, 1, &v), EFI_DEVICE_ERROR);
}

// --- PCDs and HOBs ---------------------------------------------------------------------------

TEST_F(ServicesTest, PcdsTakeTheirDefaultAtEveryBoot) {
    // Declared before the phase is entered, so that the boot starts with these values.
    platform.pcd().declare(kSpace, 0x10, uefi_host::PcdType::U32, 0x1234);
    platform.pcd().declare(kSpace, 0x11, uefi_host::PcdType::Bool, 0);
    platform.enter_phase(Phase::Pei);
    EXPECT_EQ(LibPcdGetEx32(&kSpace, 0x10), 0x1234u);
    EXPECT_EQ(LibPcdSetEx32S(&kSpace, 0x10, 0xBEEF), RETURN_SUCCESS);
    EXPECT_EQ(LibPcdSetExBoolS(&kSpace, 0x11, TRUE), RETURN_SUCCESS);
    platform.enter_phase(Phase::Dxe);
    // PEI and DXE share one PCD database, so a value set in the earlier phase is still there in
    // the later one.
    EXPECT_EQ(LibPcdGetEx32(&kSpace, 0x10), 0xBEEFu);
    EXPECT_TRUE(LibPcdGetExBool(&kSpace, 0x11));
    // Lookup by token number alone reaches the same entry as lookup by GUID and number.
    EXPECT_EQ(LibPcdGet32(0x10), 0xBEEFu);
    // The setter's width must match the declared type, so an 8-bit set of a 32-bit PCD is refused
    // even though 1 would fit.
    EXPECT_EQ(LibPcdSetEx8S(&kSpace, 0x10, 1), RETURN_INVALID_PARAMETER);
    EXPECT_EQ(LibPcdSetEx32S(&kSpace, 0x99, 1), RETURN_NOT_FOUND);
    // A failed set reports by its status and raises no assertion. The get below has no status to
    // return, so it gives 0 and records one.
    EXPECT_TRUE(platform.debug().assertions().empty());
    EXPECT_EQ(LibPcdGetEx32(&kSpace, 0x99), 0u);
    EXPECT_EQ(platform.debug().assertions().size(), 1u);

    platform.reboot();
    platform.enter_phase(Phase::Dxe);
    EXPECT_EQ(LibPcdGetEx32(&kSpace, 0x10), 0x1234u);
    EXPECT_FALSE(LibPcdGetExBool(&kSpace, 0x11));
}

TEST_F(ServicesTest, TheHarnessReadsAndSetsDeclaredPcdsAndRefusesOthers) {
    platform.pcd().declare(kSpace, 0x10, uefi_host::PcdType::U32, 0x1234);
    platform.enter_phase(Phase::Dxe);
    // Unlike a declaration, this changes the current value, and the library reads it without a
    // reboot.
    platform.pcd().set(kSpace, 0x10, 0xBEEF);
    EXPECT_EQ(platform.pcd().value(kSpace, 0x10), 0xBEEFu);
    EXPECT_EQ(LibPcdGetEx32(&kSpace, 0x10), 0xBEEFu);
    // The token is printed in decimal: 0x99 is 153.
    const std::string undeclared = "PCD 11111111-2222-3333-4444-555555555555 153 not declared";
    for (const auto &call : std::vector<std::function<void()>>{
             [&] { platform.pcd().value(kSpace, 0x99); }, [&] { platform.pcd().set(kSpace, 0x99, 1); }}) {
        // Caught by hand because the message is checked as well as the exception type.
        try {
            call();
            ADD_FAILURE() << "an undeclared PCD was taken";
        } catch (const std::out_of_range &e) {
            EXPECT_EQ(e.what(), undeclared);
        }
    }
    // The refused set must not have created the entry.
    EXPECT_FALSE(platform.pcd().declared(kSpace, 0x99));
}

TEST_F(ServicesTest, GuidHobsBuiltInPeiAreReadInDxe) {
    platform.enter_phase(Phase::Pei);
    UINT8 payload[5] = {1, 2, 3, 4, 5};
    ASSERT_NE(BuildGuidDataHob(&kProtocolA, payload, sizeof(payload)), nullptr);
    // A second HOB with another GUID follows the first, so the search for a further kProtocolA
    // entry has something to skip.
    ASSERT_NE(BuildGuidDataHob(&kProtocolB, payload, 2), nullptr);
    EXPECT_EQ(PeiServicesSetBootMode(BOOT_ON_S3_RESUME), EFI_SUCCESS);

    platform.enter_phase(Phase::Dxe);
    // Building is refused in DXE, where the list can only be read. The caller gets null and an
    // assertion is recorded.
    EXPECT_EQ(BuildGuidHob(&kProtocolA, 4), nullptr);
    EXPECT_EQ(platform.debug().assertions().size(), 1u);
    EFI_PEI_HOB_POINTERS hob;
    hob.Raw = static_cast<UINT8 *>(GetFirstGuidHob(&kProtocolA));
    ASSERT_NE(hob.Raw, nullptr);
    // Five bytes are compared, not the HOB's own length, because HOB lengths are rounded up to a
    // multiple of 8 and may include padding.
    EXPECT_EQ(std::vector<UINT8>(static_cast<UINT8 *>(GET_GUID_HOB_DATA(hob)),
                                 static_cast<UINT8 *>(GET_GUID_HOB_DATA(hob)) + 5),
              std::vector<UINT8>(payload, payload + 5));
    // The search starts at the HOB after the one found, as starting on that one would return it
    // again.
    EXPECT_EQ(GetNextGuidHob(&kProtocolA, GET_NEXT_HOB(hob)), nullptr);
    EXPECT_EQ(GetBootModeHob(), static_cast<EFI_BOOT_MODE>(BOOT_ON_S3_RESUME));
    VOID *table = nullptr;
    EXPECT_EQ(EfiGetSystemConfigurationTable(&gEfiHobListGuid, &table), EFI_SUCCESS);
    // A driver finds the list through the configuration table and the library keeps its own
    // pointer, and both must lead to the same list.
    EXPECT_EQ(table, GetHobList());
}

// --- PEI -------------------------------------------------------------------------------------

int g_notified = 0;

// Adds the value behind the notified PPI, so the total shows which ones were announced: 1 for the
// first, 10 for the second, 11 for both.
EFI_STATUS EFIAPI CountNotify(IN EFI_PEI_SERVICES **, IN EFI_PEI_NOTIFY_DESCRIPTOR *, IN VOID *Ppi) {
    g_notified += *static_cast<int *>(Ppi);
    return EFI_SUCCESS;
}

TEST_F(ServicesTest, PpisInstallLocateAndNotify) {
    platform.enter_phase(Phase::Pei);
    // Descriptors and interfaces are handed over by address and are looked up after the install
    // call returns, so they have static storage.
    static int first = 1;
    static int second = 10;
    // Install takes a list of descriptors, and the terminate flag marks the last. Without it the
    // walk would run past this single object.
    static EFI_PEI_PPI_DESCRIPTOR d1 = {EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                        &kProtocolA, &first};
    static EFI_PEI_PPI_DESCRIPTOR d2 = {EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                        &kProtocolA, &second};
    static EFI_PEI_NOTIFY_DESCRIPTOR n = {
        EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &kProtocolA,
        CountNotify};
    ASSERT_EQ(PeiServicesInstallPpi(&d1), EFI_SUCCESS);
    // The PPI is already installed, so the callback runs during this call and the total is 1 at
    // once.
    ASSERT_EQ(PeiServicesNotifyPpi(&n), EFI_SUCCESS);
    EXPECT_EQ(g_notified, 1);
    ASSERT_EQ(PeiServicesInstallPpi(&d2), EFI_SUCCESS);
    EXPECT_EQ(g_notified, 11);
    VOID *ppi = nullptr;
    // The second argument picks an instance in install order, counted from 0, so 1 is the second
    // descriptor and 2 is past the end.
    EXPECT_EQ(PeiServicesLocatePpi(&kProtocolA, 1, nullptr, &ppi), EFI_SUCCESS);
    EXPECT_EQ(ppi, &second);
    EXPECT_EQ(PeiServicesLocatePpi(&kProtocolA, 2, nullptr, &ppi), EFI_NOT_FOUND);
    EXPECT_EQ(PeiServicesLocatePpi(&gEfiEndOfPeiSignalPpiGuid, 0, nullptr, &ppi), EFI_NOT_FOUND);
    // This run through PEI installs the end-of-PEI signal, which the lookup just before did not
    // find.
    platform.run_pei();
    EXPECT_EQ(PeiServicesLocatePpi(&gEfiEndOfPeiSignalPpiGuid, 0, nullptr, &ppi), EFI_SUCCESS);
    // Flagged as a notification, not as a PPI, so the install call must reject it.
    static EFI_PEI_PPI_DESCRIPTOR bad = {EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK, &kProtocolB, nullptr};
    EXPECT_EQ(PeiServicesInstallPpi(&bad), EFI_INVALID_PARAMETER);
}

// --- SMM -------------------------------------------------------------------------------------

int g_smi_hits = 0;

EFI_STATUS EFIAPI SmiHandler(IN EFI_HANDLE, IN CONST VOID *Context, IN OUT VOID *, IN OUT UINTN *) {
    g_smi_hits += *static_cast<const int *>(Context);
    return EFI_SUCCESS;
}

TEST_F(ServicesTest, SmmHasItsOwnProtocolDatabaseAndHandlers) {
    platform.enter_phase(Phase::Smm);
    int a = 1;
    EFI_HANDLE handle = nullptr;
    // The same GUID is then searched through both service tables. Boot services must not see it,
    // because SMM keeps a separate protocol database.
    ASSERT_EQ(gSmst->SmmInstallProtocolInterface(&handle, &kProtocolA, EFI_NATIVE_INTERFACE, &a),
              EFI_SUCCESS);
    VOID *found = nullptr;
    EXPECT_EQ(gSmst->SmmLocateProtocol(&kProtocolA, nullptr, &found), EFI_SUCCESS);
    EXPECT_EQ(gBS->LocateProtocol(&kProtocolA, nullptr, &found), EFI_NOT_FOUND);

    EFI_HANDLE dispatch = nullptr;
    ASSERT_EQ(gSmst->SmiHandlerRegister(SmiHandler, &kProtocolB, &dispatch), EFI_SUCCESS);
    int weight = 3;
    // The context pointer reaches the handler, which adds the 3 it points to, so the hit count
    // shows both the call and its argument.
    EXPECT_EQ(gSmst->SmiManage(&kProtocolB, &weight, nullptr, nullptr), EFI_SUCCESS);
    EXPECT_EQ(g_smi_hits, 3);
    EXPECT_EQ(gSmst->SmiHandlerUnRegister(dispatch), EFI_SUCCESS);
    // With its only handler gone, the GUID has nobody to dispatch to.
    EXPECT_EQ(gSmst->SmiManage(&kProtocolB, &weight, nullptr, nullptr), EFI_NOT_FOUND);
    EXPECT_EQ(gSmst->NumberOfCpus, platform.cpu_count());
    // The CPU that makes the call cannot also be started as another processor.
    EXPECT_EQ(gSmst->SmmStartupThisAp([](VOID *) {}, gSmst->CurrentlyExecutingCpu, nullptr),
              EFI_INVALID_PARAMETER);
}

// --- Pool ------------------------------------------------------------------------------------

// A size no pool holds fails as out of resources in every phase and through every pool call, at
// once: one near SIZE_MAX would wrap with the block's header into a small block the caller then
// fills, one beyond the pool's most would take the host's memory.
struct PoolSize {
    // Becomes the last part of the test's name, so it must be unique in the suite and use only
    // letters, digits or underscores.
    const char *name;
    std::size_t size;
};

// The parameter interface is mixed in because TestWithParam would bring a second googletest base
// beside the one in ServicesTest.
class PoolSizeTest : public ServicesTest, public ::testing::WithParamInterface<PoolSize> {};

TEST_P(PoolSizeTest, FailsAsOutOfResources) {
    const std::size_t size = GetParam().size;
    // Only sixteen bytes: AllocateCopyPool has to refuse the size before copying, or it would read
    // far past them.
    std::vector<std::uint8_t> source(16, 0xA5);
    platform.enter_phase(Phase::Pei);
    // Starts as a non-null address, so the null check afterwards shows that the failing call
    // cleared it.
    VOID *buffer = &source;
    EXPECT_EQ(PeiServicesAllocatePool(size, &buffer), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(buffer, nullptr);
    platform.enter_phase(Phase::Dxe);
    for (EFI_MEMORY_TYPE type : {EfiBootServicesData, EfiRuntimeServicesData, EfiACPIMemoryNVS}) {
        buffer = &source;
        EXPECT_EQ(gBS->AllocatePool(type, size, &buffer), EFI_OUT_OF_RESOURCES) << type;
        EXPECT_EQ(buffer, nullptr) << type;
    }
    EXPECT_EQ(AllocatePool(size), nullptr);
    EXPECT_EQ(AllocateZeroPool(size), nullptr);
    EXPECT_EQ(AllocateCopyPool(size, source.data()), nullptr);
    EXPECT_EQ(AllocateReservedZeroPool(size), nullptr);
    platform.enter_phase(Phase::Smm);
    buffer = &source;
    EXPECT_EQ(gSmst->SmmAllocatePool(EfiRuntimeServicesData, size, &buffer), EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(buffer, nullptr);
    // The pool still serves what it holds.
    VOID *small = AllocateZeroPool(64);
    ASSERT_NE(small, nullptr);
    // The last byte asked for is checked, to show that the whole block was zeroed.
    EXPECT_EQ(static_cast<std::uint8_t *>(small)[63], 0);
    FreePool(small);
}

// On a 64-bit host, SIZE_MAX - 31 is 2^64 - 32, so adding a 32-byte header gives 0. SIZE_MAX - 15
// is 2^64 - 16 and gives 16. The last size is 1 GiB plus one byte, just past the limit.
INSTANTIATE_TEST_SUITE_P(Sizes, PoolSizeTest,
                         ::testing::Values(PoolSize{"SizeMax", SIZE_MAX},
                                           // With the 32-byte header: 0, and 16, a block the fill overruns.
                                           PoolSize{"WrapsToNothing", SIZE_MAX - 31},
                                           PoolSize{"WrapsToSixteen", SIZE_MAX - 15},
                                           PoolSize{"OneTiBFile", std::size_t{1} << 40},
                                           PoolSize{"OneByteOverTheMost", (std::size_t{1} << 30) + 1}),
                         [](const ::testing::TestParamInfo<PoolSize> &i) {
                             return std::string(i.param.name);
                         });

// The most a pool block holds is served in every phase: the block is mapped as it is touched, so
// only its first and last pages cost memory.
TEST_F(ServicesTest, APoolOfTheMostItHoldsIsServed) {
    // 2^30 bytes, 1 GiB, one byte less than the smallest size refused above.
    constexpr std::size_t kMost = std::size_t{1} << 30;
    // Writing both ends shows that the block really spans its full length. Each block is freed
    // before the next is requested, so two are never held together.
    const auto touch = [](VOID *buffer) {
        auto *bytes = static_cast<std::uint8_t *>(buffer);
        bytes[0] = 1;
        bytes[kMost - 1] = 2;
        EXPECT_EQ(bytes[0] + bytes[kMost - 1], 3);
    };
    platform.enter_phase(Phase::Pei);
    VOID *buffer = nullptr;
    ASSERT_EQ(PeiServicesAllocatePool(kMost, &buffer), EFI_SUCCESS);
    touch(buffer);
    FreePool(buffer);
    platform.enter_phase(Phase::Dxe);
    ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, kMost, &buffer), EFI_SUCCESS);
    touch(buffer);
    EXPECT_EQ(gBS->FreePool(buffer), EFI_SUCCESS);
    buffer = AllocatePool(kMost);
    ASSERT_NE(buffer, nullptr);
    touch(buffer);
    FreePool(buffer);
    platform.enter_phase(Phase::Smm);
    ASSERT_EQ(gSmst->SmmAllocatePool(EfiRuntimeServicesData, kMost, &buffer), EFI_SUCCESS);
    touch(buffer);
    EXPECT_EQ(gSmst->SmmFreePool(buffer), EFI_SUCCESS);
}

// Whether a mapping holds the page of address a: mincore fails (ENOMEM) only where none does.
bool Mapped(const void *a) {
    unsigned char resident = 0;
    // mincore demands a page-aligned address, so the low bits are cleared: with 4 KiB pages,
    // 0x12345 becomes 0x12000.
    const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(a) & ~std::uintptr_t{EFI_PAGE_SIZE - 1};
    // A length of 1 covers one page, which needs one result byte. That byte tells whether the page
    // is in memory, not whether it is mapped, so it is ignored.
    return mincore(reinterpret_cast<void *>(page), 1, &resident) == 0;
}

// Blocks mapped from the host (64 MiB and more) still held when the machine reboots or is torn
// down are unmapped, as the blocks the host's allocator gave are freed. They cost address space
// here, not memory: none of their pages is touched.
TEST(HostMemoryRelease, MappedBlocksHeldAtTheEndAreUnmapped) {
    constexpr std::size_t kMapped = std::size_t{64} << 20;
    // The first pass ends by destroying the platform alone, the second reboots it before that.
    for (const bool reboot : {false, true}) {
        // Declared outside the scope so the addresses can be queried after the platform is gone.
        // They are not dereferenced.
        std::uint8_t *pool = nullptr;
        std::uint8_t *pages = nullptr;
        {
            uefi_host::Platform platform;
            platform.enter_phase(Phase::Dxe);
            pool = static_cast<std::uint8_t *>(AllocatePool(kMapped));
            // Pages are counted, not bytes: 64 MiB over 4 KiB is 16384.
            pages = static_cast<std::uint8_t *>(AllocatePages(kMapped / EFI_PAGE_SIZE));
            ASSERT_NE(pool, nullptr);
            ASSERT_NE(pages, nullptr);
            ASSERT_TRUE(Mapped(pool) && Mapped(pool + kMapped - 1) && Mapped(pages) &&
                        Mapped(pages + kMapped - 1));
            if (reboot) {
                platform.reboot();
            }
        }
        EXPECT_FALSE(Mapped(pool) || Mapped(pool + kMapped - 1)) << "reboot " << reboot;
        EXPECT_FALSE(Mapped(pages) || Mapped(pages + kMapped - 1)) << "reboot " << reboot;
    }
}

// --- Pages -----------------------------------------------------------------------------------

// A page count is bounded as the pool is: as many pages as the pool's most bytes are served by every
// page call; one more, or a count whose bytes wrap to a page or to nothing, fails as out of resources
// at once with nothing allocated (never one real page the caller then overruns).
struct PageCount {
    const char *name;
    std::size_t pages;
    // The expected outcome, which also tells the test whether low memory may be requested for this
    // count.
    bool served;
};

class PageCountTest : public ServicesTest, public ::testing::WithParamInterface<PageCount> {
  protected:
    // Judges one call: served (the first and the last page touched, the only ones that cost
    // memory, then freed), or refused with the address left as it was.
    void Judge(const char *call, EFI_STATUS status, EFI_PHYSICAL_ADDRESS memory,
               const std::function<void(EFI_PHYSICAL_ADDRESS)> &free_pages) {
        const PageCount &c = GetParam();
        EXPECT_EQ(status, c.served ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES) << call;
        // Returning here keeps a refused address from being written to or freed.
        if (status != EFI_SUCCESS) {
            EXPECT_EQ(memory, kUntouched) << call;
            return;
        }
        auto *bytes = reinterpret_cast<std::uint8_t *>(memory);
        bytes[0] = 1;
        // For the largest count this is byte 2^18 * 4096 - 1, the last of 1 GiB.
        bytes[c.pages * EFI_PAGE_SIZE - 1] = 2;
        free_pages(memory);
    }

    // Given to the calls as the initial address. Finding it again after a refusal shows that
    // nothing was stored.
    static constexpr EFI_PHYSICAL_ADDRESS kUntouched = 0x5A5A000;
};

TEST_P(PageCountTest, IsBoundedAsThePoolIs) {
    const std::size_t pages = GetParam().pages;
    // FreePages needs the count of the allocation as well as its address, so the count is
    // captured.
    const auto library_free = [pages](EFI_PHYSICAL_ADDRESS m) {
        FreePages(reinterpret_cast<VOID *>(m), pages);
    };
    platform.enter_phase(Phase::Pei);
    EFI_PHYSICAL_ADDRESS memory = kUntouched;
    EFI_STATUS status = PeiServicesAllocatePages(EfiBootServicesData, pages, &memory);
    Judge("PEI", status, memory, library_free);
    platform.enter_phase(Phase::Dxe);
    // Memory below 4 GiB comes from a window the host may not have room in: only its refusals
    // are the same on every host.
    for (EFI_MEMORY_TYPE type : {EfiBootServicesData, EfiRuntimeServicesData, EfiACPIMemoryNVS}) {
        if (type == EfiACPIMemoryNVS && GetParam().served) {
            continue;
        }
        memory = kUntouched;
        status = gBS->AllocatePages(AllocateAnyPages, type, pages, &memory);
        Judge(std::to_string(type).c_str(), status, memory,
              [pages](EFI_PHYSICAL_ADDRESS m) { EXPECT_EQ(gBS->FreePages(m, pages), EFI_SUCCESS); });
    }
    const std::pair<const char *, std::function<VOID *()>> library[] = {
        {"AllocatePages", [&] { return AllocatePages(pages); }},
        {"AllocateReservedPages", [&] { return AllocateReservedPages(pages); }},
        {"AllocateAlignedPages", [&] { return AllocateAlignedPages(pages, EFI_PAGE_SIZE); }},
    };
    for (const auto &[name, call] : library) {
        VOID *p = call();
        // Library calls return a pointer and no status. Null is translated into the status and the
        // unchanged address that Judge expects of a refusal.
        Judge(name, p != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES,
              p != nullptr ? reinterpret_cast<EFI_PHYSICAL_ADDRESS>(p) : kUntouched, library_free);
    }
    platform.enter_phase(Phase::Smm);
    memory = kUntouched;
    status = gSmst->SmmAllocatePages(AllocateAnyPages, EfiRuntimeServicesData, pages, &memory);
    Judge("SMM", status, memory,
          [pages](EFI_PHYSICAL_ADDRESS m) { EXPECT_EQ(gSmst->SmmFreePages(m, pages), EFI_SUCCESS); });
}

// The limit of 2^18 pages is 2^30 bytes, as for the pool. The count 2^52 + 1 times 4096 is 2^64 +
// 4096, which wraps to 4096, one page. The count 2^52 wraps to 0.
INSTANTIATE_TEST_SUITE_P(Counts, PageCountTest,
                         ::testing::Values(PageCount{"TheMost", std::size_t{1} << 18, true},
                                           PageCount{"OnePageOverTheMost", (std::size_t{1} << 18) + 1, false},
                                           // Their bytes wrap to one page and to nothing.
                                           PageCount{"WrapsToOnePage", (std::size_t{1} << 52) + 1, false},
                                           PageCount{"WrapsToNothing", std::size_t{1} << 52, false},
                                           PageCount{"CountMax", SIZE_MAX, false}),
                         [](const ::testing::TestParamInfo<PageCount> &i) {
                             return std::string(i.param.name);
                         });

// --- Hardware access -------------------------------------------------------------------------

TEST_F(ServicesTest, AccessesReachTheBusesWithTheirWidths) {
    sim::RegisterFile io_regs("io", 0x10);
    sim::RegisterFile pci_regs("sata", 0x1000);
    sim::RegisterFile mmio_regs("mmio", 0x100);
    // A device sees offsets from the base it is mapped at, so port 0x504 reaches offset 4 of this
    // file.
    platform.io().map(0x500, 0x10, &io_regs);
    platform.pci().map(PCI_LIB_ADDRESS(0, 0x11, 5, 0), 0x1000, &pci_regs);
    platform.mmio().map(0xFED00000, 0x100, &mmio_regs);
    platform.enter_phase(Phase::Dxe);

    IoWrite16(0x504, 0xBEEF);
    // Bytes are little-endian: 0xBEEF at 0x504 leaves 0xEF there and 0xBE at the next port.
    EXPECT_EQ(IoRead8(0x505), 0xBE);
    // poke and peek reach the registers from the device's side, so each direction of the bus is
    // checked against something other than itself.
    pci_regs.poke(0x9C, 0x00010000);
    EXPECT_EQ(PciRead32(PCI_LIB_ADDRESS(0, 0x11, 5, 0x9C)), 0x00010000u);
    MmioWrite32(0xFED00010, 0x11223344);
    EXPECT_EQ(mmio_regs.peek(0x10), 0x11223344u);
    // This address lies past the mapped 0x100 bytes, and an access nobody claims reads as all
    // ones. The same holds for the port read below.
    EXPECT_EQ(MmioRead32(0xFED10000), 0xFFFFFFFFu);
    EXPECT_EQ(IoRead8(0x80), 0xFF);
    ASSERT_FALSE(io_regs.log().empty());
    // Width 2 shows that the 16-bit write arrived as a single access and was not split into bytes.
    EXPECT_EQ(io_regs.log()[0].width, 2u);

    platform.set_cpuid([](std::uint32_t leaf, std::uint32_t) {
        return uefi_host::CpuidResult{leaf == 1 ? 0x50657u : 0u, 0, 0, 0};
    });
    UINT32 eax = 0;
    // Null skips a register the caller does not want.
    AsmCpuid(1, &eax, nullptr, nullptr, nullptr);
    EXPECT_EQ(eax, 0x50657u);
    // The MSR bus is keyed by MSR index, every access 8 bytes wide.
    struct Msrs : hwbus::Device {
        std::map<std::uint64_t, std::uint64_t> values;
        // An index never written reads as 0, because the map creates a zero entry for it.
        std::uint64_t read(std::uint64_t index, unsigned) override { return values[index]; }
        void write(std::uint64_t index, unsigned width, std::uint64_t value) override {
            EXPECT_EQ(width, 8u);
            values[index] = value;
        }
    } msrs;
    platform.msr().map(0, 0x1000, &msrs);
    AsmWriteMsr64(0x13A, 0x500000005ULL);
    EXPECT_EQ(msrs.values[0x13A], 0x500000005ULL);
    EXPECT_EQ(AsmReadMsr64(0x13A), 0x500000005ULL);
    // The devices are locals and go away before the fixture's platform, so they must leave the
    // buses here or the buses would keep dangling pointers.
    platform.io().unmap(&io_regs);
    platform.pci().unmap(&pci_regs);
    platform.mmio().unmap(&mmio_regs);
    platform.msr().unmap(&msrs);
}

TEST_F(ServicesTest, DelaysAndTheCounterRunOnTheVirtualClock) {
    platform.enter_phase(Phase::Dxe);
    // At 1 GHz a tick is one nanosecond, so the tick counts below equal the elapsed nanoseconds.
    platform.set_tsc_frequency(1'000'000'000ULL);
    vclock::Nanos start = vclock::Clock::instance().now();
    UINT64 ticks = GetPerformanceCounter();
    MicroSecondDelay(250);
    gBS->Stall(750);
    // The library delay and the boot service add up on the same clock: 250 and 750 microseconds
    // make 1000, or 1,000,000 ticks.
    EXPECT_EQ(vclock::Clock::instance().now() - start, 1000 * vclock::kUs);
    EXPECT_EQ(GetPerformanceCounter() - ticks, 1'000'000u);
    EXPECT_EQ(GetPerformanceCounterProperties(nullptr, nullptr), 1'000'000'000u);
    EXPECT_EQ(GetTimeInNanoSecond(500), 500u);
}

TEST_F(ServicesTest, DebugLinesKeepTheirLevelAndText) {
    platform.enter_phase(Phase::Dxe);
    // The doubled parentheses pass level, format and values to the macro as one argument.
    DEBUG((EFI_D_ERROR, "[%a] %r\n", "Here", EFI_DEVICE_ERROR));
    DEBUG((DEBUG_OEM, "oem %d", 3));
    ASSERT_EQ(platform.debug().log().size(), 2u);
    EXPECT_EQ(platform.debug().log()[0].level, 0x80000000u);
    EXPECT_EQ(platform.debug().log()[0].text, "[Here] Device Error\n");
    EXPECT_EQ(platform.debug().log()[1].level, 0x00800000u);
    // Must stay directly above the assertion, whose line number it predicts.
    const int line = __LINE__ + 1;
    // The firmware's own macro: on the host it records the failure and execution goes on.
    ASSERT(1 == 2);
    // The file as the tree names it, whatever the build directory.
    const std::string where = "tests/uefi_core/services_test.cpp(" + std::to_string(line) + "): 1 == 2";
    EXPECT_EQ(platform.debug().assertions(), std::vector<std::string>{where});
    // The assertion also writes a debug line, which makes three.
    ASSERT_EQ(platform.debug().log().size(), 3u);
    EXPECT_EQ(platform.debug().log()[2].text, "ASSERT [host] " + where + "\n");
}

}  // namespace

namespace {

TEST_F(ServicesTest, ConsoleKeepsTheScreenAndEveryString) {
    platform.enter_phase(Phase::Dxe);
    CHAR16 hello[] = u"Restoring RAM\r\n";
    CHAR16 done[] = u"done";
    ASSERT_EQ(gST->ConOut->ClearScreen(gST->ConOut), EFI_SUCCESS);
    ASSERT_EQ(gST->ConOut->OutputString(gST->ConOut, hello), EFI_SUCCESS);
    // Column first, then row, both counted from 0.
    ASSERT_EQ(gST->ConOut->SetCursorPosition(gST->ConOut, 10, 5), EFI_SUCCESS);
    ASSERT_EQ(gST->ConOut->OutputString(gST->ConOut, done), EFI_SUCCESS);
    EXPECT_EQ(platform.console().row(0).substr(0, 13), u"Restoring RAM");
    EXPECT_EQ(platform.console().row(5).substr(10, 4), u"done");
    // Four characters written from column 10 leave the cursor at 14.
    EXPECT_EQ(gST->ConOut->Mode->CursorColumn, 14);
    // Strings are kept as passed, line ends included and one entry per call, whatever later
    // happens on the screen.
    EXPECT_EQ(platform.console().writes(), (std::vector<std::u16string>{u"Restoring RAM\r\n", u"done"}));
    // Columns run from 0 to 79, so 80 is the first one refused.
    EXPECT_EQ(gST->ConOut->SetCursorPosition(gST->ConOut, 80, 0), EFI_UNSUPPORTED);
}

}  // namespace

namespace {

// Not reset between steps, so the expected numbers below are running totals.
int g_ticks = 0;

VOID EFIAPI Tick(IN EFI_EVENT, IN VOID *) {
    ++g_ticks;
}

TEST_F(ServicesTest, TimerEventsFireOnTheVirtualClock) {
    platform.enter_phase(Phase::Dxe);
    EFI_EVENT one_shot;
    ASSERT_EQ(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Tick, nullptr, &one_shot),
              EFI_SUCCESS);
    // Timer values are in units of 100 ns, so 10000 of them make the millisecond.
    ASSERT_EQ(gBS->SetTimer(one_shot, TimerRelative, 10000), EFI_SUCCESS);  // 1 ms
    gBS->Stall(500);
    EXPECT_EQ(g_ticks, 0);
    // 500 and 600 microseconds make 1100, past the due time of 1000, so the event fires during
    // this stall.
    gBS->Stall(600);
    EXPECT_EQ(g_ticks, 1);
    // A relative timer fires once and is then idle, however long the wait.
    gBS->Stall(5000);
    EXPECT_EQ(g_ticks, 1);

    ASSERT_EQ(gBS->SetTimer(one_shot, TimerPeriodic, 10000), EFI_SUCCESS);
    // Five stalls of one period each add five firings to the one counted before, which gives 6.
    for (int i = 0; i < 5; ++i) {
        gBS->Stall(1000);
    }
    EXPECT_EQ(g_ticks, 6);
    ASSERT_EQ(gBS->SetTimer(one_shot, TimerCancel, 0), EFI_SUCCESS);
    gBS->Stall(5000);
    EXPECT_EQ(g_ticks, 6);

    EFI_EVENT plain;
    ASSERT_EQ(gBS->CreateEvent(0, TPL_CALLBACK, nullptr, nullptr, &plain), EFI_SUCCESS);
    // An event created without the timer type cannot be given a timer.
    EXPECT_EQ(gBS->SetTimer(plain, TimerRelative, 1), EFI_INVALID_PARAMETER);
}

TEST_F(ServicesTest, WaitForEventSleepsUntilTheTimer) {
    platform.enter_phase(Phase::Dxe);
    EFI_EVENT timer;
    // Created without a notify function, so its signal stays pending until a wait or a check picks
    // it up.
    ASSERT_EQ(gBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &timer), EFI_SUCCESS);
    EFI_EVENT idle;
    ASSERT_EQ(gBS->CreateEvent(0, TPL_CALLBACK, nullptr, nullptr, &idle), EFI_SUCCESS);
    // An index neither event has, so a 1 later must come from the call.
    UINTN index = 9;
    EFI_EVENT both[2] = {idle, timer};
    // No timer is set yet, so nothing could ever signal either event. The call returns an error
    // instead of waiting for ever.
    EXPECT_EQ(gBS->WaitForEvent(2, both, &index), EFI_UNSUPPORTED);
    ASSERT_EQ(gBS->SetTimer(timer, TimerRelative, 20000), EFI_SUCCESS);  // 2 ms
    vclock::Nanos start = vclock::Clock::instance().now();
    // The wait moves the virtual clock to the moment the timer is due, exactly 2 ms on, and
    // reports the event's place in the array.
    EXPECT_EQ(gBS->WaitForEvent(2, both, &index), EFI_SUCCESS);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(vclock::Clock::instance().now() - start, 2 * vclock::kMs);
    // The successful wait consumed the signal, so the event is no longer ready.
    EXPECT_EQ(gBS->CheckEvent(timer), EFI_NOT_READY);
}

}  // namespace
