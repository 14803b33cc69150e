// The POST code display on I/O port 0x80: it latches every byte written.
// Test face: the codes in the order written.
#ifndef X86_BOARD_POST_CODE_PORT_H
#define X86_BOARD_POST_CODE_PORT_H

#include <hwbus/bus.h>

#include <cstdint>
#include <vector>

namespace x86_board {

class PostCodePort : public hwbus::Device {
  public:
    static constexpr std::uint64_t kPort = 0x80;

    std::uint64_t read(std::uint64_t, unsigned width) override { return width == 1 ? last_ : ~0ULL; }
    void write(std::uint64_t, unsigned width, std::uint64_t value) override {
        if (width == 1) {
            last_ = static_cast<std::uint8_t>(value);
            codes_.push_back(last_);
        }
    }

    const std::vector<std::uint8_t> &codes() const { return codes_; }
    void clear() { codes_.clear(); }

  private:
    std::uint8_t last_ = 0;
    std::vector<std::uint8_t> codes_;
};

}  // namespace x86_board

#endif
