// The machine's consoles: the 80 x 25 screen behind gST->ConOut's simple text output protocol,
// which the code base's text-output PPI also writes on in PEI, and the graphics console's
// positioned prints. The firmware writes here; tests read through ConsoleView. Private to
// platform/uefi.
#ifndef UEFI_HOST_UNIVERSAL_CONSOLE_CONSOLE_H
#define UEFI_HOST_UNIVERSAL_CONSOLE_CONSOLE_H

#include <Uefi.h>
#include <uefi_host/console.h>

#include <string>
#include <vector>

namespace uefi_host {

class Consoles final : public ConsoleView {
  public:
    Consoles() = default;

    std::u16string row(int row) const override;
    const std::vector<std::u16string> &writes() const override { return writes_; }
    void set_screen_in_pei(bool on) override { screen_in_pei_ = on; }
    const std::vector<GraphicsText> &graphics_prints() const override { return graphics_prints_; }

    // --- The firmware's face of the text console.
    void put(const std::u16string &text);
    void clear();
    void move(int column, int row);
    int column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }
    bool screen_in_pei() const { return screen_in_pei_; }

    // --- The firmware's face of the graphics console.
    void add_graphics_print(GraphicsText text);

    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL con_out{};
    EFI_SIMPLE_TEXT_OUTPUT_MODE con_mode{};

  private:
    void next_row();

    std::vector<std::u16string> screen_ = std::vector<std::u16string>(kRows, std::u16string(kColumns, u' '));
    std::vector<std::u16string> writes_;
    int cursor_column_ = 0;
    int cursor_row_ = 0;
    bool screen_in_pei_ = true;
    std::vector<GraphicsText> graphics_prints_;
};

// The running machine's consoles.
Consoles &CurrentConsoles();

// gST->ConOut and StdErr.
void InitConsole(Consoles &console, EFI_SYSTEM_TABLE &st);

}  // namespace uefi_host

#endif
