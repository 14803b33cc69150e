// A scratch directory for disk images and machine state, removed with everything in it.
#ifndef IBV_TEST_TEMP_DIR_H
#define IBV_TEST_TEMP_DIR_H

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ibv_test {

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ibv-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) {
            std::abort();
        }
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace ibv_test

#endif
