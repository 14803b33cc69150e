// PcdLib over the machine's PCD database (dynamic and dynamic-ex PCDs, by token space).
#include "Universal/PCD/pcd_database.h"

#include <Library/DebugLib.h>
#include <Library/PcdLib.h>
#include <uefi_host/platform.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace uefi_host {

// Keeps PCD values in a map ordered by token space GUID, compared bytewise, and then by token, and
// serves the PcdLib calls from it. The machine's description declares entries first; the library
// functions then find one with FindLocal or FindEx and pass it to Get or Set, which check that the
// access width fits the declared type. Two error styles meet here: the harness methods value and
// set throw for an undeclared PCD, while library reads assert and return 0 and library setters
// return a status. For Ptr PCDs the value field holds the current content length, not the content.
bool PcdKeyLess::operator()(const std::pair<EFI_GUID, UINTN> &a, const std::pair<EFI_GUID, UINTN> &b) const {
    int c = std::memcmp(&a.first, &b.first, sizeof(EFI_GUID));
    return c != 0 ? c < 0 : a.second < b.second;
}

// Buffers are refilled in place and not reallocated, so a pointer handed out by LibPcdGetPtr still
// points at the buffer after a reset. The zero fill comes first because the default contents may
// be shorter than the buffer.
void PcdDatabase::Reset() {
    for (auto &[key, pcd] : entries) {
        pcd.value = pcd.default_value;
        std::fill(pcd.ptr.begin(), pcd.ptr.end(), 0);
        std::copy(pcd.ptr_default.begin(), pcd.ptr_default.end(), pcd.ptr.begin());
    }
}

void PcdDatabase::declare(const EFI_GUID &space, UINTN token, PcdType type, std::uint64_t value,
                          std::size_t ptr_size) {
    Pcd pcd{type, value, value, {}, ptr_size, {}};
    // A Ptr PCD declared this way has a zeroed buffer of ptr_size bytes but a current length of 0,
    // so its size reads as 0 until something is set. The value argument is ignored for it.
    if (type == PcdType::Ptr) {
        pcd.ptr.assign(ptr_size, 0);
        pcd.default_value = 0;
        pcd.value = 0;
    }
    entries[{space, token}] = std::move(pcd);
}

void PcdDatabase::declare_ptr(const EFI_GUID &space, UINTN token, std::vector<std::uint8_t> contents,
                              std::size_t max_size) {
    // The buffer is never smaller than its initial contents, which the copy below depends on.
    max_size = std::max(max_size, contents.size());
    // Braced initialisers are evaluated left to right, so both size() calls see contents before it
    // is moved from. Three bytes with a max_size of 8 give an 8-byte buffer, a current length of 3
    // and five trailing zeros.
    Pcd pcd{PcdType::Ptr, contents.size(),    contents.size(), std::vector<std::uint8_t>(max_size, 0),
            max_size,     std::move(contents)};
    std::copy(pcd.ptr_default.begin(), pcd.ptr_default.end(), pcd.ptr.begin());
    entries[{space, token}] = std::move(pcd);
}

bool PcdDatabase::declared(const EFI_GUID &space, UINTN token) const {
    return entries.count({space, token}) != 0;
}

namespace {

// The harness names only PCDs it declared; any other is a fault of the test or the machine. The
// reader and the setter share it, so it serves a const database and a mutable one.
template <typename Database>
auto &Declared(Database &pcd, const EFI_GUID &space, UINTN token) {
    auto it = pcd.entries.find({space, token});
    if (it == pcd.entries.end()) {
        throw std::out_of_range("PCD " + guid_text(space) + " " + std::to_string(token) + " not declared");
    }
    return it->second;
}

}  // namespace

std::uint64_t PcdDatabase::value(const EFI_GUID &space, UINTN token) const {
    return Declared(*this, space, token).value;
}

void PcdDatabase::set(const EFI_GUID &space, UINTN token, std::uint64_t value) {
    // Stores the number as given: unlike the library's Set, there is no width check and no
    // reduction of Bool to 0 or 1.
    Declared(*this, space, token).value = value;
}

