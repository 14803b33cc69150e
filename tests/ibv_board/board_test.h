// Helpers shared by the board library tests.
#ifndef IBV_BOARD_TEST_H
#define IBV_BOARD_TEST_H

#include <Library/BaseLib.h>
#include <Library/BoardPlatformLib.h>
#include <Library/HobLib.h>

#include <ibv_test/machine.h>

#include <array>
#include <cstring>
#include <vector>

namespace ibv_board_test {

using Bytes_t = std::vector<std::uint8_t>;

inline std::array<std::uint8_t, 18> Raw(const PCIE_CARD_DESCRIPTOR &d) {
    std::array<std::uint8_t, 18> out{};
    std::memcpy(out.data(), &d, sizeof(d));
    return out;
}

// The card-id HOBs in list order: descriptor bytes and id.
inline std::vector<Bytes_t> CardHobs() {
    std::vector<Bytes_t> out;
    EFI_PEI_HOB_POINTERS hob;
    hob.Raw = static_cast<UINT8 *>(GetFirstGuidHob(&gPcieCardBoardIdHobGuid));
    while (hob.Raw != nullptr) {
        // HOB lengths are rounded up to 8 bytes; the record is the first 19.
        auto *data = static_cast<std::uint8_t *>(GET_GUID_HOB_DATA(hob));
        EXPECT_GE(GET_GUID_HOB_DATA_SIZE(hob), sizeof(PCIE_CARD_BOARD_ID_HOB_DATA));
        out.emplace_back(data, data + sizeof(PCIE_CARD_BOARD_ID_HOB_DATA));
        hob.Raw = static_cast<UINT8 *>(GetNextGuidHob(&gPcieCardBoardIdHobGuid, GET_NEXT_HOB(hob)));
    }
    return out;
}

// Records whether interrupts were enabled at each access to the CMOS ports.
class CmosInterruptProbe {
  public:
    explicit CmosInterruptProbe(hwbus::Bus &io) : io_(io) {
        id_ = io_.add_interceptor([this](bool, std::uint64_t addr, unsigned, std::uint64_t *) {
            if (addr >= 0x70 && addr <= 0x73) {
                states_.push_back(GetInterruptState() != FALSE);
            }
            return false;
        });
    }
    ~CmosInterruptProbe() { io_.remove_interceptor(id_); }
    const std::vector<bool> &states() const { return states_; }

  private:
    hwbus::Bus &io_;
    int id_;
    std::vector<bool> states_;
};

}  // namespace ibv_board_test

#endif
