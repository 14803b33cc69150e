// Harness view of the machine's firmware images: shared objects exporting _ModuleEntryPoint, or
// entry points built into a test, run phase by phase at each boot and kept across reboots. The
// loader records each run through its own face, private to platform/uefi; this is what a test
// gives and reads.
#ifndef UEFI_HOST_IMAGES_H
#define UEFI_HOST_IMAGES_H

#include <PiPei.h>

#include <functional>
#include <string>
#include <vector>

namespace uefi_host {

enum class ImageType { Peim, DxeDriver, SmmDriver };

// One run of an image's entry point (EFI_LOAD_ERROR when the image could not be loaded).
struct ImageResult {
    std::string name;
    ImageType type;
    EFI_STATUS status;
    // Why the image did not load, when it did not: "FILE is a FIFO, not a regular file", "it imports
    // puts, which neither its libraries nor the service tables provide", the dynamic loader's words.
    std::string load_error = {};
    // The last variable read of its entry point that failed for want of room, when one did, which
    // a failed status may come from: "variable Setup (GUID) holds 1142 bytes, 1141 were asked for".
    std::string short_variable_read = {};
};

class ImageView {
  public:
    ImageView(const ImageView &) = delete;
    ImageView &operator=(const ImageView &) = delete;

    // Path of a shared object exporting _ModuleEntryPoint; the image is named by the file's stem.
    virtual void add(const std::string &path, ImageType type) = 0;
    // The same, from the file's contents as elf_symbols::read_shared_object() read and passed them:
    // the load never opens path (named in its lines alone), so the caller's one read is the only one.
    virtual void add_read(const std::string &path, std::string contents, ImageType type) = 0;
    // Entry points run directly, for tests that build a module's code into the test itself.
    virtual void add_pei_entry(EFI_PEIM_ENTRY_POINT2 entry, const std::string &name) = 0;
    virtual void add_dxe_entry(EFI_IMAGE_ENTRY_POINT entry, const std::string &name,
                               ImageType type = ImageType::DxeDriver) = 0;
    // Every entry point run of the machine's life, in order.
    virtual const std::vector<ImageResult> &results() const = 0;
    virtual void clear_results() = 0;
    // True when the image's DXE entry point failed this boot, so its image handle was removed.
    virtual bool unloaded(const std::string &name) const = 0;
    // Runs hook at every load of an image's file, once its contents are in hand (the file opened
    // without blocking, found a regular file, read whole: by the load, or by the caller of add_read)
    // and before they are checked and mapped (null to stop): a test can put another file in its
    // place there, which no load opens, the run after memory's included.
    virtual void on_file_read(std::function<void(const std::string &file)> hook) = 0;

  protected:
    ImageView() = default;
    ~ImageView() = default;
};

}  // namespace uefi_host

#endif