namespace {

// Width in bytes of a scalar PCD. Ptr falls into the default and counts as 8, so callers for which
// that matters test for Ptr themselves.
std::size_t SizeOf(PcdType type) {
    switch (type) {
        case PcdType::U8:
        case PcdType::Bool:
            return 1;
        case PcdType::U16:
            return 2;
        case PcdType::U32:
            return 4;
        default:
            return 8;
    }
}

// Lookup by token space and token. A null GUID counts as not found, so the caller takes its usual
// path for a missing PCD.
Pcd *FindEx(const GUID *guid, UINTN token) {
    if (guid == nullptr) {
        return nullptr;
    }
    auto &pcds = CurrentPcds().entries;
    auto it = pcds.find({*guid, token});
    return it == pcds.end() ? nullptr : &it->second;
}

// Lookup by token alone, scanning the map in order. If two token spaces share a token number, the
// entry whose GUID sorts first is returned.
Pcd *FindLocal(UINTN token) {
    for (auto &[key, pcd] : CurrentPcds().entries) {
        if (key.second == token) {
            return &pcd;
        }
    }
    return nullptr;
}

// A missing PCD and a width mismatch are treated alike: both assert and read as 0. The token is
// passed only for the message.
std::uint64_t Get(Pcd *pcd, std::size_t size, UINTN token) {
    if (pcd == nullptr || SizeOf(pcd->type) != size) {
        char text[96];
        std::snprintf(text, sizeof(text), "PCD token 0x%llx of size %zu is not in the database",
                      static_cast<unsigned long long>(token), size);
        DebugAssert(__FILE__, __LINE__, text);
        return 0;
    }
    return pcd->value;
}

RETURN_STATUS Set(Pcd *pcd, std::size_t size, std::uint64_t value) {
    if (pcd == nullptr) {
        return RETURN_NOT_FOUND;
    }
    // The Ptr test is needed besides the width test: SizeOf gives 8 for Ptr, so a 64-bit set would
    // otherwise overwrite the content length.
    if (SizeOf(pcd->type) != size || pcd->type == PcdType::Ptr) {
        return RETURN_INVALID_PARAMETER;
    }
    // Any nonzero Bool is stored as 1, so a set of 5 reads back as 1.
    pcd->value = pcd->type == PcdType::Bool ? (value != 0 ? 1 : 0) : value;
    return RETURN_SUCCESS;
}

}  // namespace
}  // namespace uefi_host

using uefi_host::FindEx;
using uefi_host::FindLocal;

UINT8 EFIAPI LibPcdGet8(IN UINTN TokenNumber) {
    return static_cast<UINT8>(uefi_host::Get(FindLocal(TokenNumber), 1, TokenNumber));
}
UINT16 EFIAPI LibPcdGet16(IN UINTN TokenNumber) {
    return static_cast<UINT16>(uefi_host::Get(FindLocal(TokenNumber), 2, TokenNumber));
}
UINT32 EFIAPI LibPcdGet32(IN UINTN TokenNumber) {
    return static_cast<UINT32>(uefi_host::Get(FindLocal(TokenNumber), 4, TokenNumber));
}
UINT64 EFIAPI LibPcdGet64(IN UINTN TokenNumber) {
    return uefi_host::Get(FindLocal(TokenNumber), 8, TokenNumber);
}
BOOLEAN EFIAPI LibPcdGetBool(IN UINTN TokenNumber) {
    return uefi_host::Get(FindLocal(TokenNumber), 1, TokenNumber) != 0;
}
// Returns the database's own buffer, so writes through the pointer change the PCD. A missing or
// non-Ptr token gives null without an assert.
VOID *EFIAPI LibPcdGetPtr(IN UINTN TokenNumber) {
    auto *pcd = FindLocal(TokenNumber);
    return pcd != nullptr && pcd->type == uefi_host::PcdType::Ptr ? pcd->ptr.data() : nullptr;
}
// For a Ptr PCD this is the current content length, which may be less than the buffer's capacity;
// for other types it is the fixed width. A missing token gives 0.
UINTN EFIAPI LibPcdGetSize(IN UINTN TokenNumber) {
    auto *pcd = FindLocal(TokenNumber);
    if (pcd == nullptr) {
        return 0;
    }
    return pcd->type == uefi_host::PcdType::Ptr ? pcd->value : uefi_host::SizeOf(pcd->type);
}
RETURN_STATUS EFIAPI LibPcdSet8S(IN UINTN TokenNumber, IN UINT8 Value) {
    return uefi_host::Set(FindLocal(TokenNumber), 1, Value);
}
RETURN_STATUS EFIAPI LibPcdSet32S(IN UINTN TokenNumber, IN UINT32 Value) {
    return uefi_host::Set(FindLocal(TokenNumber), 4, Value);
}
RETURN_STATUS EFIAPI LibPcdSet64S(IN UINTN TokenNumber, IN UINT64 Value) {
    return uefi_host::Set(FindLocal(TokenNumber), 8, Value);
}
RETURN_STATUS EFIAPI LibPcdSetBoolS(IN UINTN TokenNumber, IN BOOLEAN Value) {
    return uefi_host::Set(FindLocal(TokenNumber), 1, Value);
}

