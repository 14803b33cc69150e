// The boot services' driver model and the PCI bus stand-in: who may open a protocol how, which
// driver is offered a controller first, and what a PCI function's handle gives a driver.
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/DriverBinding.h>
#include <Protocol/PciIo.h>
#include <gtest/gtest.h>
#include <sim/pci_function.h>
#include <sim/register_file.h>
#include <uefi_host/platform.h>

#include <string>
#include <vector>

namespace {

EFI_GUID kTestProtocolGuid = {0x5B7D6A10, 0x1C2E, 0x4A3F, {0x9D, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

class DriverModelTest : public ::testing::Test {
  protected:
    void SetUp() override { platform.enter_phase(uefi_host::Phase::Dxe); }

    // A null handle passed in makes the install create a new one, so each call yields a separate
    // handle carrying the test protocol. Agents are made the same way as controllers, since an
    // agent only has to be a valid handle; their interface may be null.
    EFI_HANDLE NewHandle(void *iface) {
        EFI_HANDLE h = nullptr;
        EXPECT_EQ(gBS->InstallProtocolInterface(&h, &kTestProtocolGuid, EFI_NATIVE_INTERFACE, iface),
                  EFI_SUCCESS);
        return h;
    }

    uefi_host::Platform platform;
};

TEST_F(DriverModelTest, ByDriverIsExclusiveAndGetProtocolTakesNothing) {
    // Only the address of device matters: it is the interface pointer that the opens must hand
    // back.
    int device = 0;
    EFI_HANDLE controller = NewHandle(&device);
    EFI_HANDLE agent_a = NewHandle(nullptr);
    EFI_HANDLE agent_b = NewHandle(nullptr);
    VOID *iface = nullptr;
    struct Step {
        EFI_HANDLE agent;
        UINT32 attributes;
        EFI_STATUS expected;
    };
    // The steps run in order against one controller, and each depends on the opens left by those
    // before it. From the second step on, agent_a is the owning driver, so its own repeat gets
    // "already started" while agent_b gets "access denied".
    const Step steps[] = {
        {agent_b, EFI_OPEN_PROTOCOL_GET_PROTOCOL, EFI_SUCCESS},
        {agent_a, EFI_OPEN_PROTOCOL_BY_DRIVER, EFI_SUCCESS},  // a get-protocol open does not stand in the way
        {agent_a, EFI_OPEN_PROTOCOL_BY_DRIVER, EFI_ALREADY_STARTED},
        {agent_b, EFI_OPEN_PROTOCOL_BY_DRIVER, EFI_ACCESS_DENIED},
        {agent_b, EFI_OPEN_PROTOCOL_GET_PROTOCOL, EFI_SUCCESS},
        {agent_b, EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE, EFI_ACCESS_DENIED},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Cleared each time so that a pointer left from the previous step cannot satisfy the check
        // below.
        iface = nullptr;
        EXPECT_EQ(gBS->OpenProtocol(controller, &kTestProtocolGuid, &iface, steps[i].agent, controller,
                                    steps[i].attributes),
                  steps[i].expected)
            << "step " << i;
        // Holds for the refused steps too: these opens report the interface even when the status
        // is an error.
        EXPECT_EQ(iface, &device) << "step " << i;
    }
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *entries = nullptr;
    UINTN count = 0;
    ASSERT_EQ(gBS->OpenProtocolInformation(controller, &kTestProtocolGuid, &entries, &count), EFI_SUCCESS);
    // Three opens succeeded, the steps with index 0, 1 and 4. The second get-protocol open by
    // agent_b counts again, and the refused opens leave no entry.
    EXPECT_EQ(count, 3u);
    // The entry array was allocated for the caller, who frees it from pool.
    gBS->FreePool(entries);
    // Once the owner closes, another driver may own it.
    EXPECT_EQ(gBS->CloseProtocol(controller, &kTestProtocolGuid, agent_a, controller), EFI_SUCCESS);
    // The first close removed agent_a's open, so a second one finds nothing to close.
    EXPECT_EQ(gBS->CloseProtocol(controller, &kTestProtocolGuid, agent_a, controller), EFI_NOT_FOUND);
    EXPECT_EQ(gBS->OpenProtocol(controller, &kTestProtocolGuid, &iface, agent_b, controller,
                                EFI_OPEN_PROTOCOL_BY_DRIVER),
              EFI_SUCCESS);
    // An exclusive owner still lets others look.
    EFI_HANDLE agent_c = NewHandle(nullptr);
    // agent_b has to let go first. The last step above showed that the combined driver and
    // exclusive mode is refused while another agent owns the protocol.
    EXPECT_EQ(gBS->CloseProtocol(controller, &kTestProtocolGuid, agent_b, controller), EFI_SUCCESS);
    EXPECT_EQ(gBS->OpenProtocol(controller, &kTestProtocolGuid, &iface, agent_c, controller,
                                EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE),
              EFI_SUCCESS);
    EXPECT_EQ(gBS->OpenProtocol(controller, &kTestProtocolGuid, &iface, agent_a, controller,
                                EFI_OPEN_PROTOCOL_GET_PROTOCOL),
              EFI_SUCCESS);
    // Looking is allowed beside an exclusive owner, but an open on behalf of a child controller is
    // a real claim and is denied.
    EXPECT_EQ(gBS->OpenProtocol(controller, &kTestProtocolGuid, &iface, agent_a, controller,
                                EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER),
              EFI_ACCESS_DENIED);
    // A protocol the handle lacks.
    EFI_GUID other = kTestProtocolGuid;
    // Flipping the lowest bit turns 0x5B7D6A10 into 0x5B7D6A11, so the GUIDs differ in a single
    // bit and a partial comparison would wrongly match.
    other.Data1 ^= 1;
    EXPECT_EQ(
        gBS->OpenProtocol(controller, &other, &iface, agent_a, controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL),
        EFI_UNSUPPORTED);
    // Unlike the denied opens above, an open of a protocol that is not there clears the caller's
    // pointer.
    EXPECT_EQ(iface, nullptr);
}

// Drivers that record the order they were asked in; each supports controllers carrying the test
// protocol and opens it BY_DRIVER when it starts.
std::vector<std::string> g_calls;

struct RecordingDriver {
    // Must stay the first member: Self turns a pointer to the binding back into a pointer to the
    // whole driver.
    EFI_DRIVER_BINDING_PROTOCOL binding;
    const char *name;
};

// Valid only for bindings embedded in a RecordingDriver, which is the case for every binding that
// carries these callbacks.
RecordingDriver *Self(EFI_DRIVER_BINDING_PROTOCOL *This) {
    return reinterpret_cast<RecordingDriver *>(This);
}

// The test-protocol open only asks whether the controller has the protocol. It takes no hold and
// needs no interface pointer, so its status can serve directly as the answer.
EFI_STATUS EFIAPI RecSupported(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller,
                               EFI_DEVICE_PATH_PROTOCOL *) {
    // Recorded before the open, so a driver shows in the list even if it then turns the controller
    // down.
    g_calls.push_back(std::string(Self(This)->name) + " supported");
    return gBS->OpenProtocol(Controller, &kTestProtocolGuid, nullptr, This->DriverBindingHandle, Controller,
                             EFI_OPEN_PROTOCOL_TEST_PROTOCOL);
}

// The BY_DRIVER open is what makes this driver the owner. Its status is logged in decimal, so a
// success reads "high start 0", and a driver that comes second logs and returns EFI_ACCESS_DENIED.
EFI_STATUS EFIAPI RecStart(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller,
                           EFI_DEVICE_PATH_PROTOCOL *) {
    VOID *iface = nullptr;
    EFI_STATUS status = gBS->OpenProtocol(Controller, &kTestProtocolGuid, &iface, This->DriverBindingHandle,
                                          Controller, EFI_OPEN_PROTOCOL_BY_DRIVER);
    g_calls.push_back(std::string(Self(This)->name) + " start " + std::to_string(status));
    return status;
}

// Undoes RecStart by closing with the same agent and controller. Without the close, the driver
// would still own the protocol after a disconnect.
EFI_STATUS EFIAPI RecStop(EFI_DRIVER_BINDING_PROTOCOL *This, EFI_HANDLE Controller, UINTN, EFI_HANDLE *) {
    g_calls.push_back(std::string(Self(This)->name) + " stop");
    return gBS->CloseProtocol(Controller, &kTestProtocolGuid, This->DriverBindingHandle, Controller);
}

TEST_F(DriverModelTest, HigherVersionIsOfferedFirstAndOwnsTheController) {
    // The list is global and shared with the image test, so each test empties it before use.
    g_calls.clear();
    // The low version is installed first, so plain installation order would give the opposite of
    // the expected result; only sorting by version puts "high" in front.
    RecordingDriver low{{RecSupported, RecStart, RecStop, 0x10, nullptr, nullptr}, "low"};
    RecordingDriver high{{RecSupported, RecStart, RecStop, 0xFFFFFFF0, nullptr, nullptr}, "high"};
    for (RecordingDriver *d : {&low, &high}) {
        // The binding handle starts as null, so the install creates one and writes it into the
        // binding. RecSupported and RecStart use it as their agent handle, so this has to happen
        // before any connect.
        ASSERT_EQ(
            gBS->InstallProtocolInterface(&d->binding.DriverBindingHandle, &gEfiDriverBindingProtocolGuid,
                                          EFI_NATIVE_INTERFACE, &d->binding),
            EFI_SUCCESS);
        d->binding.ImageHandle = d->binding.DriverBindingHandle;
    }
    int device = 0;
    EFI_HANDLE controller = NewHandle(&device);
    // One driver that starts is enough for success, even though "low" is denied. Having "high"
    // start does not end the search: "low" is still asked and still tries.
    EXPECT_EQ(gBS->ConnectController(controller, nullptr, nullptr, TRUE), EFI_SUCCESS);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"high supported", "high start 0", "low supported",
                                                 "low start " + std::to_string(EFI_ACCESS_DENIED)}));
    // Connecting again offers only the driver that did not start.
    g_calls.clear();
    // "high" already holds the controller BY_DRIVER, so it is skipped before its Supported
    // function is called.
    gBS->ConnectController(controller, nullptr, nullptr, TRUE);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"low supported", "low start " + std::to_string(EFI_ACCESS_DENIED)}));
    g_calls.clear();
    // With neither a driver nor a child named, every driver managing the controller is stopped.
    // Only "high" has it open BY_DRIVER, so "low" gets no stop call.
    EXPECT_EQ(gBS->DisconnectController(controller, nullptr, nullptr), EFI_SUCCESS);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"high stop"}));
}

