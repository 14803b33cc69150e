// Harness view of the machine's firmware images: shared objects exporting _ModuleEntryPoint, or
// entry points built into a test, run phase by phase at each boot and kept across reboots.
#ifndef UEFI_HOST_IMAGES_H
#define UEFI_HOST_IMAGES_H

#include <PiPei.h>

#include <string>
#include <vector>

namespace uefi_host {

class Platform;

enum class ImageType { Peim, DxeDriver, SmmDriver };

// One run of an image's entry point (EFI_LOAD_ERROR when the image could not be loaded).
struct ImageResult {
    std::string name;
    ImageType type;
    EFI_STATUS status;
};

class ImageView {
  public:
    explicit ImageView(Platform &platform) : platform_(&platform) {}

    // Path of a shared object exporting _ModuleEntryPoint; the image is named by the file's stem.
    void add(const std::string &path, ImageType type);
    // Entry points run directly, for tests that build a module's code into the test itself.
    void add_pei_entry(EFI_PEIM_ENTRY_POINT2 entry, const std::string &name);
    void add_dxe_entry(EFI_IMAGE_ENTRY_POINT entry, const std::string &name,
                       ImageType type = ImageType::DxeDriver);
    // Every entry point run of the machine's life, in order.
    const std::vector<ImageResult> &results() const;
    // True when the image's DXE entry point failed this boot, so its image handle was removed.
    bool unloaded(const std::string &name) const;

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