// The Ex functions differ from those above only in the lookup: the GUID picks the token space, so
// equal token numbers in different spaces stay apart.
UINT8 EFIAPI LibPcdGetEx8(IN CONST GUID *Guid, IN UINTN TokenNumber) {
    return static_cast<UINT8>(uefi_host::Get(FindEx(Guid, TokenNumber), 1, TokenNumber));
}
UINT16 EFIAPI LibPcdGetEx16(IN CONST GUID *Guid, IN UINTN TokenNumber) {
    return static_cast<UINT16>(uefi_host::Get(FindEx(Guid, TokenNumber), 2, TokenNumber));
}
UINT32 EFIAPI LibPcdGetEx32(IN CONST GUID *Guid, IN UINTN TokenNumber) {
    return static_cast<UINT32>(uefi_host::Get(FindEx(Guid, TokenNumber), 4, TokenNumber));
}
UINT64 EFIAPI LibPcdGetEx64(IN CONST GUID *Guid, IN UINTN TokenNumber) {
    return uefi_host::Get(FindEx(Guid, TokenNumber), 8, TokenNumber);
}
BOOLEAN EFIAPI LibPcdGetExBool(IN CONST GUID *Guid, IN UINTN TokenNumber) {
    return uefi_host::Get(FindEx(Guid, TokenNumber), 1, TokenNumber) != 0;
}
VOID *EFIAPI LibPcdGetExPtr(IN CONST GUID *Guid, IN UINTN TokenNumber) {
    auto *pcd = FindEx(Guid, TokenNumber);
    return pcd != nullptr && pcd->type == uefi_host::PcdType::Ptr ? pcd->ptr.data() : nullptr;
}
UINTN EFIAPI LibPcdGetExSize(IN CONST GUID *Guid, IN UINTN TokenNumber) {
    auto *pcd = FindEx(Guid, TokenNumber);
    if (pcd == nullptr) {
        return 0;
    }
    return pcd->type == uefi_host::PcdType::Ptr ? pcd->value : uefi_host::SizeOf(pcd->type);
}
RETURN_STATUS EFIAPI LibPcdSetEx8S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT8 Value) {
    return uefi_host::Set(FindEx(Guid, TokenNumber), 1, Value);
}
RETURN_STATUS EFIAPI LibPcdSetEx16S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT16 Value) {
    return uefi_host::Set(FindEx(Guid, TokenNumber), 2, Value);
}
RETURN_STATUS EFIAPI LibPcdSetEx32S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT32 Value) {
    return uefi_host::Set(FindEx(Guid, TokenNumber), 4, Value);
}
RETURN_STATUS EFIAPI LibPcdSetEx64S(IN CONST GUID *Guid, IN UINTN TokenNumber, IN UINT64 Value) {
    return uefi_host::Set(FindEx(Guid, TokenNumber), 8, Value);
}
RETURN_STATUS EFIAPI LibPcdSetExBoolS(IN CONST GUID *Guid, IN UINTN TokenNumber, IN BOOLEAN Value) {
    return uefi_host::Set(FindEx(Guid, TokenNumber), 1, Value);
}
// Replaces the contents of a Ptr PCD, up to the capacity fixed at declaration. The buffer never
// grows, so pointers from LibPcdGetExPtr stay valid.
RETURN_STATUS EFIAPI LibPcdSetExPtrS(IN CONST GUID *Guid, IN UINTN TokenNumber, IN OUT UINTN *SizeOfBuffer,
                                     IN VOID *Buffer) {
    auto *pcd = FindEx(Guid, TokenNumber);
    if (pcd == nullptr) {
        return RETURN_NOT_FOUND;
    }
    if (SizeOfBuffer == nullptr || pcd->type != uefi_host::PcdType::Ptr ||
        (*SizeOfBuffer != 0 && Buffer == nullptr)) {
        return RETURN_INVALID_PARAMETER;
    }
    // On oversize input nothing is copied, and the caller's size is set to the capacity so that it
    // can retry: 20 bytes offered to an 8-byte PCD fail and report 8.
    if (*SizeOfBuffer > pcd->ptr_max) {
        *SizeOfBuffer = pcd->ptr_max;
        return RETURN_INVALID_PARAMETER;
    }
    std::memcpy(pcd->ptr.data(), Buffer, *SizeOfBuffer);
    // Records the new length for LibPcdGetExSize. Buffer bytes beyond it keep what they held
    // before.
    pcd->value = *SizeOfBuffer;
    return RETURN_SUCCESS;
}