// A driver whose entry point installs its binding and then fails: its image handle goes, and with
// it the binding, so the connect-all after the dispatch never offers it a controller.
RecordingDriver g_failing{{RecSupported, RecStart, RecStop, 0x20, nullptr, nullptr}, "failing"};

EFI_STATUS EFIAPI FailingEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *) {
    g_failing.binding.ImageHandle = ImageHandle;
    // The binding goes on the image's own handle instead of a new one, so it disappears together
    // with that handle when the entry fails.
    g_failing.binding.DriverBindingHandle = ImageHandle;
    gBS->InstallProtocolInterface(&g_failing.binding.DriverBindingHandle, &gEfiDriverBindingProtocolGuid,
                                  EFI_NATIVE_INTERFACE, &g_failing.binding);
    return EFI_DEVICE_ERROR;
}

TEST(DriverModelImageTest, FailingEntryLosesItsHandleAndBinding) {
    uefi_host::Platform platform;
    g_calls.clear();
    platform.images().add_dxe_entry(FailingEntry, "FailingDxe");
    // The entry and this hook are registered before the phases run, as both take effect during
    // them. The hook provides a controller that the failing driver would support, which gives the
    // empty call list below its meaning: a surviving binding would have logged "failing
    // supported".
    platform.on_phase_entry([](uefi_host::Phase phase) {
        if (phase == uefi_host::Phase::Dxe) {
            // Static because the installed interface pointer outlives the lambda call.
            static int device = 0;
            EFI_HANDLE controller = nullptr;
            gBS->InstallProtocolInterface(&controller, &kTestProtocolGuid, EFI_NATIVE_INTERFACE, &device);
        }
    });
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    ASSERT_EQ(platform.images().results().size(), 1u);
    // The failed entry still has a result, which keeps the status it returned.
    EXPECT_EQ(platform.images().results()[0].status, EFI_DEVICE_ERROR);
    EXPECT_TRUE(platform.images().unloaded("FailingDxe"));
    EXPECT_TRUE(g_calls.empty());
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    // No handle carries a driver binding any more, so the lookup fails instead of returning an
    // empty buffer, and there is nothing to free.
    EXPECT_EQ(gBS->LocateHandleBuffer(ByProtocol, &gEfiDriverBindingProtocolGuid, nullptr, &count, &handles),
              EFI_NOT_FOUND);
}

