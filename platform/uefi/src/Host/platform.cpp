// The machine: phases, images and the per-boot state of the host firmware.
#include "internal.h"

#include <Library/HobLib.h>

#include <Library/DebugLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Library/PerformanceLib.h>
#include <Library/SmmServicesTableLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <Protocol/SmmExitBootServices.h>

#include <dlfcn.h>
#include <elf_symbols/elf_symbols.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

EFI_HANDLE gImageHandle = nullptr;
EFI_SYSTEM_TABLE *gST = nullptr;
EFI_BOOT_SERVICES *gBS = nullptr;
EFI_RUNTIME_SERVICES *gRT = nullptr;
EFI_SMM_SYSTEM_TABLE2 *gSmst = nullptr;

namespace uefi_host {

namespace {

Platform *g_platform = nullptr;

// Private protocol that gives each image its handle.
EFI_GUID gHostImageRecordGuid = {
    0x3c1d7a52, 0x8e41, 0x4f0b, {0x9a, 0x51, 0x2e, 0x7d, 0x63, 0x0f, 0xc4, 0x18}};

}  // namespace

bool guid_equal(const EFI_GUID &a, const EFI_GUID &b) {
    return std::memcmp(&a, &b, sizeof(EFI_GUID)) == 0;
}

std::string guid_text(const EFI_GUID &g) {
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

Platform::Impl &CurrentImpl() {
    return Platform::current().impl();
}

Platform::Impl *CurrentImplOrNull() {
    return g_platform != nullptr ? &g_platform->impl() : nullptr;
}

Platform::Impl::Impl(Platform &p) : platform(p) {
    InitBootServices(dxe);
    InitRuntimeServices(variable_store, dxe.rt);
    InitPeiServices(pei);
    InitSmst(smm, platform.cpu_count());
    InitIpmiTransport(code_base);
    InitConsole(console, dxe.st);
}

Platform::Impl::~Impl() {
    UnloadImages();
    memory.FreeAll();
}

void Platform::Impl::UnloadImages() {
    ClosePreMemoryCopies();
    for (LoadedImage &image : loader.images) {
        if (image.dl != nullptr) {
            dlclose(image.dl);
            image.dl = nullptr;
        }
        image.shadow_requested = false;
    }
}

void Platform::Impl::ResetBootState() {
    pcd.Reset();
    pei.Reset(platform.initial_boot_mode_, platform.hob_capacity_);
    dxe.Reset();
    smm.Reset();
    checkpoints.handlers.clear();
    performance.Clear();
    variable_store.DropVolatile();
}

void Platform::Impl::SetGlobals(Phase phase) {
    gImageHandle = nullptr;
    switch (phase) {
        case Phase::Off:
            gST = nullptr;
            gBS = nullptr;
            gRT = nullptr;
            gSmst = nullptr;
            SetPeiServicesTablePointer(nullptr);
            break;
        case Phase::Pei:
            gST = nullptr;
            gBS = nullptr;
            gRT = nullptr;
            gSmst = nullptr;
            SetPeiServicesTablePointer(&pei.ps_ptr);
            break;
        case Phase::Dxe:
        case Phase::Runtime:
            gST = &dxe.st;
            gBS = &dxe.bs;
            gRT = &dxe.rt;
            gSmst = phase == Phase::Runtime ? &smm.smst : nullptr;  // SMM lives on under the operating system
            SetPeiServicesTablePointer(nullptr);
            break;
        case Phase::Smm:
            gST = &dxe.st;
            gBS = &dxe.bs;
            gRT = &dxe.rt;
            gSmst = &smm.smst;
            SetPeiServicesTablePointer(nullptr);
            break;
    }
}

void *Platform::Impl::OpenImage(const std::string &name, const std::string &file) {
    if (std::string problem = elf_symbols::file_problem(file); !problem.empty()) {
        platform.add_debug_line(DEBUG_ERROR, "Image " + name + " refused: " + file + " " + problem + "\n");
        return nullptr;
    }
    std::vector<std::string> refused = ForbiddenImports(file);
    for (const std::string &sym : refused) {
        platform.add_debug_line(DEBUG_ERROR,
                                "Image " + name + " refused: it imports " + sym +
                                    ", which neither its libraries nor the service tables provide\n");
    }
    if (!refused.empty()) {
        return nullptr;
    }
    void *dl = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        platform.add_debug_line(DEBUG_ERROR, std::string("load failed: ") + dlerror());
    }
    return dl;
}

void Platform::Impl::RunImages(ImageType type) {
    for (LoadedImage &image : loader.images) {
        if (image.type != type) {
            continue;
        }
        if (!image.path.empty()) {
            image.dl = OpenImage(image.name, image.path);
            if (image.dl == nullptr) {
                platform.image_results_.push_back({image.name, type, EFI_LOAD_ERROR});
                continue;
            }
            void *entry = dlsym(image.dl, "_ModuleEntryPoint");
            if (entry == nullptr) {
                platform.image_results_.push_back({image.name, type, EFI_LOAD_ERROR});
                continue;
            }
            if (type == ImageType::Peim) {
                image.pei_entry = reinterpret_cast<EFI_PEIM_ENTRY_POINT2>(entry);
            } else {
                image.dxe_entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(entry);
            }
        }
        loader.running_image = &image;
        image.unloaded = false;
        EFI_STATUS status;
        if (type == ImageType::Peim) {
            status = image.pei_entry(&image, &pei.ps_ptr);
        } else {
            EFI_HANDLE handle = nullptr;
            dxe.db.Install(&handle, gHostImageRecordGuid, &image);
            gImageHandle = handle;
            status = image.dxe_entry(handle, &dxe.st);
            if (EFI_ERROR(status) && type == ImageType::DxeDriver) {
                UnloadImage(image, handle);
            }
        }
        loader.running_image = nullptr;
        platform.image_results_.push_back({image.name, type, status});
    }
    if (type != ImageType::Peim) {
        return;
    }
    // Permanent memory is in place once every PEIM has run: the ones that asked run again from a
    // fresh copy, with fresh globals.
    for (LoadedImage &image : loader.images) {
        if (image.type != ImageType::Peim || !image.shadow_requested) {
            continue;
        }
        EFI_PEIM_ENTRY_POINT2 entry = image.pei_entry;
        void *dl = nullptr;
        if (!image.path.empty()) {
            std::string error;
            dl = OpenShadowCopy(image, error);
            if (dl == nullptr) {
                if (!error.empty()) {
                    platform.add_debug_line(DEBUG_ERROR,
                                            "Image " + image.name + " shadow copy: " + error + "\n");
                }
                platform.image_results_.push_back({image.name + " (shadow)", type, EFI_LOAD_ERROR});
                continue;
            }
            entry = reinterpret_cast<EFI_PEIM_ENTRY_POINT2>(dlsym(dl, "_ModuleEntryPoint"));
            // The pre-memory copy stays until PEI ends: notifications it registered still run there.
            image.pre_memory_dl = image.dl;
            image.dl = dl;
        }
        loader.running_image = &image;
        loader.in_shadow_run = true;
        EFI_STATUS status = entry(&image, &pei.ps_ptr);
        loader.in_shadow_run = false;
        loader.running_image = nullptr;
        platform.image_results_.push_back({image.name + " (shadow)", type, status});
    }
    static EFI_PEI_PPI_DESCRIPTOR end_of_pei = {
        EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gEfiEndOfPeiSignalPpiGuid,
        nullptr};
    pei.ps.InstallPpi(&pei.ps_ptr, &end_of_pei);
    ClosePreMemoryCopies();
}

// dlopen maps a file once, however often it is opened: the run after memory needs a copy of its
// own. The copy goes to TMPDIR (/tmp when it is not set, as the C library takes it) and is removed
// as soon as it is mapped, so a run killed at any point leaves none behind.
void *Platform::Impl::OpenShadowCopy(const LoadedImage &image, std::string &error) {
    const char *tmpdir = std::getenv("TMPDIR");
    const std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    std::string copy = dir + "/peim-shadow-XXXXXX";
    const int fd = mkstemp(copy.data());
    if (fd < 0) {
        error = "cannot make a file in " + dir + ": " + std::strerror(errno);
        return nullptr;
    }
    close(fd);
    std::error_code ec;
    std::filesystem::copy_file(image.path, copy, std::filesystem::copy_options::overwrite_existing, ec);
    void *dl = nullptr;
    if (ec) {
        error = "cannot copy " + image.path + " to " + copy + ": " + ec.message();
    } else {
        dl = OpenImage(image.name, copy);  // names its own failure in the debug log
    }
    unlink(copy.c_str());
    return dl;
}

EFI_STATUS ImageTable::RequestShadow(LoadedImage *image) {
    if (image == nullptr || image != running_image) {
        return EFI_NOT_FOUND;
    }
    if (in_shadow_run) {
        return EFI_ALREADY_STARTED;
    }
    image->shadow_requested = true;
    return EFI_SUCCESS;
}

void Platform::Impl::ClosePreMemoryCopies() {
    for (LoadedImage &image : loader.images) {
        if (image.pre_memory_dl != nullptr) {
            dlclose(image.pre_memory_dl);
            image.pre_memory_dl = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------------------------
Platform::Platform() : impl_(std::make_unique<Impl>(*this)) {
    if (g_platform != nullptr) {
        throw std::logic_error("one uefi_host::Platform per process");
    }
    g_platform = this;
    cpuid_ = [](std::uint32_t, std::uint32_t) { return CpuidResult{0, 0, 0, 0}; };
    // The build's choice: no performance measurement unless a machine asks for it.
    pcd().declare(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask, PcdType::U8, 0);
}

Platform::~Platform() {
    ResetProcessors();
    impl_->SetGlobals(Phase::Off);
    impl_.reset();
    g_platform = nullptr;
}

Platform &Platform::current() {
    if (g_platform == nullptr) {
        std::fprintf(stderr, "uefi_host: firmware service called without a Platform\n");
        std::abort();
    }
    return *g_platform;
}

Platform *Platform::current_or_null() {
    return g_platform;
}

void Platform::set_cpuid(std::function<CpuidResult(std::uint32_t, std::uint32_t)> fn) {
    cpuid_ = std::move(fn);
}

CpuidResult Platform::cpuid(std::uint32_t leaf, std::uint32_t subleaf) const {
    return cpuid_(leaf, subleaf);
}

std::vector<std::string> Platform::debug_texts() const {
    std::vector<std::string> out;
    for (const DebugLine &line : debug_log_) {
        out.push_back(line.text);
    }
    return out;
}

void Platform::add_image(const std::string &path, ImageType type) {
    LoadedImage image;
    image.name = std::filesystem::path(path).stem().string();
    image.type = type;
    image.path = path;
    impl_->loader.images.push_back(std::move(image));
}

void Platform::add_pei_entry(EFI_PEIM_ENTRY_POINT2 entry, const std::string &name) {
    LoadedImage image;
    image.name = name;
    image.type = ImageType::Peim;
    image.pei_entry = entry;
    impl_->loader.images.push_back(std::move(image));
}

void Platform::add_dxe_entry(EFI_IMAGE_ENTRY_POINT entry, const std::string &name, ImageType type) {
    LoadedImage image;
    image.name = name;
    image.type = type;
    image.dxe_entry = entry;
    impl_->loader.images.push_back(std::move(image));
}

void Platform::power_on() {
    if (phase_ != Phase::Off) {
        reboot();
    }
    ++boot_count_;
    impl_->ResetBootState();
    phase_ = Phase::Pei;
    impl_->SetGlobals(Phase::Pei);
    impl_->InstallPhaseServices(Phase::Pei);
    for (auto &[guid, data] : seeded_hobs_) {
        if (BuildGuidDataHob(&guid, data.data(), data.size()) == nullptr) {
            add_assertion("seeded HOB " + guid_text(guid) + " does not fit in the HOB list");
        }
    }
    run_phase_hooks(Phase::Pei);
}

void Platform::run_pei() {
    if (phase_ != Phase::Pei) {
        power_on();
    }
    impl_->RunImages(ImageType::Peim);
}

void Platform::enter_phase(Phase phase) {
    if (phase_ == Phase::Off) {
        power_on();
    }
    if (phase == Phase::Off) {
        reboot();
        return;
    }
    auto rank = [](Phase p) { return static_cast<int>(p); };
    while (rank(phase_) < rank(phase)) {
        Phase next = static_cast<Phase>(rank(phase_) + 1);
        phase_ = next;
        impl_->SetGlobals(next);
        impl_->InstallPhaseServices(next);
        run_phase_hooks(next);
    }
    impl_->SetGlobals(phase_);
}

void Platform::run_dxe() {
    enter_phase(Phase::Dxe);
    impl_->RunImages(ImageType::DxeDriver);
    impl_->ConnectAll();
}

void Platform::run_smm() {
    enter_phase(Phase::Smm);
    // SMM drivers run inside SMM, on the executing processor: an SMI they raise waits until they are
    // done, and a power-off they cause (a backup at boot) stops them as it stops every processor.
    RunSmi([this] {
        impl_->RunImages(ImageType::SmmDriver);
        for (auto &hook : smm_ran_hooks_) {
            hook();
        }
    });
}

void Platform::ready_to_boot() {
    enter_phase(Phase::Smm);
    // The boot manager: boot devices connected and enumerated, then the boot itself.
    impl_->checkpoints.Trigger(gH2OBdsCpBootDeviceEnumAfterGuid);
    impl_->checkpoints.Trigger(gH2OBdsCpReadyToBootBeforeGuid);
    impl_->dxe.SignalGroup(gEfiEventReadyToBootGuid);
}

void Platform::exit_boot_services() {
    impl_->dxe.SignalGroup(gEfiEventExitBootServicesGuid);
    EFI_HANDLE smm_exit = nullptr;
    impl_->smm.db.Install(&smm_exit, gEdkiiSmmExitBootServicesProtocolGuid, nullptr);
    impl_->dxe.boot_services_exited = true;
    phase_ = Phase::Runtime;
    impl_->SetGlobals(Phase::Runtime);
}

void Platform::boot() {
    power_on();
    run_pei();
    run_dxe();
    run_smm();
    ready_to_boot();
}

void Platform::run_phase_hooks(Phase phase) {
    for (auto &hook : phase_hooks_) {
        hook(phase);
    }
}

bool Platform::image_unloaded(const std::string &name) const {
    for (const LoadedImage &image : impl_->loader.images) {
        if (image.name == name) {
            return image.unloaded;
        }
    }
    return false;
}

void Platform::reboot() {
    ResetProcessors();
    impl_->UnloadImages();
    impl_->memory.FreeAll();
    impl_->dxe.ClearHandles();
    impl_->smm.db.Clear();
    phase_ = Phase::Off;
    impl_->SetGlobals(Phase::Off);
}

}  // namespace uefi_host
