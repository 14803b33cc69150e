// The host firmware's fault sites and the guard that arms one for a scope.
#include <Library/HobLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <uefi_host/fault.h>
#include <uefi_host/platform.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using uefi_host::Fault;
using uefi_host::FaultSite;
using uefi_host::ScopedFault;

// Serves both as the variable's namespace and as the tag of the HOB built in the last test.
EFI_GUID kProbeSpace = {0x5A17F00D, 0x1234, 0x4321, {0x8A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, 0x71}};

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override { platform.enter_phase(uefi_host::Phase::Dxe); }

    // Writes the same one-byte variable each time and returns the service's status, through which
    // the tests see whether the fault is in effect.
    EFI_STATUS SetVariable() {
        UINT8 value = 1;
        return gRT->SetVariable(const_cast<CHAR16 *>(u"FaultProbe"), &kProbeSpace,
                                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(value),
                                &value);
    }

    // Results of n executions of the random-number instruction.
    std::vector<bool> Rdrand(unsigned n) {
        // One entry per execution in order, true where the instruction delivered a value. The
        // value itself is not looked at.
        std::vector<bool> out;
        for (unsigned i = 0; i < n; ++i) {
            std::uint64_t value = 0;
            out.push_back(platform.rdrand().execute(&value));
        }
        return out;
    }

    uefi_host::Platform platform;
};