// Places one simulated network function on bus 5, device 0, function 0 and boots through DXE. The
// tests then reach it only through the PCI I/O protocol on the handle it was given.
class PciBusTest : public ::testing::Test {
  protected:
    PciBusTest() : nic("nic", 0x8086, 0x1533, 0x020000), bar("bar", 0x1000) {
        // BAR 0 is a 4 KiB memory window at the address where bar is mapped below; the two must
        // agree for Mem accesses to reach bar. BAR 2 is an I/O window and BAR 1 stays unset.
        nic.set_memory_bar(0, 0x1000, 0xF000'0000);
        nic.set_io_bar(2, 0x20, 0xE000);
        // Mapped before the phases run, because the function gets its handle from the connect-all
        // in DXE.
        platform.pci().map(sim::PciFunction::address(5, 0, 0), sim::PciFunction::kConfigSize, &nic, "nic");
        platform.mmio().map(0xF000'0000, 0x1000, &bar, "nic-bar");
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();  // no images: the connect-all still gives the function its handle
    }
    // Members are destroyed in reverse order, so nic and bar go before platform. Unmapping here
    // keeps the platform from holding pointers to them while it is torn down.
    ~PciBusTest() override {
        platform.pci().unmap(&nic);
        platform.mmio().unmap(&bar);
    }

    // Looks through the handles with a PCI I/O protocol and picks the one whose location is 5/0/0,
    // so other functions on the bus would not matter. Returns null if none matches, which callers
    // assert on before use.
    EFI_PCI_IO_PROTOCOL *FindNic(EFI_HANDLE *handle_out = nullptr) {
        UINTN count = 0;
        EFI_HANDLE *handles = nullptr;
        EXPECT_EQ(gBS->LocateHandleBuffer(ByProtocol, &gEfiPciIoProtocolGuid, nullptr, &count, &handles),
                  EFI_SUCCESS);
        EFI_PCI_IO_PROTOCOL *found = nullptr;
        for (UINTN i = 0; i < count; ++i) {
            EFI_PCI_IO_PROTOCOL *io = nullptr;
            gBS->HandleProtocol(handles[i], &gEfiPciIoProtocolGuid, reinterpret_cast<VOID **>(&io));
            UINTN s = 0, b = 0, d = 0, f = 0;
            io->GetLocation(io, &s, &b, &d, &f);
            if (b == 5 && d == 0 && f == 0) {
                found = io;
                if (handle_out != nullptr) {
                    *handle_out = handles[i];
                }
            }
        }
        // Frees only the array of handles. The handles and the protocol found stay valid.
        gBS->FreePool(handles);
        return found;
    }

    uefi_host::Platform platform;
    sim::PciFunction nic;
    sim::RegisterFile bar;
};

TEST_F(PciBusTest, FunctionHandleGivesConfigBarAndLocation) {
    EFI_HANDLE handle = nullptr;
    EFI_PCI_IO_PROTOCOL *io = FindNic(&handle);
    ASSERT_NE(io, nullptr);
    UINT32 id = 0;
    ASSERT_EQ(io->Pci.Read(io, EfiPciIoWidthUint32, 0, 1, &id), EFI_SUCCESS);
    // The vendor ID sits in the low half of the first dword and the device ID in the high half:
    // 0x1533 and 0x8086 read as 0x15338086.
    EXPECT_EQ(id, 0x15338086u);
    // poke and peek go to the register file directly, so they check the protocol's address
    // arithmetic from the other side: offset 0x10 in BAR 0 has to arrive as offset 0x10 in bar.
    bar.poke(0x10, 0xCAFEF00D);
    UINT32 value = 0;
    ASSERT_EQ(io->Mem.Read(io, EfiPciIoWidthUint32, 0, 0x10, 1, &value), EFI_SUCCESS);
    EXPECT_EQ(value, 0xCAFEF00Du);
    value = 0x12345678;
    ASSERT_EQ(io->Mem.Write(io, EfiPciIoWidthUint32, 0, 0x20, 1, &value), EFI_SUCCESS);
    EXPECT_EQ(bar.peek(0x20), 0x12345678u);
    // BAR 2 decodes I/O, BAR 1 nothing: neither is a memory window.
    EXPECT_EQ(io->Mem.Read(io, EfiPciIoWidthUint32, 2, 0, 1, &value), EFI_UNSUPPORTED);
    EXPECT_EQ(io->Mem.Read(io, EfiPciIoWidthUint32, 1, 0, 1, &value), EFI_UNSUPPORTED);
    EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(handle, &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&path)),
              EFI_SUCCESS);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(path);
    // The 22 bytes are nodes of 12, 6 and 4 bytes, so the end node is compared as well.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 22),
              (std::vector<std::uint8_t>{0x02, 0x01, 12,   0, 0xD0, 0x41, 0x03, 0x0A, 5,    0, 0,
                                         0,    0x01, 0x01, 6, 0,    0,    0,    0x7F, 0xFF, 4, 0}));
}

