// Harness view of the machine's consoles: the text console behind gST->ConOut (an 80 x 25 screen
// and every string written to it), which the code base's text-output PPI also writes on in PEI,
// and the graphics console's positioned prints.
#ifndef UEFI_HOST_CONSOLE_H
#define UEFI_HOST_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

class Platform;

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

    explicit ConsoleView(Platform &platform) : platform_(&platform) {}

    // --- The text console.
    std::u16string row(int row) const;
    const std::vector<std::u16string> &writes() const;
    void put(const std::u16string &text);
    void clear();
    void move(int column, int row);
    int column() const;
    int cursor_row() const;

    // --- The code base's text-output PPI in PEI writes on this screen; off: no such PPI.
    void set_screen_in_pei(bool on);
    bool screen_in_pei() const;

    // --- The graphics console: every positioned print, in order.
    const std::vector<GraphicsText> &graphics_prints() const;
    void add_graphics_print(GraphicsText text);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
