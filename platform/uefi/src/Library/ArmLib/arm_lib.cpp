// ArmLib and the generic timer counter library: system-register reads reach the machine's
// system-register bus, keyed by the register's MRS encoding.
#include <Library/ArmGenericTimerCounterLib.h>
#include <Library/ArmLib.h>

#include <uefi_host/platform.h>

namespace {

constexpr std::uint64_t SysReg(unsigned op0, unsigned op1, unsigned crn, unsigned crm, unsigned op2) {
    return op0 << 14 | op1 << 11 | crn << 7 | crm << 3 | op2;
}

constexpr std::uint64_t kIdPfr1El1 = SysReg(3, 0, 0, 1, 1);
constexpr std::uint64_t kCntFrqEl0 = SysReg(3, 3, 14, 0, 0);

}  // namespace

UINTN EFIAPI ArmReadIdPfr1(VOID) {
    return static_cast<UINTN>(uefi_host::Platform::current().sysreg().read(kIdPfr1El1, 8));
}

BOOLEAN EFIAPI ArmIsArchTimerImplemented(VOID) {
    return (ArmReadIdPfr1() & ARM_PFR1_TIMER) != 0;
}

UINTN EFIAPI ArmGenericTimerGetTimerFreq(VOID) {
    return static_cast<UINTN>(uefi_host::Platform::current().sysreg().read(kCntFrqEl0, 8));
}
