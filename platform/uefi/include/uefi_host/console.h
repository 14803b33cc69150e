// Harness view of the machine's consoles: the text console behind gST->ConOut (an 80 x 25 screen
// and every string written to it), which the code base's text-output PPI also writes on in PEI,
// and the graphics console's positioned prints. The firmware writes through the consoles' own face,
// private to platform/uefi; this is what a test reads.
#ifndef UEFI_HOST_CONSOLE_H
#define UEFI_HOST_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

// One positioned print on the graphics console; colours as 0xRRGGBB.
struct GraphicsText {
    std::size_t x, y;
    std::uint32_t foreground, background;
    std::u16string text;
};

class ConsoleView {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    ConsoleView(const ConsoleView &) = delete;
    ConsoleView &operator=(const ConsoleView &) = delete;

    // --- The text console: a row of the screen (empty outside it), and every string written.
    virtual std::u16string row(int row) const = 0;
    virtual const std::vector<std::u16string> &writes() const = 0;

    // --- The code base's text-output PPI in PEI writes on this screen; off: no such PPI.
    virtual void set_screen_in_pei(bool on) = 0;

    // --- The graphics console: every positioned print, in order.
    virtual const std::vector<GraphicsText> &graphics_prints() const = 0;

  protected:
    ConsoleView() = default;
    ~ConsoleView() = default;
};

}  // namespace uefi_host

#endif