// A config access reaches no further than the function's 4 KiB space: its count is bounded before
// its bytes are, so a count whose bytes wrap into a small range is refused with nothing copied.
TEST_F(PciBusTest, ConfigAccessesStayInsideTheSpace) {
    EFI_PCI_IO_PROTOCOL *io = FindNic();
    ASSERT_NE(io, nullptr);
    // With dwords, 0xFF8 + 2 * 4 is exactly 0x1000 and passes, while a count of 3 ends at 0x1004.
    // (SIZE_MAX >> 2) + 1 times 4 wraps to 0 bytes, and one more wraps to 4, so a check on bytes
    // alone would accept both. The last row copies nothing but is still refused for its offset.
    const struct {
        const char *name;
        UINT32 offset;
        UINTN count;
        EFI_STATUS status;
    } rows[] = {
        {"the last dwords", 0xFF8, 2, EFI_SUCCESS},
        {"one past the space", 0xFF8, 3, EFI_UNSUPPORTED},
        {"bytes that wrap to none", 0, (SIZE_MAX >> 2) + 1, EFI_UNSUPPORTED},
        {"bytes that wrap to one dword", 0, (SIZE_MAX >> 2) + 2, EFI_UNSUPPORTED},
        {"an offset past the space", 0x1004, 0, EFI_UNSUPPORTED},
    };
    for (const auto &row : rows) {
        // Two words are all that the one accepted row fills. For the refused rows the pattern must
        // survive, which proves that nothing was copied.
        UINT32 words[2] = {0xA5A5A5A5, 0xA5A5A5A5};
        EXPECT_EQ(io->Pci.Read(io, EfiPciIoWidthUint32, row.offset, row.count, words), row.status)
            << row.name;
        if (row.status != EFI_SUCCESS) {
            EXPECT_EQ(words[0], 0xA5A5A5A5u) << row.name;
            EXPECT_EQ(words[1], 0xA5A5A5A5u) << row.name;
        }
    }
}

