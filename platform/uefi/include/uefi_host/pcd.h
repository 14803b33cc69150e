// Harness view of the PCD database behind PcdLib: dynamic and dynamic-ex PCDs by token space and
// token. Declared PCDs get their default at every boot. The database itself is private to
// platform/uefi.
#ifndef UEFI_HOST_PCD_H
#define UEFI_HOST_PCD_H

#include <Uefi/UefiBaseType.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uefi_host {

enum class PcdType { U8, U16, U32, U64, Bool, Ptr };

class PcdView {
  public:
    PcdView(const PcdView &) = delete;
    PcdView &operator=(const PcdView &) = delete;

    virtual void declare(const EFI_GUID &space, UINTN token, PcdType type, std::uint64_t value = 0,
                         std::size_t ptr_size = 0) = 0;
    // A pointer PCD whose buffer (max_size bytes, at least the contents) starts each boot with contents.
    virtual void declare_ptr(const EFI_GUID &space, UINTN token, std::vector<std::uint8_t> contents,
                             std::size_t max_size = 0) = 0;
    virtual bool declared(const EFI_GUID &space, UINTN token) const = 0;
    virtual std::uint64_t value(const EFI_GUID &space, UINTN token) const = 0;
    virtual void set(const EFI_GUID &space, UINTN token, std::uint64_t value) = 0;

  protected:
    PcdView() = default;
    ~PcdView() = default;
};

}  // namespace uefi_host

#endif
