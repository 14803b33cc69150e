// State of the host firmware behind the UEFI and PI tables. Private to platform/uefi.
#ifndef UEFI_HOST_INTERNAL_H
#define UEFI_HOST_INTERNAL_H

#include <Guid/EventGroup.h>
#include <Library/H2OCpLib.h>
#include <Ppi/EndOfPeiPhase.h>
#include <Ppi/ReadOnlyVariable2.h>
#include <Protocol/IpmiInterfaceProtocol.h>
#include <Protocol/SmmVariable.h>
#include <uefi_host/platform.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace uefi_host {

struct GuidLess {
    bool operator()(const EFI_GUID &a, const EFI_GUID &b) const;
};

// Handles and protocol interfaces; one instance for boot services, one for SMM.
class ProtocolDatabase {
  public:
    struct Handle {
        UINT64 signature;
        std::vector<std::pair<EFI_GUID, void *>> protocols;
    };
    struct Notify {
        EFI_GUID guid;
        EFI_EVENT event = nullptr;                 // boot services: signalled
        EFI_SMM_NOTIFY_FN smm_function = nullptr;  // SMM: called
        std::size_t seen = 0;                      // install-log position consumed by LocateProtocol
    };

    EFI_STATUS Install(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface);
    EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID &guid, void *iface);
    EFI_STATUS Reinstall(EFI_HANDLE handle, const EFI_GUID &guid, void *old_iface, void *new_iface);
    EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID &guid, void **iface) const;
    EFI_STATUS LocateProtocol(const EFI_GUID &guid, void *registration, void **iface);
    EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid, void *key,
                            std::vector<EFI_HANDLE> &out);
    Notify *AddNotify(const EFI_GUID &guid, EFI_EVENT event, EFI_SMM_NOTIFY_FN fn);
    bool ValidHandle(EFI_HANDLE handle) const;
    std::vector<EFI_GUID *> ProtocolsOn(EFI_HANDLE handle);
    void Clear();

  private:
    void Fire(const EFI_GUID &guid, void *iface, EFI_HANDLE handle);
    struct Installed {
        EFI_GUID guid;
        void *iface;
        Handle *handle;
    };
    std::vector<std::unique_ptr<Handle>> handles_;
    std::vector<Installed> log_;
    std::vector<std::unique_ptr<Notify>> notifies_;
};

struct Event {
    UINT32 type;
    EFI_TPL tpl;
    EFI_EVENT_NOTIFY notify;
    void *context;
    bool has_group;
    EFI_GUID group;
    bool signaled = false;
    bool closed = false;
    std::size_t order;
    // Timer: set by the clock when due; dispatched at the next service call or delay.
    std::shared_ptr<std::atomic<bool>> timer_fired;
    std::uint64_t timer_due = 0;     // virtual ns
    std::uint64_t timer_period = 0;  // virtual ns, 0 for a one-shot timer
};

struct Pcd {
    PcdType type;
    std::uint64_t default_value;
    std::uint64_t value;
    std::vector<std::uint8_t> ptr;  // Ptr PCDs: the buffer
    std::size_t ptr_max;
    std::vector<std::uint8_t> ptr_default;  // Ptr PCDs: the contents each boot starts with
};

struct PpiEntry {
    const EFI_PEI_PPI_DESCRIPTOR *descriptor;
};

struct LoadedImage {
    std::string name;
    ImageType type;
    std::string path;  // empty: entry point given directly
    EFI_PEIM_ENTRY_POINT2 pei_entry = nullptr;
    EFI_IMAGE_ENTRY_POINT dxe_entry = nullptr;
    void *dl = nullptr;
    void *pre_memory_dl = nullptr;  // the copy that ran before memory, kept until PEI ends
    std::string shadow_path;        // copy loaded for the post-memory run
    bool shadow_requested = false;
    bool unloaded = false;  // its entry point failed: the image handle is gone
};

// Imports of an image file that neither the firmware libraries nor the sanitizer runtime provide,
// in symbol-table order; empty when the image may load.
std::vector<std::string> ForbiddenImports(const std::string &path);

// One open of a protocol on a handle, by an agent for a controller.
struct ProtocolOpen {
    EFI_HANDLE handle;
    EFI_GUID guid;
    EFI_HANDLE agent;
    EFI_HANDLE controller;
    UINT32 attributes;
};

struct Platform::Impl {
    explicit Impl(Platform &p);
    ~Impl();

    Platform &platform;

