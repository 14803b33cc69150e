#include "state_dir.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "backup_disk_record.h"
#include "cut_backup.h"
#include "nv_image.h"
#include "runner/progress.h"
#include "state_files.h"

namespace x86_server {
namespace {

namespace fs = std::filesystem;

// The image a --load-nv run copies into the state directory: a later boot compares with this copy,
// so the run's own file may move or change.
constexpr char kNvExpectedImage[] = "nv-expected.img";
// The NV memory of a machine that stays on between runs (no --event, or a warm reset), and of one
// whose NV memory may hold the only copy of its data: a boot's restore and a backup write the disks
// only after this image holds what the NV memory holds.
constexpr char kNvStateImage[] = "nv-memory.img";
// Present while a boot's restore unsigns the backup records it used: a run killed meanwhile left
// some signed, and the next run unsigns them before the board starts (the NV memory image already
// holds what the restore brought back).
constexpr char kRecordsUnsigning[] = "backup-records-unsigning";
// Present from a backup's first disk write until the backup driver has finished it, holding the
// backup's type: a run killed meanwhile cut the backup short, and the next run finishes it as the
// node, still on its battery, would (the NV memory image already holds what the backup saves).
constexpr char kBackupCut[] = "backup-cut";
// What the state directory holds besides the variables directory (disk_images names the disks).
const std::string kStateFiles[] = {x86_board::RamBackupDescription::backup_image_name(0),
                                   x86_board::RamBackupDescription::backup_image_name(1),
                                   x86_board::RamBackupDescription::kSystemImageName,
                                   "bmc-events.log",
                                   "nic-nvm",
                                   kNvExpectedImage,
                                   kNvStateImage,
                                   kRecordsUnsigning,
                                   kBackupCut,
                                   "variables"};

std::string in_state(const std::string &dir, const char *name) {
    return (fs::path(dir) / name).string();
}

}  // namespace

std::vector<std::pair<std::string, std::uint64_t>> disk_images(const x86_board::RamBackupDescription &d) {
    constexpr std::uint64_t kSector = x86_board::SataDisk::kSectorSize;
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (std::size_t port = 0; port < d.backup_ports.size(); ++port) {
        if (d.backup_ports[port]) {
            out.emplace_back(d.backup_image(static_cast<unsigned>(port)), d.backup_sectors() * kSector);
        }
    }
    if (d.system_disk) {
        out.emplace_back(d.system_image(), d.system_disk_sectors * kSector);
    }
    return out;
}

StateDir::StateDir(const Options &o)
    : o_(o),
      variables_(in_state(o.state_dir, "variables")),
      event_log_(in_state(o.state_dir, "bmc-events.log")),
      nv_expected_(in_state(o.state_dir, kNvExpectedImage)),
      nv_image_(in_state(o.state_dir, kNvStateImage)),
      records_unsigning_(in_state(o.state_dir, kRecordsUnsigning)),
      backup_cut_(in_state(o.state_dir, kBackupCut)) {}

runner::Status StateDir::open() {
    std::error_code ec;
    // A link to nothing: making the directory would fail on the link itself ("File exists").
    if (fs::is_symlink(fs::symlink_status(o_.state_dir, ec)) && !fs::exists(o_.state_dir, ec)) {
        return runner::Status::failure("state directory " + o_.state_dir + " is a symbolic link to " +
                                       fs::read_symlink(o_.state_dir, ec).string() +
                                       ", which does not exist");
    }
    for (fs::path dir = fs::path(o_.state_dir).lexically_normal();
         !dir.empty() && !fs::exists(fs::symlink_status(dir, ec)); dir = dir.parent_path()) {
        if (!dir.has_filename()) {
            dir = dir.parent_path();  // "dir/" names dir
        }
        made_.push_back(dir.string());
    }
    fs::create_directories(o_.state_dir, ec);
    if (ec || !fs::is_directory(o_.state_dir)) {
        const runner::Status failed = runner::Status::failure("state directory " + o_.state_dir + ": " +
                                                              (ec ? ec.message() : "not a directory"));
        remove_made_directories();
        return failed;
    }
    // Held until the process ends: a second run on the state would write under this one.
    if (runner::Status taken = lock_.take(o_.state_dir); !taken.ok()) {
        return runner::Status::failure("state directory " + o_.state_dir + " " + taken.why());
    }
    return {};
}

void StateDir::remove_made_directories() const {
    for (const std::string &dir : made_) {
        ::rmdir(dir.c_str());
    }
}

runner::Status StateDir::check_files(const x86_board::RamBackupDescription &d) const {
    // Disk images, the NIC NVM and the variables are created or replaced in it.
    if (runner::Status writable = check_state_dir(o_.state_dir); !writable.ok()) {
        return runner::Status::failure("state directory " + o_.state_dir + " " + writable.why());
    }
    for (const auto &[path, bytes] : disk_images(d)) {
        if (runner::Status usable = check_disk_image(path, bytes); !usable.ok()) {
            return runner::Status::failure("disk image " + path + " " + usable.why());
        }
    }
    if (runner::Status writable = check_writable_file(event_log_); !writable.ok()) {
        return runner::Status::failure("BMC event log " + event_log_ + " " + writable.why());
    }
    // The rest of what the run reads or writes in place, the temporary files it writes before a
    // rename included (a link there would be written through).
    const struct {
        const char *what;
        std::string path;
    } files[] = {{.what = "load NIC NVM:", .path = in_state(o_.state_dir, "nic-nvm")},
                 {.what = "load NIC NVM:", .path = in_state(o_.state_dir, "nic-nvm.tmp")},
                 {.what = "NV memory copy", .path = nv_expected_},
                 {.what = "cut backup mark", .path = backup_cut_},
                 {.what = "cut backup mark", .path = backup_cut_ + ".tmp"},
                 {.what = "unsigning mark", .path = records_unsigning_}};
    for (const auto &file : files) {
        if (runner::Status regular = check_state_file(file.path); !regular.ok()) {
            return runner::Status::failure(std::string(file.what) + " " + file.path + " " + regular.why());
        }
    }
    return check_variable_files();
}

runner::Status StateDir::check_variable_files() const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(variables_, ec);
    if (!fs::exists(status)) {
        return {};
    }
    // Followed, the saves would write wherever it points; any other kind is the load's to name.
    if (fs::is_symlink(status)) {
        return runner::Status::failure("load variables: " + variables_ +
                                       " is a symbolic link, not a directory");
    }
    if (!fs::is_directory(status)) {
        return {};
    }
    for (const auto &entry : fs::directory_iterator(variables_, ec)) {
        const std::string file = entry.path().filename().string();
        // A variable's file, and the temporary one its save writes before the rename.
        if (!file.ends_with(".var") && !file.ends_with(".var.tmp")) {
            continue;
        }
        if (runner::Status regular = check_state_file(entry.path().string()); !regular.ok()) {
            return runner::Status::failure("load variables: variable file " + file + " " + regular.why());
        }
    }
    return {};
}

