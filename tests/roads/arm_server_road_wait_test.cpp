// arm-server's roads wait for a device's event a bounded time: a module that never delivers it fails
// the step that waited, naming what it waited for, once the bound of virtual time has passed.
#include <elf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "elf_fields.h"

namespace {

namespace fs = std::filesystem;

// The module's import name bound to another of its imports, other: the loader binds its calls there.
// Imports are the dynamic symbols the GNU hash leaves out, those before its first hashed one.
void BindImportTo(const std::string &path, const std::string &name, const std::string &other) {
    const std::uint64_t name_at = roads::DynamicStringOffset(path, name);
    const std::uint64_t other_at = roads::DynamicStringOffset(path, other);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::uint64_t symbols = roads::DynamicPointee(f, DT_SYMTAB);
    const std::uint64_t hash = roads::DynamicPointee(f, DT_GNU_HASH);
    const auto first_hashed = roads::ReadAt<std::uint32_t>(f, hash + 4);  // after the bucket count
    for (std::uint32_t i = 1; i < first_hashed; ++i) {
        const std::uint64_t at = symbols + i * sizeof(Elf64_Sym);
        if (auto sym = roads::ReadAt<Elf64_Sym>(f, at); sym.st_name == name_at && sym.st_shndx == SHN_UNDEF) {
            sym.st_name = static_cast<std::uint32_t>(other_at);
            roads::WriteAt(f, at, sym);
            ASSERT_TRUE(f.good()) << path;
            return;
        }
    }
    ADD_FAILURE() << path << " imports no " << name;
}

// The virtual time, in microseconds, of the first kernel log line holding text ("[    1.039367] ...").
long StampOf(const std::string &printed, const std::string &text) {
    const std::size_t at = printed.find(text);
    const std::size_t line = at == std::string::npos ? std::string::npos : printed.rfind("\n[", at);
    if (line == std::string::npos) {
        ADD_FAILURE() << "no kernel log line holds " << text;
        return -1;
    }
    const double seconds = std::strtod(printed.c_str() + line + 2, nullptr);
    return std::lround(seconds * 1e6);
}

// pcxagent's up() bound to a call that does nothing to the semaphore: a commonapi record is stored
// and the extern-API waiter is never released.
TEST(ArmServerRoadWait, AnExternApiWaiterNeverReleasedFailsItsStepAfterOneSecond) {
    ibv_test::TempDir dir;
    const std::string lib = dir.path() + "/lib";
    for (const char *sub : {"/modules", "/firmware"}) {
        fs::create_directories(lib + sub);
        fs::copy(std::string(PLATFORM_BINARY_DIR) + "/lib" + sub, lib + sub);
    }
    BindImportTo(lib + "/modules/pcxagent.ko", "up", "hk_current");

    // An unbounded wait would hang: the run is ended well past what it takes.
    const roads::RunResult r =
        roads::run_command("timeout 60 " + std::string(PLATFORM_BINARY_DIR) +
                           "/bin/arm-server --chips 1 --module-dir " + lib + "/modules 2>&1");

    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(
        r.out.find("arm-server: road pcxagent: commonapi store releases 0x31: 0x31 not released in 1 s, "
                   "store ret 15\n"
                   "arm-server: failed: road pcxagent: commonapi store releases 0x31\n"),
        std::string::npos)
        << r.out;
    // The waiter is ended one second of virtual time after the store.
    EXPECT_EQ(StampOf(r.printed, "[Can not get down interruptible semaphore.]") -
                  StampOf(r.printed, "[Write commonapi info[port5 link down] success"),
              1000000)
        << r.printed;
}

}  // namespace