TEST_F(PciBusTest, AttributesSetTheCommandRegister) {
    EFI_PCI_IO_PROTOCOL *io = FindNic();
    ASSERT_NE(io, nullptr);
    UINT64 supports = 0;
    ASSERT_EQ(io->Attributes(io, EfiPciIoAttributeOperationSupported, 0, &supports), EFI_SUCCESS);
    // The three supported attributes are I/O 0x100, memory 0x200 and bus master 0x400, together
    // 0x700.
    EXPECT_EQ(supports, 0x700u);
    struct Case {
        EFI_PCI_IO_PROTOCOL_ATTRIBUTE_OPERATION op;
        UINT64 attributes;
        std::uint32_t command;
    };
    // The cases build on each other, starting from a clear register. Enable adds bits (0x2, then
    // 0x2 | 0x5 = 0x7), Disable removes them (0x7 without 0x1 is 0x6), and Set replaces the lot,
    // leaving 0x1. Reordering the rows changes the expected values.
    const Case cases[] = {
        {EfiPciIoAttributeOperationEnable, EFI_PCI_IO_ATTRIBUTE_MEMORY, 0x2},
        {EfiPciIoAttributeOperationEnable, EFI_PCI_IO_ATTRIBUTE_BUS_MASTER | EFI_PCI_IO_ATTRIBUTE_IO, 0x7},
        {EfiPciIoAttributeOperationDisable, EFI_PCI_IO_ATTRIBUTE_IO, 0x6},
        {EfiPciIoAttributeOperationSet, EFI_PCI_IO_ATTRIBUTE_IO, 0x1},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(io->Attributes(io, c.op, c.attributes, nullptr), EFI_SUCCESS);
        // The command register is the low half of this dword; the mask drops the status register
        // above it.
        EXPECT_EQ(nic.peek(0x04) & 0xFFFF, c.command);
        UINT64 current = 0;
        io->Attributes(io, EfiPciIoAttributeOperationGet, 0, &current);
        // Command bits 0, 1 and 2 correspond to attributes 0x100, 0x200 and 0x400, so a command of
        // 0x6 must read back as 0x600.
        EXPECT_EQ(current & 0x700, ((c.command & 1) ? 0x100u : 0) | ((c.command & 2) ? 0x200u : 0) |
                                       ((c.command & 4) ? 0x400u : 0));
    }
    // 0x800 lies outside the supported 0x700, so the request is refused.
    EXPECT_EQ(io->Attributes(io, EfiPciIoAttributeOperationEnable, 0x800, nullptr), EFI_UNSUPPORTED);
}

}  // namespace