    // Per-boot state.
    std::map<std::pair<EFI_GUID, UINTN>, Pcd,
             bool (*)(const std::pair<EFI_GUID, UINTN> &, const std::pair<EFI_GUID, UINTN> &)>
        pcds;
    std::vector<std::uint8_t> hob_list;  // PHIT, then HOBs, then the end HOB
    std::size_t hob_end = 0;             // offset of the end-of-list HOB
    EFI_BOOT_MODE boot_mode = BOOT_WITH_FULL_CONFIGURATION;
    ProtocolDatabase dxe_db;
    ProtocolDatabase smm_db;
    std::vector<PpiEntry> ppis;
    std::vector<const EFI_PEI_NOTIFY_DESCRIPTOR *> ppi_notifies;
    std::vector<std::unique_ptr<Event>> events;
    EFI_TPL tpl = TPL_APPLICATION;
    bool interrupts_enabled = true;
    bool boot_services_exited = false;
    std::vector<EFI_CONFIGURATION_TABLE> config_tables;
    // Driver model: protocol opens, and the driver bindings started on each controller.
    std::vector<ProtocolOpen> protocol_opens;
    std::vector<std::pair<EFI_HANDLE, void *>> started_bindings;
    struct SmiHandler {
        EFI_SMM_HANDLER_ENTRY_POINT2 handler;
        bool has_type;
        EFI_GUID type;
        bool removed = false;
    };
    std::vector<std::unique_ptr<SmiHandler>> smi_handlers;
    struct GpiHandler {
        EFI_SMM_HANDLER_ENTRY_POINT2 handler;
        UINTN gpi;
        bool removed = false;
    };
    std::vector<std::unique_ptr<GpiHandler>> gpi_handlers;
    // Software-SMI, power-button and sleep-entry handlers with their register context.
    enum class SmiSource { Software, PowerButton, Sx };
    struct SourceHandler {
        SmiSource source;
        EFI_SMM_HANDLER_ENTRY_POINT2 handler;
        UINT64 context[2];
        bool removed = false;
    };
    std::vector<std::unique_ptr<SourceHandler>> source_handlers;
    struct Checkpoint {
        EFI_GUID guid;
        H2O_CP_HANDLER handler;
        H2O_CP_PRIORITY priority;
        bool removed = false;
    };
    std::vector<std::unique_ptr<Checkpoint>> checkpoints;
    // PerformanceLib's records (SMM processors may measure at once).
    std::deque<PerformanceRecord> performance_records;
    std::mutex performance_lock;
    // Processors that ran WBINVD, in order (application processors run on their own threads).
    std::mutex cache_flush_lock;
    std::vector<std::uint32_t> cache_flushes;

    // Memory handed out by the services; released at reboot.
    std::map<void *, std::size_t> pools;
    std::map<void *, std::size_t> pages;
    // Machine memory beyond the allocations (NV memory ...), by base: size and name.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> machine_regions;

    // Survives reboots.
    std::vector<VariableRecord> variables;
    std::vector<LoadedImage> images;
    // The boot manager's boot options: 584-byte records by option number.
    std::map<std::uint16_t, std::vector<std::uint8_t>> boot_option_records;
    // The reference code's system information and host data (SysHost) of the machine.
    std::uint32_t socket_present_bitmap = 0x1;
    std::uint8_t ddr_max_ch = 8;
    std::vector<std::uint8_t> host_data;
    LoadedImage *running_image = nullptr;
    // The random-number instruction's generator state and pending failures.
    std::uint64_t rdrand_state = 0x5EED;
    unsigned rdrand_failures = 0;
    // Maps an image file after checking its imports; nullptr (with the reason in the debug log)
    // when it is refused or cannot be loaded.
    void *OpenImage(const std::string &name, const std::string &file);
    bool in_shadow_run = false;

    // Tables.
    EFI_BOOT_SERVICES bs{};
    EFI_RUNTIME_SERVICES rt{};
    EFI_SYSTEM_TABLE st{};
    EFI_SMM_SYSTEM_TABLE2 smst{};
    EFI_PEI_SERVICES ps{};
    const EFI_PEI_SERVICES *ps_ptr = &ps;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL con_out{};
    EFI_SIMPLE_TEXT_OUTPUT_MODE con_mode{};
    EFI_SMM_VARIABLE_PROTOCOL smm_variable{};
    EFI_PEI_READ_ONLY_VARIABLE2_PPI read_only_variable{};
    EFI_PEI_PPI_DESCRIPTOR read_only_variable_desc{};
    // The IPMI interfaces are process-wide (see CodeBase/ipmi_transport.cpp).
    IPMI_INTERFACE_PROTOCOL *ipmi_dxe = nullptr;
    IPMI_INTERFACE_PROTOCOL *ipmi_smm = nullptr;
    EFI_PEI_PPI_DESCRIPTOR *ipmi_pei_desc = nullptr;

