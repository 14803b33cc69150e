// The machine's firmware images: loaded with dlopen (or given as entry points), run phase by phase,
// run again from a fresh copy once permanent memory is there, unloaded at reboot.
#include "Host/images.h"
#include "Host/machine.h"

#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Ppi/EndOfPeiPhase.h>
#include <dlfcn.h>
#include <elf_symbols/elf_symbols.h>
#include <host_io/files.h>
#include <host_io/load_ranges.h>
#include <host_io/quoted.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace uefi_host {

namespace {

// Private protocol that gives each image its handle.
EFI_GUID gHostImageRecordGuid = {
    0x3c1d7a52, 0x8e41, 0x4f0b, {0x9a, 0x51, 0x2e, 0x7d, 0x63, 0x0f, 0xc4, 0x18}};

}  // namespace

void ImageTable::add(const std::string &path, ImageType type) {
    LoadedImage image;
    image.name = std::filesystem::path(path).stem().string();
    image.type = type;
    image.path = path;
    images.push_back(std::move(image));
}

void ImageTable::add_read(const std::string &path, std::string contents, ImageType type) {
    add(path, type);
    images.back().contents = std::move(contents);
    images.back().read = true;
    images.back().given = true;
}

void ImageTable::add_pei_entry(EFI_PEIM_ENTRY_POINT2 entry, const std::string &name) {
    LoadedImage image;
    image.name = name;
    image.type = ImageType::Peim;
    image.pei_entry = entry;
    images.push_back(std::move(image));
}

void ImageTable::add_dxe_entry(EFI_IMAGE_ENTRY_POINT entry, const std::string &name, ImageType type) {
    LoadedImage image;
    image.name = name;
    image.type = type;
    image.dxe_entry = entry;
    images.push_back(std::move(image));
}

bool ImageTable::unloaded(const std::string &name) const {
    for (const LoadedImage &image : images) {
        if (image.name == name) {
            return image.unloaded;
        }
    }
    return false;
}

void Platform::Impl::UnloadImages() {
    ClosePreMemoryCopies();
    for (LoadedImage &image : loader.images) {
        if (image.dl != nullptr) {
            host_io::forget_loaded(image.dl);
            dlclose(image.dl);
            image.dl = nullptr;
        }
        image.shadow_requested = false;
        if (!image.given) {
            image.contents.clear();
            image.read = false;
        }
    }
}

// dlopen maps a file once, however often it is opened: each open maps a copy of its own, so each
// boot and each run after memory starts from fresh globals. The image's file is read once a boot (or
// once by the caller of add_read), through the descriptor its kind was checked on; the checks and
// every copy are of what was read, so nothing put in the file's place meanwhile is ever opened (a FIFO
// there would hold dlopen, and the dynamic linker's lock with it, for ever). The copy goes to TMPDIR
// (/tmp when it is not set, as the C library takes it) and is removed as soon as it is mapped, so a
// run killed at any point leaves none behind.
void *Platform::Impl::OpenImage(LoadedImage &image, std::string &error, std::string &refused) {
    if (!image.read) {
        if (std::string problem = elf_symbols::read_shared_object(image.path, image.contents);
            !problem.empty()) {
            debug.add_line(DEBUG_ERROR,
                           "Image " + image.name + " refused: " + image.path + " " + problem + "\n");
            refused = image.path + " " + problem;
            return nullptr;
        }
        image.read = true;
    }
    const std::string &contents = image.contents;
    if (loader.file_read_hook) {
        loader.file_read_hook(image.path);
    }
    std::vector<std::string> imports = ForbiddenImports(contents);
    for (const std::string &sym : imports) {
        refused = "it imports " + host_io::quoted_if_raw(sym) +
                  ", which neither its libraries nor the service tables provide";
        debug.add_line(DEBUG_ERROR, "Image " + image.name + " refused: " + refused + "\n");
    }
    if (!imports.empty()) {
        return nullptr;
    }
    const char *tmpdir = std::getenv("TMPDIR");
    const std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    std::string copy = dir + "/" + image.name + "-XXXXXX";
    const int fd = mkstemp(copy.data());
    if (fd < 0) {
        error = "cannot make a file in " + dir + ": " + std::strerror(errno);
        return nullptr;
    }
    const host_io::FileProblem written = host_io::write_whole(fd, contents);
    if (close(fd) != 0 || !written.ok()) {
        error =
            "cannot write a file in " + dir + ": " + (written.ok() ? std::strerror(errno) : written.reason);
        unlink(copy.c_str());
        return nullptr;
    }
    void *dl = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        const std::string why = elf_symbols::load_error(copy, image.path);
        debug.add_line(DEBUG_ERROR, "load failed: " + why);
        refused = why;
    }
    host_io::note_loaded(std::filesystem::path(image.path).filename().c_str(), dl);
    unlink(copy.c_str());
    return dl;
}

void NoteShortVariableRead(const std::string &what) {
    if (LoadedImage *running = CurrentImages().running_image) {
        running->short_variable_read = what;
    }
}

void Platform::Impl::RunImages(ImageType type) {
    for (LoadedImage &image : loader.images) {
        if (image.type != type) {
            continue;
        }
        if (!image.path.empty()) {
            std::string error;
            std::string refused;
            image.dl = OpenImage(image, error, refused);
            if (image.dl == nullptr) {
                if (!error.empty()) {
                    debug.add_line(DEBUG_ERROR, "Image " + image.name + " copy: " + error + "\n");
                }
                loader.add_result({image.name, type, EFI_LOAD_ERROR, error.empty() ? refused : error});
                continue;
            }
            void *entry = dlsym(image.dl, "_ModuleEntryPoint");
            if (entry == nullptr) {
                loader.add_result({image.name, type, EFI_LOAD_ERROR, "it has no _ModuleEntryPoint"});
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
        image.short_variable_read.clear();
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
        loader.add_result({image.name, type, status, {}, image.short_variable_read});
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
            std::string refused;
            dl = OpenImage(image, error, refused);
            if (dl == nullptr) {
                if (!error.empty()) {
                    debug.add_line(DEBUG_ERROR, "Image " + image.name + " shadow copy: " + error + "\n");
                }
                loader.add_result(
                    {image.name + " (shadow)", type, EFI_LOAD_ERROR, error.empty() ? refused : error});
                continue;
            }
            entry = reinterpret_cast<EFI_PEIM_ENTRY_POINT2>(dlsym(dl, "_ModuleEntryPoint"));
            // The pre-memory copy stays until PEI ends: notifications it registered still run there.
            image.pre_memory_dl = image.dl;
            image.dl = dl;
        }
        loader.running_image = &image;
        image.short_variable_read.clear();
        loader.in_shadow_run = true;
        EFI_STATUS status = entry(&image, &pei.ps_ptr);
        loader.in_shadow_run = false;
        loader.running_image = nullptr;
        loader.add_result({image.name + " (shadow)", type, status, {}, image.short_variable_read});
    }
    static EFI_PEI_PPI_DESCRIPTOR end_of_pei = {
        EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gEfiEndOfPeiSignalPpiGuid,
        nullptr};
    pei.ps.InstallPpi(&pei.ps_ptr, &end_of_pei);
    ClosePreMemoryCopies();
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
            host_io::forget_loaded(image.pre_memory_dl);
            dlclose(image.pre_memory_dl);
            image.pre_memory_dl = nullptr;
        }
    }
}

}  // namespace uefi_host