runner::Status StateDir::check_nv(std::optional<std::uint32_t> &cut_type) const {
    // Its kind before its size: the size of a link would be that of the file it names.
    if (runner::Status regular = check_state_file(nv_image_); !regular.ok()) {
        return runner::Status::failure("NV memory image " + nv_image_ + " " + regular.why());
    }
    std::error_code ec;
    if (const auto bytes = fs::file_size(nv_image_, ec); !ec && bytes != o_.nv_size) {
        return runner::Status::failure("NV memory image " + nv_image_ + " holds " + std::to_string(bytes) +
                                       " bytes, the NV memory " + std::to_string(o_.nv_size));
    }
    if (runner::Status usable = check_disk_image(nv_image_, o_.nv_size); !usable.ok()) {
        return runner::Status::failure("NV memory image " + nv_image_ + " " + usable.why());
    }
    if (runner::Status read = read_cut_backup(backup_cut_, cut_type); !read.ok()) {
        return runner::Status::failure("cut backup mark " + backup_cut_ + " " + read.why());
    }
    // Without the NV memory it goes with, a mark would have the run finish a backup of, or unsign
    // the records restored into, NV memory it does not hold.
    const struct {
        const char *what;
        const std::string &path;
    } marks[] = {{.what = "cut backup mark", .path = backup_cut_},
                 {.what = "unsigning mark", .path = records_unsigning_}};
    for (const auto &mark : marks) {
        if (runner::Status usable = check_mark(mark.path, nv_image_); !usable.ok()) {
            return runner::Status::failure(std::string(mark.what) + " " + mark.path + " " + usable.why());
        }
    }
    bool holds_backup = false;
    std::string images[2];
    for (unsigned port = 0; port < 2; ++port) {
        images[port] =
            (fs::path(o_.state_dir) / x86_board::RamBackupDescription::backup_image_name(port)).string();
        const std::string &image = images[port];
        if (!fs::exists(image, ec)) {
            continue;
        }
        // A restore from half the disks fails and clears the signatures of the other half.
        if (port >= o_.disks) {
            return runner::Status::failure("backup disk image " + image + ": --disks " +
                                           std::to_string(o_.disks) + " leaves port " + std::to_string(port) +
                                           " out");
        }
        holds_backup = holds_backup || disk_holds_ram_backup(image);
    }
    // A killed run's marks say it left records half written or half unsigned; the run finishes that
    // before the first restore.
    if (!cut_type && !fs::exists(records_unsigning_, ec)) {
        if (runner::Status whole = check_split_ram_backup(images); !whole.ok()) {
            return whole;
        }
    }
    if (!o_.load_nv.empty() && holds_backup) {
        return runner::Status::failure("--load-nv " + o_.load_nv + ": the state " + o_.state_dir +
                                       " holds a RAM backup, which the first boot would restore over it");
    }
    if (!o_.load_nv.empty() && nv_image_holds_data(nv_image_)) {
        return runner::Status::failure("--load-nv " + o_.load_nv + ": the state's NV memory " + nv_image_ +
                                       " holds data, which it would replace");
    }
    return {};
}