    void ResetBootState();
    void ResetPcds();
    void InitHobList();
    void FreeMemory();
    void UnloadImages();
    // Unloads the pre-memory copies of shadowed PEIMs (at the end of PEI).
    void ClosePreMemoryCopies();
    void SetGlobals(Phase phase);
    void RunImages(ImageType type);
    // A DXE image whose entry point failed: its handle and the protocols on it go.
    void UnloadImage(LoadedImage &image, EFI_HANDLE handle);
    // After the DXE dispatch: the PCI functions get their handles and every handle is connected.
    void ConnectAll();
    void SignalGroup(const EFI_GUID &group);
    void TriggerCheckpoint(const EFI_GUID &guid);
    void SignalEventInternal(Event *event);
    EFI_STATUS ArmTimer(Event *event, EFI_TIMER_DELAY type, UINT64 trigger_time);
    // Signals the timer events whose time has come.
    void DispatchTimers();
    // Earliest due time of an armed timer among events; false when none is armed.
    bool NextTimerDue(const std::vector<Event *> &among, std::uint64_t *due) const;
    void InstallCodeBaseServices(Phase phase);
    void *AllocPool(std::size_t size);
    bool FreePoolInternal(void *p);
    void *AllocPages(std::size_t pages);
    bool FreePagesInternal(void *p);
};

// Table builders (one file each).
void InitBootServices(Platform::Impl &impl);
void InitRuntimeServices(Platform::Impl &impl);
void InitPeiServices(Platform::Impl &impl);
void InitSmst(Platform::Impl &impl);
void InitIpmiTransport(Platform::Impl &impl);
void InitConsole(Platform::Impl &impl);
// The SMM services of the code base and the chipset: GPI dispatch, CPU service, chipset services.
void InstallSmmChipsetServices(Platform::Impl &impl);

// The boot manager's boot-option record protocol, installed when DXE begins.
void InstallBootOptionRecords(Platform::Impl &impl);
// The reference code's system information protocol (DXE) and host data HOB (PEI).
void InstallSystemInformation(Platform::Impl &impl);
void BuildHostDataHob(Platform::Impl &impl);

// Number of the processor running the caller: 0 unless inside a procedure started on an AP.
UINTN CurrentProcessor();
void SetCurrentProcessor(UINTN cpu);

// SMM processors (Core/Smm/processors.cpp). A job runs on a thread of its own; the start returns once
// the job has reached its first step (a delay or a halt) or its end, so no virtual time passes.
EFI_STATUS StartupThisAp(Platform::Impl &impl, EFI_AP_PROCEDURE procedure, UINTN cpu, VOID *arg);
// Runs an SMI on the executing processor's thread and waits for its end and its jobs' (halted
// processors aside), then the SMIs raised meanwhile; after() runs on the raiser's thread once the
// SMI ended, unless the machine went off. An SMI raised during another (or while the SMM drivers
// run, which run_smm runs the same way) is queued.
void RunSmi(std::function<void()> dispatch, std::function<void()> after = {});
// A processor's step (the delay services call it): lets its starter go on; unwinds a stopped one.
void ProcessorStep();
bool OnSmmProcessor();
// At the end of a boot: stops the processors, waits for their threads, forgets their state.
void ResetProcessors();
// The SMM dispatch protocols of the chipset for software SMIs, the power button and sleep entry.
void InstallSmmSmiSources(Platform::Impl &impl);
void InstallTextOutputPpi(Platform::Impl &impl);

Platform::Impl &CurrentImpl();
Platform::Impl *CurrentImplOrNull();

// Runtime variable services, shared by gRT, the SMM variable protocol and the PEI PPI.
EFI_STATUS VariableGet(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, void *data);
EFI_STATUS VariableGetNextName(UINTN *name_size, CHAR16 *name, EFI_GUID *guid);
EFI_STATUS VariableSet(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN size,
                       const void *data);

// The driver-model services of the boot services table (open, close, connect, disconnect).
void InitDriverModel(Platform::Impl &impl);
// The PCI bus driver's stand-in: a handle with PCI I/O and a device path per present function.
void EnumeratePciBus(Platform::Impl &impl);
// The TCG or TCG2 protocol of the TPM at the interface registers, when one answers.
void InstallTpmServices(Platform::Impl &impl);
// The reference code's IIO universal data, from the CPU bus information its PEI part left.
void InstallIioUds(Platform::Impl &impl);

// The device-path-to-text protocol of the DXE phase.
void InstallDevicePathToText(Platform::Impl &impl);

}  // namespace uefi_host

#endif
