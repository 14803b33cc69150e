// What a module may reach: kernel symbols and earlier modules' exports, nothing else of the process;
// what it may export: names nobody owns yet; and how imports and references keep a module loaded.
#include <dlfcn.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

class ModuleBoundaryTest : public ::testing::Test {
  protected:
    // The kernel is built on this SoC's bus, so the SoC must be declared first: members are
    // constructed in order and destroyed in reverse, which keeps the bus alive for as long as the
    // kernel.
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

// A module whose load must be refused, and the symbol the log must blame, spelled as the linker
// sees it: C++ names are mangled, so operator new(unsigned long) is _Znwm.
struct OutsideCall {
    const char *module;
    const char *symbol;
};

// GoogleTest finds this overload by argument-dependent lookup and describes a parameter by its
// module name instead of dumping the struct's bytes.
void PrintTo(const OutsideCall &c, std::ostream *os) {
    *os << c.module;
}

class OutsideCallTest : public ModuleBoundaryTest, public ::testing::WithParamInterface<OutsideCall> {};

TEST_P(OutsideCallTest, IsAnUnknownSymbolAndTheModuleNeverRuns) {
    const OutsideCall &c = GetParam();
    EXPECT_EQ(kernel.insmod(c.module), -ENOENT);
    EXPECT_TRUE(kernel.modules().empty());
    // The whole log is compared, so a line printed by the module's init would fail the test as
    // surely as a missing refusal.
    EXPECT_EQ(hk::log_lines(), (std::vector<hk::LogLine>{{4, std::string(c.module) + ": Unknown symbol " +
                                                                 c.symbol + " (err -2)"}}));
}

// The name generator drops the 16 characters of "hk_test_outside_", so hk_test_outside_malloc runs
// as "malloc" and the weak variant as "weak_malloc"; suffixes must stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(Calls, OutsideCallTest,
                         ::testing::Values(OutsideCall{"hk_test_outside_malloc", "malloc"},
                                           OutsideCall{"hk_test_outside_printf", "printf"},
                                           OutsideCall{"hk_test_outside_pthread", "pthread_create"},
                                           OutsideCall{"hk_test_outside_harness", "_ZN2hk9clear_logEv"},
                                           OutsideCall{"hk_test_outside_operator_new", "_Znwm"},
                                           OutsideCall{"hk_test_outside_weak_malloc", "malloc"}),
                         [](const auto &p) { return std::string(p.param.module).substr(16); });

struct DuplicateExport {
    const char *first;  // loaded before, or empty
    const char *module;
    // The complete text of the single error line (level 3) that the refused load logs.
    const char *line;
};

void PrintTo(const DuplicateExport &c, std::ostream *os) {
    *os << c.module;
}

class DuplicateExportTest : public ModuleBoundaryTest,
                            public ::testing::WithParamInterface<DuplicateExport> {};

// Loads the owner, if the row has one, then the module that claims the same name, and checks that
// the refusal changed neither the module list nor the address the symbol resolves to.
TEST_P(DuplicateExportTest, FailsTheSecondLoadAndKeepsTheOwner) {
    const DuplicateExport &c = GetParam();
    std::vector<std::string> before;
    if (*c.first != '\0') {
        ASSERT_EQ(kernel.insmod(c.first), 0);
        before.push_back(c.first);
    }
    void *owned = kernel.symbol("hk_test_answer");
    // Drops whatever the owner's load logged, so that the exact comparison below sees the second
    // load alone.
    hk::clear_log();

    EXPECT_EQ(kernel.insmod(c.module), -ENOEXEC);
    EXPECT_EQ(hk::log_lines(), (std::vector<hk::LogLine>{{3, c.line}}));
    EXPECT_EQ(kernel.modules(), before);
    EXPECT_EQ(kernel.symbol("hk_test_answer"), owned);
}

// The first two rows are one pair in both orders: the module loaded first owns the name, whichever
// it is. The generator drops the 8 characters of "hk_test_".
INSTANTIATE_TEST_SUITE_P(
    Owners, DuplicateExportTest,
    ::testing::Values(
        DuplicateExport{
            "hk_test_exporter", "hk_test_dup_module_export",
            "hk_test_dup_module_export: exports duplicate symbol hk_test_answer (owned by hk_test_exporter)"},
        DuplicateExport{
            "hk_test_dup_module_export", "hk_test_exporter",
            "hk_test_exporter: exports duplicate symbol hk_test_answer (owned by hk_test_dup_module_export)"},
        DuplicateExport{"", "hk_test_dup_kernel_export",
                        "hk_test_dup_kernel_export: exports duplicate symbol strim (owned by kernel)"}),
    [](const auto &p) { return std::string(p.param.module).substr(8); });

// Each import nothing provides is named, in the kernel's lines and in the one refusal, in the same
// order (the file's).
TEST_F(ModuleBoundaryTest, EveryImportNothingProvidesIsNamed) {
    std::string refused;
    EXPECT_EQ(kernel.insmod("hk_test_unknown_imports", {}, &refused), -ENOENT);
    EXPECT_TRUE(kernel.modules().empty());
    const std::vector<hk::LogLine> lines = hk::log_lines();
    const std::string line_start = "hk_test_unknown_imports: Unknown symbol ";
    // The order of the two lines is left open here; it is read from the log below and the refusal
    // is held to the same one. This has to be an ASSERT, since named[0] and named[1] need both
    // lines to exist.
    ASSERT_THAT(lines, ::testing::UnorderedElementsAre(
                           hk::LogLine{4, line_start + "hk_test_nowhere_first (err -2)"},
                           hk::LogLine{4, line_start + "hk_test_nowhere_second (err -2)"}));
    std::vector<std::string> named;
    for (const hk::LogLine &l : lines) {
        // The 9 is the length of " (err -2)": cutting it and the common start leaves just the
        // symbol, such as hk_test_nowhere_first.
        named.push_back(l.text.substr(line_start.size(), l.text.size() - line_start.size() - 9));
    }
    EXPECT_EQ(refused, std::string(PLATFORM_MODULE_DIR) + "/hk_test_unknown_imports.ko imports " + named[0] +
                           ", " + named[1] + ", which neither the kernel nor a module loaded before exports");
}