bool StateDir::holds(const std::string &path) const {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(path, ec);
    const fs::path state = fs::weakly_canonical(o_.state_dir, ec);
    // The state's files, and anything under its variables directory.
    const auto [state_end, file_at] = std::mismatch(state.begin(), state.end(), file.begin(), file.end());
    if (state_end != state.end() || file_at == file.end()) {
        return false;
    }
    const std::string first = file_at->string();
    return std::next(file_at) == file.end()
               ? std::find(std::begin(kStateFiles), std::end(kStateFiles), first) != std::end(kStateFiles)
               : first == "variables";
}

runner::Status StateDir::load_nv(x86_board::NvMemory &nv, int load_nv_fd) const {
    if (fs::exists(nv_image_)) {
        runner::Status loaded;
        {
            const runner::Progress progress(kX86Server, "load NV memory");
            loaded = load_nv_image(nv_image_, nv);
        }
        if (!loaded.ok()) {
            return runner::Status::failure("load NV memory: " + loaded.why());
        }
    }
    if (!o_.load_nv.empty()) {
        runner::Status loaded;
        {
            const runner::Progress progress(kX86Server, "load NV memory from " + o_.load_nv);
            loaded = load_nv_image(load_nv_fd, o_.load_nv, nv);
        }
        if (!loaded.ok()) {
            return runner::Status::failure("load NV memory: " + loaded.why());
        }
        // The state holds the data before the copy that later boots compare with.
        if (runner::Status saved = save_nv(nv); !saved.ok()) {
            return saved;
        }
        if (runner::Status copied = save_nv_image(nv_expected_, nv); !copied.ok()) {
            return runner::Status::failure("load NV memory: its copy: " + copied.why());
        }
    }
    return {};
}

runner::Status StateDir::save_nv(const x86_board::NvMemory &nv) const {
    const runner::Progress progress(kX86Server, "save NV memory");
    runner::Status saved = save_nv_image(nv_image_, nv);
    return saved.ok() ? saved : runner::Status::failure("save NV memory: " + saved.why());
}

runner::Status StateDir::remove_nv() const {
    std::error_code ec;
    return !fs::remove(nv_image_, ec) && ec
               ? runner::Status::failure("drop NV memory: " + nv_image_ + ": " + ec.message())
               : runner::Status();
}

bool StateDir::compares_nv() const {
    return fs::exists(nv_expected_);
}

}  // namespace x86_server