TEST_F(FaultTest, SitesStartDisarmed) {
    // Walks the sites by number up to kFaultSites. Each setting must name the site it was asked
    // for, so a mixed-up table would show here.
    for (std::size_t i = 0; i < uefi_host::kFaultSites; ++i) {
        const auto site = static_cast<FaultSite>(i);
        Fault setting = platform.fault(site);
        EXPECT_EQ(setting.site, site) << i;
        EXPECT_FALSE(setting.armed()) << i;
    }
    EXPECT_EQ(SetVariable(), EFI_SUCCESS);
    EXPECT_EQ(Rdrand(3), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(platform.pei().hob_capacity(), 64u * 1024);
}

TEST_F(FaultTest, EachNamedConstructorArmsItsOwnSite) {
    // Fields that a constructor does not take are compared too. RdrandFails(3) must leave status
    // at EFI_SUCCESS and still count as armed, so armed() cannot depend on the status alone; the
    // host file faults take only a path and carry EFI_DEVICE_ERROR.
    struct Case {
        Fault fault;
        FaultSite site;
        EFI_STATUS status;
        std::uint64_t failing_executions;
        std::uint64_t failing_call;
        const char *path;
    };
    const Case cases[] = {
        {Fault::SetVariableFails(EFI_WRITE_PROTECTED), FaultSite::SetVariable, EFI_WRITE_PROTECTED, 0, 0, ""},
        {Fault::RdrandFails(3), FaultSite::Rdrand, EFI_SUCCESS, 3, 0, ""},
        {Fault::RdrandAlwaysFails(), FaultSite::Rdrand, EFI_SUCCESS, Fault::kEvery, 0, ""},
        {Fault::AcpiTableInstallFailsAt(2, EFI_OUT_OF_RESOURCES), FaultSite::AcpiTableInstall,
         EFI_OUT_OF_RESOURCES, 0, 2, ""},
        {Fault::HostFileOpenFails("a/b"), FaultSite::HostFileOpen, EFI_DEVICE_ERROR, 0, 0, "a/b"},
        {Fault::HostFileReadFails("c"), FaultSite::HostFileRead, EFI_DEVICE_ERROR, 0, 0, "c"},
        {Fault::HostVolumeInfoFails(), FaultSite::HostVolumeInfo, EFI_UNSUPPORTED, 0, 0, ""},
    };
    for (const Case &c : cases) {
        const auto index = static_cast<int>(c.site);
        EXPECT_EQ(c.fault.site, c.site) << index;
        EXPECT_TRUE(c.fault.armed()) << index;
        EXPECT_EQ(c.fault.status, c.status) << index;
        EXPECT_EQ(c.fault.failing_executions, c.failing_executions) << index;
        EXPECT_EQ(c.fault.failing_call, c.failing_call) << index;
        EXPECT_EQ(c.fault.path, c.path) << index;
        // None names a site without arming it, which lets a guard switch a fault off.
        EXPECT_FALSE(Fault::None(c.site).armed()) << index;
    }
}

TEST_F(FaultTest, GuardArmsForItsScopeOnly) {
    {
        // The guard sets the fault when constructed and puts back the earlier setting at the
        // closing brace, so the block's extent decides which calls fail.
        ScopedFault full(platform, Fault::SetVariableFails(EFI_OUT_OF_RESOURCES));
        EXPECT_EQ(SetVariable(), EFI_OUT_OF_RESOURCES);
        EXPECT_EQ(platform.fault(FaultSite::SetVariable).status, EFI_OUT_OF_RESOURCES);
    }
    EXPECT_FALSE(platform.fault(FaultSite::SetVariable).armed());
    EXPECT_EQ(SetVariable(), EFI_SUCCESS);
}

TEST_F(FaultTest, NestedGuardsRestoreTheOuterSetting) {
    {
        ScopedFault outer(platform, Fault::SetVariableFails(EFI_DEVICE_ERROR));
        {
            ScopedFault inner(platform, Fault::SetVariableFails(EFI_WRITE_PROTECTED));
            EXPECT_EQ(SetVariable(), EFI_WRITE_PROTECTED);
        }
        // The inner guard's end brings back EFI_DEVICE_ERROR, not a disarmed site: a guard
        // restores what it found. Guards therefore have to end in the reverse order of their
        // creation, as nested scopes ensure.
        EXPECT_EQ(SetVariable(), EFI_DEVICE_ERROR);
        {
            // A disarmed fault inside an armed one: the service works for the inner scope only.
            ScopedFault healthy(platform, Fault::None(FaultSite::SetVariable));
            EXPECT_EQ(SetVariable(), EFI_SUCCESS);
        }
        EXPECT_EQ(SetVariable(), EFI_DEVICE_ERROR);
    }
    EXPECT_EQ(SetVariable(), EFI_SUCCESS);
}

TEST_F(FaultTest, GuardsOfDifferentSitesLeaveEachOtherAlone) {
    ScopedFault variables(platform, Fault::SetVariableFails(EFI_DEVICE_ERROR));
    {
        ScopedFault random(platform, Fault::RdrandAlwaysFails());
        EXPECT_EQ(Rdrand(2), (std::vector<bool>{false, false}));
    }
    // Only the random-number fault ended with its block; the variable fault is still in force
    // below.
    EXPECT_EQ(Rdrand(1), (std::vector<bool>{true}));
    EXPECT_EQ(SetVariable(), EFI_DEVICE_ERROR);
}

TEST_F(FaultTest, RdrandCountsDownItsFailures) {
    {
        ScopedFault two(platform, Fault::RdrandFails(2));
        // Each failing execution uses up one of the two, so the third succeeds. The site then
        // reads as disarmed although the guard is still in scope.
        EXPECT_EQ(Rdrand(3), (std::vector<bool>{false, false, true}));
        EXPECT_FALSE(platform.fault(FaultSite::Rdrand).armed());
    }
    {
        ScopedFault every(platform, Fault::RdrandAlwaysFails());
        EXPECT_EQ(Rdrand(3), (std::vector<bool>{false, false, false}));
        // kEvery is not counted down: after three failures the setting is unchanged, and only the
        // end of the guard stops them.
        EXPECT_EQ(platform.fault(FaultSite::Rdrand).failing_executions, Fault::kEvery);
    }
    EXPECT_EQ(Rdrand(2), (std::vector<bool>{true, true}));
}

TEST_F(FaultTest, HobListCapacityIsAPlatformSetting) {
    // 512 bytes of data exceed a 256-byte list on their own, so the first build must fail however
    // little else the list holds.
    std::vector<std::uint8_t> data(512, 0xA5);
    platform.pei().set_hob_capacity(256);
    // The test powers on after each capacity change and before it builds a HOB. The getter already
    // shows the new setting ahead of that, as the second change below checks.
    platform.power_on();
    EXPECT_EQ(platform.pei().hob_capacity(), 256u);
    // A HOB that does not fit is reported as null. The same call succeeds once the default 64 KiB
    // is back, so the capacity alone made the difference.
    EXPECT_EQ(BuildGuidDataHob(&kProbeSpace, data.data(), data.size()), nullptr);
    platform.pei().set_hob_capacity(uefi_host::PeiView::kDefaultHobCapacity);
    EXPECT_EQ(platform.pei().hob_capacity(), 64u * 1024);
    platform.power_on();
    EXPECT_NE(BuildGuidDataHob(&kProbeSpace, data.data(), data.size()), nullptr);
}

}  // namespace