// The dynamic loader's words name the module's own file, not the copy the loader gave it.
TEST_F(ModuleBoundaryTest, TheDynamicLoadersRefusalNamesTheModulesFile) {
    std::string refused;
    EXPECT_EQ(kernel.insmod("hk_test_nodlopen", {}, &refused), -ENOEXEC);
    EXPECT_TRUE(kernel.modules().empty());
    const std::string file = std::string(PLATFORM_MODULE_DIR) + "/hk_test_nodlopen.ko";
    // The path is expected twice, first from the harness's own prefix and then inside the loader's
    // message.
    EXPECT_EQ(refused, file + " did not load: " + file + ": shared object cannot be dlopen()ed");
}

// An undefined weak symbol resolves to null instead of failing the load, so the module runs and
// can test for it.
TEST_F(ModuleBoundaryTest, AWeakImportNothingProvidesStaysNull) {
    EXPECT_EQ(kernel.insmod("hk_test_weak_import"), 0);
    EXPECT_EQ(hk::log_text(), "weak: absent\n");
}

TEST_F(ModuleBoundaryTest, AnExportIsFreeAgainOnceItsOwnerIsGone) {
    ASSERT_EQ(kernel.insmod("hk_test_exporter"), 0);
    ASSERT_EQ(kernel.rmmod("hk_test_exporter"), 0);
    // This module exports hk_test_answer as well, and would get -ENOEXEC if the removed exporter
    // still owned the name.
    EXPECT_EQ(kernel.insmod("hk_test_dup_module_export"), 0);
}

TEST_F(ModuleBoundaryTest, KallsymsFindsKernelAndModuleSymbolsOnly) {
    ASSERT_EQ(kernel.insmod("ksafemem"), 0);
    struct Case {
        const char *name;
        bool found;
    };
    // malloc, printf and pthread_create do exist in this process, so a lookup that fell through to
    // the process's own symbols would find them. The same goes for the harness's clear_log.
    for (const Case &c : {Case{"printk", true}, Case{"kmalloc", true}, Case{"memcpy", true},
                          Case{"memcpy_s", true}, Case{"malloc", false}, Case{"printf", false},
                          Case{"pthread_create", false}, Case{"_ZN2hk9clear_logEv", false},
                          Case{"_ZN2hk6detail5stateEv", false}, Case{"init_module", false}}) {
        EXPECT_EQ(kernel.symbol(c.name) != nullptr, c.found) << c.name;
    }
}

TEST_F(ModuleBoundaryTest, TheKernelKeepsItsInternalsToItself) {
    // The runtime's own state is not reachable from outside the kernel library; its API and the
    // harness are.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_ZN2hk6detail5stateEv"), nullptr);
    // These two lookups must succeed: they show that dlsym does see the kernel library and the
    // harness, so the null above means a hidden symbol and not a search that finds nothing.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "kmalloc"), nullptr);
    EXPECT_NE(dlsym(RTLD_DEFAULT, "_ZN2hk9clear_logEv"), nullptr);
}

TEST_F(ModuleBoundaryTest, AnImporterPinsTheModuleItImportsFrom) {
    ASSERT_EQ(kernel.insmod("hk_test_exporter"), 0);
    ASSERT_EQ(kernel.insmod("hk_test_importer"), 0);
    // Clears the loading messages, so the log compared below can only hold what the removals
    // print.
    hk::clear_log();

    EXPECT_EQ(kernel.rmmod("hk_test_exporter"), -EBUSY);
    EXPECT_EQ(kernel.modules(), (std::vector<std::string>{"hk_test_exporter", "hk_test_importer"}));
    EXPECT_EQ(hk::log_text(), "");  // its exit never ran

    // Removal has to run from importer to exporter; once the importer is gone its pin is too, and
    // the same rmmod that gave -EBUSY succeeds.
    ASSERT_EQ(kernel.rmmod("hk_test_importer"), 0);
    EXPECT_EQ(kernel.rmmod("hk_test_exporter"), 0);
    EXPECT_EQ(hk::log_text(), "exporter: exit\n");
}

// A load refused for an unknown symbol must give back any reference it took on the exporter, or
// this rmmod would return -EBUSY as in the test above.
TEST_F(ModuleBoundaryTest, AFailedImporterLeavesNoPin) {
    ASSERT_EQ(kernel.insmod("hk_test_exporter"), 0);
    ASSERT_EQ(kernel.insmod("hk_test_hidden_importer"), -ENOENT);
    EXPECT_EQ(kernel.rmmod("hk_test_exporter"), 0);
}

TEST_F(ModuleBoundaryTest, NoReferenceOnceExitHasStarted) {
    ASSERT_EQ(kernel.insmod("hk_test_going"), 0);
    EXPECT_EQ(kernel.rmmod("hk_test_going"), 0);
    // The log is not cleared between load and removal, so it holds both attempts in order: taking
    // a reference works during init (1) and is refused once exit is running (0).
    EXPECT_EQ(hk::log_text(), "going: get in init 1\ngoing: get in exit 0\n");
    EXPECT_FALSE(kernel.loaded("hk_test_going"));
}

}  // namespace
