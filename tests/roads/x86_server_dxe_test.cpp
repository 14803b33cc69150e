// The x86-server runner end to end with the DXE drivers of the NIC, the TPM and the FDM records:
// one generated NIC address kept across boots and runs, the TPM items per --tpm, the PCIe records
// framed by their start and end in every boot.
#include <ibv_test/temp_dir.h>

#include <gtest/gtest.h>

#include "x86_server_run.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Per boot: its nic-mac address, the TPM items (byte 15 of each parameter request) and the type 5
// FDM phases, in order.
struct Boot {
    std::string mac;
    std::vector<int> tpm_items;
    std::vector<std::string> fdm_pcie;
};

std::vector<Boot> Boots(const RunnerOutput &r) {
    static const std::regex mac("^nic-mac (02-5A-3C(-[0-9A-F]{2}){3})$");
    std::vector<Boot> boots;
    for (const std::string &line : r.lines) {
        std::smatch m;
        if (line.rfind("x86-server: boot ", 0) == 0) {
            boots.emplace_back();
        } else if (boots.empty()) {
            continue;
        } else if (std::regex_match(line, m, mac)) {
            boots.back().mac = m[1];
        } else if (line.rfind("bmc-request 30 93 E1 B4 00 35 37 00 ", 0) == 0) {
            std::istringstream bytes(line.substr(std::string("bmc-request 30 93").size()));
            std::vector<int> b;
            for (std::string hex; bytes >> hex;) {
                b.push_back(std::stoi(hex, nullptr, 16));
            }
            EXPECT_EQ(b.size(), 67u) << line;
            boots.back().tpm_items.push_back(b.size() > 15 ? b[15] : -1);
        } else if (line.rfind("bmc-request 30 92 E1 B4 00 17 05 ", 0) == 0) {
            boots.back().fdm_pcie.push_back(
                line.substr(std::string("bmc-request 30 92 E1 B4 00 17 05 ").size(), 5));
        }
    }
    return boots;
}

void ExpectFramedPcieRecords(const Boot &b) {
    ASSERT_GE(b.fdm_pcie.size(), 2u);
    EXPECT_EQ(b.fdm_pcie.front(), "01 01");
    EXPECT_EQ(b.fdm_pcie.back(), "01 03");
}

TEST(X86ServerDxe, Tpm20TwoBootsKeepOneAddressAndReportFiveItemsEach) {
    ibv_test::TempDir state;
    RunnerOutput r = X86Server("--state " + state.path() + " --tpm tpm20 --boots 2");
    ASSERT_EQ(r.status, 0);
    auto boots = Boots(r);
    ASSERT_EQ(boots.size(), 2u);
    ASSERT_FALSE(boots[0].mac.empty());
    for (const Boot &b : boots) {
        EXPECT_EQ(b.mac, boots[0].mac);
        EXPECT_EQ(b.tpm_items, (std::vector<int>{3, 4, 5, 6, 2}));
        ExpectFramedPcieRecords(b);
    }
    // The address is in the NIC's flash: a later run on the same state is the same machine.
    EXPECT_EQ(std::filesystem::file_size(state.path() + "/nic-nvm"), 128u);
    RunnerOutput again = X86Server("--state " + state.path());
    ASSERT_EQ(again.status, 0);
    auto later = Boots(again);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].mac, boots[0].mac);
}

struct TpmCase {
    const char *option;
    std::vector<int> items;
};

class X86ServerTpm : public ::testing::TestWithParam<TpmCase> {};

TEST_P(X86ServerTpm, ItemsFollowTheBoardsTpm) {
    RunnerOutput r = X86Server(std::string("--tpm ") + GetParam().option);
    ASSERT_EQ(r.status, 0);
    auto boots = Boots(r);
    ASSERT_EQ(boots.size(), 1u);
    EXPECT_EQ(boots[0].tpm_items, GetParam().items);
    EXPECT_FALSE(boots[0].mac.empty());
    ExpectFramedPcieRecords(boots[0]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, X86ServerTpm,
                         ::testing::Values(TpmCase{"none", {}}, TpmCase{"tpm12", {3, 5}},
                                           TpmCase{"tcm", {3, 5, 4, 6, 2}}),
                         [](const auto &param_info) { return std::string(param_info.param.option); });

TEST(X86ServerDxe, UnknownTpmIsAUsageError) {
    RunnerOutput r = X86Server("--tpm tpm30");
    EXPECT_EQ(r.status, 2);
}

}  // namespace
