// The ACPI table protocol of the DXE core: a copy of each table under a key, the FADT kept
// pointing at the DSDT, and the XSDT and RSDP rebuilt after every change. The SDT protocol beside
// it lists the same tables by index.
#include <IndustryStandard/Acpi.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/AcpiSdt.h>
#include <uefi_host/acpi_tables.h>

#include <cstring>
#include <list>

// Keeps its own copy of each installed ACPI table and links the copies by address into the chain
// an operating system follows, from RSDP to XSDT to the tables. The protocol functions are plain
// callbacks, so they reach the store through one global pointer that the constructor sets and the
// destructor clears. Install and Uninstall change the list and then call Rebuild, which renews the
// links and checksums and publishes the RSDP. A store must exist before the driver entry runs,
// whether through attach or install_protocol.
EFI_GUID gEfiAcpiTableProtocolGuid = EFI_ACPI_TABLE_PROTOCOL_GUID;
EFI_GUID gEfiAcpiSdtProtocolGuid = {
    0xEB97088E, 0xCFDF, 0x49C6, {0xBE, 0x4B, 0xD9, 0x06, 0xA5, 0xB2, 0x0E, 0x86}};
EFI_GUID gEfiAcpi20TableGuid = {0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};

namespace uefi_host {

struct AcpiTableStore::State {
    // Install and Uninstall compare This with the address of this member, so a copied protocol
    // structure is refused.
    EFI_ACPI_TABLE_PROTOCOL protocol{};
    EFI_ACPI_SDT_PROTOCOL sdt{};
    std::list<InstalledAcpiTable> tables;  // list: table addresses stay put while others come and go
    // The RSDP holds the address of this buffer, and the configuration table that of the RSDP
    // buffer below, so both must live as long as the firmware uses them.
    std::vector<std::uint8_t> xsdt;
    std::vector<std::uint8_t> rsdp;
    // Counts up and is not wound back on removal, so the key of a removed table does not come to
    // name a newer one.
    UINTN next_key = 1;
    // Counts install attempts that pass the pointer checks, including those that fail later.
    unsigned calls = 0;
};

namespace {

// The store behind the callbacks. The latest one constructed takes over.
AcpiTableStore::State *g_state = nullptr;

// Reads little-endian without a bounds check: the caller makes sure that off + 4 bytes exist.
std::uint32_t Get32(const std::vector<std::uint8_t> &b, std::size_t off) {
    return std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 | std::uint32_t(b[off + 2]) << 16 |
           std::uint32_t(b[off + 3]) << 24;
}

void Put32(std::vector<std::uint8_t> &b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void Put64(std::vector<std::uint8_t> &b, std::size_t off, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Sets the checksum byte so that the first length bytes add up to 0 modulo 256. The old value is
// zeroed first or it would count in the sum: if the other bytes add up to 0xF0, the result is
// 0x10.
void FixChecksum(std::vector<std::uint8_t> &b, std::size_t checksum_at, std::size_t length) {
    b[checksum_at] = 0;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum = static_cast<std::uint8_t>(sum + b[i]);
    }
    b[checksum_at] = static_cast<std::uint8_t>(0 - sum);
}

// Returns the first match in install order, as several tables may share a signature.
InstalledAcpiTable *Find(AcpiTableStore::State &s, std::uint32_t signature) {
    for (auto &t : s.tables) {
        if (Get32(t.bytes, 0) == signature) {
            return &t;
        }
    }
    return nullptr;
}

// Works from the inside out: FADT, then XSDT, then RSDP, because each checksum must cover final
// contents and the RSDP needs the XSDT's address.
void Rebuild(AcpiTableStore::State &s) {
    InstalledAcpiTable *fadt = Find(s, EFI_ACPI_6_3_FIXED_ACPI_DESCRIPTION_TABLE_SIGNATURE);
    InstalledAcpiTable *dsdt = Find(s, EFI_ACPI_6_3_DIFFERENTIATED_SYSTEM_DESCRIPTION_TABLE_SIGNATURE);
    // A FADT too short to hold the 64-bit DSDT field is left as it was installed.
    if (fadt != nullptr && dsdt != nullptr && fadt->bytes.size() >= EFI_ACPI_FADT_X_DSDT_OFFSET + 8) {
        auto address = reinterpret_cast<std::uintptr_t>(dsdt->bytes.data());
        // An address above 4 GiB doesn't fit the 32-bit field, which then gets 0 and leaves the
        // 64-bit field to carry it: 0x120000000 gives 0 here and the full value below.
        Put32(fadt->bytes, EFI_ACPI_FADT_DSDT_OFFSET, address <= 0xFFFFFFFFu ? std::uint32_t(address) : 0);
        Put64(fadt->bytes, EFI_ACPI_FADT_X_DSDT_OFFSET, address);
        FixChecksum(fadt->bytes, 9, fadt->bytes.size());
    }
    // The XSDT lists every table but the DSDT and FACS, which the FADT reaches.
    std::vector<std::uint64_t> entries;
    for (auto &t : s.tables) {
        std::uint32_t sig = Get32(t.bytes, 0);
        if (sig != EFI_ACPI_6_3_DIFFERENTIATED_SYSTEM_DESCRIPTION_TABLE_SIGNATURE &&
            sig != EFI_ACPI_6_3_FIRMWARE_ACPI_CONTROL_STRUCTURE_SIGNATURE) {
            entries.push_back(reinterpret_cast<std::uintptr_t>(t.bytes.data()));
        }
    }
    // The header takes 36 bytes and each entry 8, so three listed tables make 60 bytes.
    s.xsdt.assign(sizeof(EFI_ACPI_DESCRIPTION_HEADER) + 8 * entries.size(), 0);
    std::memcpy(s.xsdt.data(), "XSDT", 4);
    Put32(s.xsdt, 4, static_cast<std::uint32_t>(s.xsdt.size()));
    s.xsdt[8] = 1;
    std::memcpy(&s.xsdt[10], "ZORV  ", 6);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Put64(s.xsdt, sizeof(EFI_ACPI_DESCRIPTION_HEADER) + 8 * i, entries[i]);
    }
    FixChecksum(s.xsdt, 9, s.xsdt.size());

    s.rsdp.assign(sizeof(EFI_ACPI_6_3_ROOT_SYSTEM_DESCRIPTION_POINTER), 0);
    std::memcpy(s.rsdp.data(), "RSD PTR ", 8);
    std::memcpy(&s.rsdp[9], "ZORV  ", 6);
    // Revision 2 tells the reader that the length, the XSDT address and the extended checksum are
    // present.
    s.rsdp[15] = 2;
    Put32(s.rsdp, 20, static_cast<std::uint32_t>(s.rsdp.size()));
    // Has to follow the assign of the XSDT above, which may move its buffer.
    Put64(s.rsdp, 24, reinterpret_cast<std::uintptr_t>(s.xsdt.data()));
    // The first checksum covers the ACPI 1.0 part (20 bytes), the extended one all of it.
    std::uint8_t sum = 0;
    // This checksum comes before the extended one, whose sum includes byte 8.
    for (std::size_t i = 0; i < 20; ++i) {
        sum = static_cast<std::uint8_t>(sum + s.rsdp[i]);
    }
    s.rsdp[8] = static_cast<std::uint8_t>(0 - sum);
    FixChecksum(s.rsdp, 32, s.rsdp.size());
    // The store also works before boot services exist; the tables are then built but not
    // published.
    if (gBS != nullptr && gBS->InstallConfigurationTable != nullptr) {
        gBS->InstallConfigurationTable(&gEfiAcpi20TableGuid, s.rsdp.data());
    }
}

// The status an armed AcpiTableInstall fault makes this call fail with (its count reached), or
// EFI_SUCCESS.
EFI_STATUS TakeInstallFault() {
    // Counts an armed fault down by one for each call. Armed with 3, two calls store 2 and then 1
    // and succeed; the third disarms the fault and returns its status. The fault is a local copy,
    // so each new count must be armed again to last.
    Platform *platform = Platform::current_or_null();
    if (platform == nullptr) {
        return EFI_SUCCESS;
    }
    Fault fault = platform->fault(FaultSite::AcpiTableInstall);
    if (fault.failing_call == 0) {
        return EFI_SUCCESS;
    }
    if (--fault.failing_call != 0) {
        platform->arm_fault(fault);
        return EFI_SUCCESS;
    }
    platform->arm_fault(Fault::None(FaultSite::AcpiTableInstall));
    return fault.status;
}

EFI_STATUS EFIAPI Install(IN EFI_ACPI_TABLE_PROTOCOL *This, IN VOID *Buffer, IN UINTN Size, OUT UINTN *Key) {
    AcpiTableStore::State *s = g_state;
    if (s == nullptr || This != &s->protocol || Buffer == nullptr || Key == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // The count and the fault come before the size checks, so a call with a bad size also uses up
    // one step of an armed fault.
    ++s->calls;
    if (EFI_STATUS failure = TakeInstallFault(); failure != EFI_SUCCESS) {
        return failure;
    }
    // Signature and length fill the first 8 bytes, and both are read below.
    if (Size < 8) {
        return EFI_INVALID_PARAMETER;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t *>(Buffer),
                                    static_cast<std::uint8_t *>(Buffer) + Size);
    // The table's own length field must agree with the caller's size, since consumers go by the
    // field.
    if (Get32(bytes, 4) != Size) {
        return EFI_INVALID_PARAMETER;
    }
    InstalledAcpiTable t;
    t.key = s->next_key++;
    t.signature.assign(reinterpret_cast<const char *>(bytes.data()), 4);
    // The signature is taken before this move empties bytes.
    t.bytes = std::move(bytes);
    s->tables.push_back(std::move(t));
    *Key = s->tables.back().key;
    // Changes only the stored copy of a FADT; the caller's buffer stays as it was.
    Rebuild(*s);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Uninstall(IN EFI_ACPI_TABLE_PROTOCOL *This, IN UINTN Key) {
    AcpiTableStore::State *s = g_state;
    if (s == nullptr || This != &s->protocol) {
        return EFI_INVALID_PARAMETER;
    }
    for (auto it = s->tables.begin(); it != s->tables.end(); ++it) {
        if (it->key == Key) {
            // The table must be gone before Rebuild, or the XSDT would list it again. The loop
            // can't go on with the erased iterator, hence the return.
            s->tables.erase(it);
            Rebuild(*s);
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_FOUND;
}

// Hands out a pointer into the store, not a copy; it is valid until that table is uninstalled. The
// DSDT and FACS are counted here too, although the XSDT leaves them out.
EFI_STATUS EFIAPI GetAcpiTable(IN UINTN Index, OUT EFI_ACPI_SDT_HEADER **Table,
                               OUT EFI_ACPI_TABLE_VERSION *Version, OUT UINTN *TableKey) {
    AcpiTableStore::State *s = g_state;
    if (s == nullptr || Table == nullptr || Version == nullptr || TableKey == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    for (auto &t : s->tables) {
        // Index counts down to the wanted entry: for 2 it passes two tables and returns the third
        // in install order.
        if (Index-- == 0) {
            *Table = reinterpret_cast<EFI_ACPI_SDT_HEADER *>(t.bytes.data());
            *Version = EFI_ACPI_TABLE_VERSION_2_0;
            *TableKey = t.key;
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI SdtUnsupported(VOID) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI AcpiTableDxeEntry(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) {
    if (g_state == nullptr) {
        return EFI_NOT_READY;
    }
    EFI_HANDLE handle = nullptr;
    EFI_STATUS status = gBS->InstallProtocolInterface(&handle, &gEfiAcpiTableProtocolGuid,
                                                      EFI_NATIVE_INTERFACE, &g_state->protocol);
    if (EFI_ERROR(status)) {
        return status;
    }
    // Reuses the handle made by the first install, so both protocols sit on one handle.
    return gBS->InstallProtocolInterface(&handle, &gEfiAcpiSdtProtocolGuid, EFI_NATIVE_INTERFACE,
                                         &g_state->sdt);
}

}  // namespace

AcpiTableStore::AcpiTableStore() : state_(new State) {
    state_->protocol.InstallAcpiTable = Install;
    state_->protocol.UninstallAcpiTable = Uninstall;
    state_->sdt.AcpiVersion = EFI_ACPI_TABLE_VERSION_2_0;
    state_->sdt.GetAcpiTable = GetAcpiTable;
    for (EFI_ACPI_SDT_UNSUPPORTED *member :
         {&state_->sdt.RegisterNotify, &state_->sdt.Open, &state_->sdt.OpenSdt, &state_->sdt.Close,
          &state_->sdt.GetChild, &state_->sdt.GetOption, &state_->sdt.SetOption, &state_->sdt.FindPath}) {
        *member = SdtUnsupported;
    }
    g_state = state_;
}

AcpiTableStore::~AcpiTableStore() {
    // A newer store may have taken over the pointer, and it must stay reachable.
    if (g_state == state_) {
        g_state = nullptr;
    }
    delete state_;
}

void AcpiTableStore::attach(Platform &platform) {
    platform.images().add_dxe_entry(AcpiTableDxeEntry, "AcpiTableDxe");
}

EFI_STATUS AcpiTableStore::install_protocol() {
    return AcpiTableDxeEntry(nullptr, nullptr);
}

// Returns copies, so the addresses in the XSDT do not match the byte buffers in this result.
std::vector<InstalledAcpiTable> AcpiTableStore::tables() const {
    return {state_->tables.begin(), state_->tables.end()};
}

// Empty until the first successful install or uninstall.
std::vector<std::uint8_t> AcpiTableStore::rsdp() const {
    return state_->rsdp;
}

std::vector<std::uint8_t> AcpiTableStore::xsdt() const {
    return state_->xsdt;
}

unsigned AcpiTableStore::install_calls() const {
    return state_->calls;
}

// A table with a correct checksum gives 0.
std::uint8_t acpi_sum(const std::vector<std::uint8_t> &bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    return sum;
}

}  // namespace uefi_host
