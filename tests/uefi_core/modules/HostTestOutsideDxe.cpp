// A DXE driver that calls one function its libraries do not provide, chosen at build time by
// OUTSIDE_CALL; the core must refuse to load it.
#include <Uefi.h>

#define OUTSIDE_MALLOC 1
#define OUTSIDE_HARNESS 2
#define OUTSIDE_OPERATOR_NEW 3

#if OUTSIDE_CALL == OUTSIDE_MALLOC
extern "C" void *malloc(unsigned long Size);
#elif OUTSIDE_CALL == OUTSIDE_HARNESS
// What an image would write to reach the harness behind the services.
namespace uefi_host {
class Platform {
  public:
    static Platform *current_or_null();
};
}  // namespace uefi_host
#endif

// Not static, so the compiler cannot drop the call.
extern VOID *mOutsideKept;
VOID *mOutsideKept;

EFI_STATUS EFIAPI HostTestOutsideDxeEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable) {
    (void)ImageHandle;
    (void)SystemTable;
#if OUTSIDE_CALL == OUTSIDE_MALLOC
    mOutsideKept = malloc(8);
#elif OUTSIDE_CALL == OUTSIDE_HARNESS
    mOutsideKept = uefi_host::Platform::current_or_null();
#elif OUTSIDE_CALL == OUTSIDE_OPERATOR_NEW
    mOutsideKept = ::operator new(8);
#else
#error "OUTSIDE_CALL names no call"
#endif
    return EFI_SUCCESS;
}
