// The firmware images of the machine: shared objects (or entry points built into a test) run phase
// by phase, kept across reboots, and the result of each run. Tests give and read them through
// ImageView. Private to platform/uefi.
#ifndef UEFI_HOST_HOST_IMAGES_H
#define UEFI_HOST_HOST_IMAGES_H

#include <uefi_host/platform.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uefi_host {

struct LoadedImage {
    std::string name;
    ImageType type;
    std::string path;  // empty: entry point given directly
    // The file's contents once read: every load of this boot (the run after memory's too) maps a
    // copy of them; given ones (add_read) are kept across reboots, read ones are read again.
    std::string contents;
    bool read = false;
    bool given = false;
    EFI_PEIM_ENTRY_POINT2 pei_entry = nullptr;
    EFI_IMAGE_ENTRY_POINT dxe_entry = nullptr;
    void *dl = nullptr;
    void *pre_memory_dl = nullptr;  // the copy that ran before memory, kept until PEI ends
    bool shadow_requested = false;
    bool unloaded = false;            // its entry point failed: the image handle is gone
    std::string short_variable_read;  // of its running entry point (ImageResult)
};

struct ImageTable final : ImageView {
    ImageTable() = default;

    void add(const std::string &path, ImageType type) override;
    void add_read(const std::string &path, std::string contents, ImageType type) override;
    void add_pei_entry(EFI_PEIM_ENTRY_POINT2 entry, const std::string &name) override;
    void add_dxe_entry(EFI_IMAGE_ENTRY_POINT entry, const std::string &name, ImageType type) override;
    const std::vector<ImageResult> &results() const override { return results_; }
    void clear_results() override { results_.clear(); }
    bool unloaded(const std::string &name) const override;
    void on_file_read(std::function<void(const std::string &file)> hook) override {
        file_read_hook = std::move(hook);
    }

    // The loader's face: one run of an entry point, or an image that could not be loaded.
    void add_result(ImageResult result) { results_.push_back(std::move(result)); }

    std::vector<LoadedImage> images;
    LoadedImage *running_image = nullptr;
    bool in_shadow_run = false;
    std::function<void(const std::string &file)> file_read_hook;

    // A PEIM asks to run again once permanent memory is there: only the running image may ask,
    // and not from its run after memory.
    EFI_STATUS RequestShadow(LoadedImage *image);

  private:
    std::vector<ImageResult> results_;
};

// Imports of an image file's contents that neither the firmware libraries nor the sanitizer runtime
// provide, in symbol-table order; empty when the image may load.
std::vector<std::string> ForbiddenImports(std::string_view contents);

// The running machine's image table.
ImageTable &CurrentImages();
// A variable read that found too little room, told to the image whose entry point is running.
void NoteShortVariableRead(const std::string &what);

}  // namespace uefi_host

#endif
