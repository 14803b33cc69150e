// The text console behind gST->ConOut: an 80 x 25 screen that keeps every string written.
#include "Universal/Console/console.h"

namespace uefi_host {

namespace {

EFI_STATUS EFIAPI ConReset(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, IN BOOLEAN) {
    CurrentConsoles().clear();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConOutputString(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, IN CHAR16 *String) {
    if (String == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    Consoles &console = CurrentConsoles();
    // The cursor is copied to Mode after the write, since drivers read their position there. The
    // column may read 80 after a full row, because the wrap waits for the next character.
    console.put(String);
    This->Mode->CursorColumn = console.column();
    This->Mode->CursorRow = console.cursor_row();
    return EFI_SUCCESS;
}

// Each non-null string counts as printable, with no check of its characters.
EFI_STATUS EFIAPI ConTestString(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, IN CHAR16 *String) {
    return String != nullptr ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI ConQueryMode(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, IN UINTN ModeNumber, OUT UINTN *Columns,
                               OUT UINTN *Rows) {
    // Mode 0 is the only mode, matching the MaxMode of 1 set in InitConsole.
    if (ModeNumber != 0) {
        return EFI_UNSUPPORTED;
    }
    if (Columns == nullptr || Rows == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *Columns = ConsoleView::kColumns;
    *Rows = ConsoleView::kRows;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConSetMode(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, IN UINTN ModeNumber) {
    return ModeNumber == 0 ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI ConSetAttribute(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, IN UINTN Attribute) {
    // The colour is only remembered in Mode; the screen holds characters without attributes.
    This->Mode->Attribute = static_cast<INT32>(Attribute);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConClearScreen(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This) {
    CurrentConsoles().clear();
    This->Mode->CursorColumn = 0;
    This->Mode->CursorRow = 0;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConSetCursorPosition(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, IN UINTN Column,
                                       IN UINTN Row) {
    // The range check belongs here because move() takes any position and put() indexes the screen
    // with it.
    if (Column >= static_cast<UINTN>(ConsoleView::kColumns) ||
        Row >= static_cast<UINTN>(ConsoleView::kRows)) {
        return EFI_UNSUPPORTED;
    }
    CurrentConsoles().move(static_cast<int>(Column), static_cast<int>(Row));
    This->Mode->CursorColumn = static_cast<INT32>(Column);
    This->Mode->CursorRow = static_cast<INT32>(Row);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConEnableCursor(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, IN BOOLEAN Visible) {
    This->Mode->CursorVisible = Visible;
    return EFI_SUCCESS;
}

}  // namespace

void InitConsole(Consoles &console, EFI_SYSTEM_TABLE &st) {
    // One mode, mode 0 current, light grey on black, cursor visible at the top left.
    console.con_mode = {1, 0, 0x07, 0, 0, TRUE};
    console.con_out = {ConReset,        ConOutputString,  ConTestString,  ConQueryMode,
                       ConSetMode,      ConSetAttribute,  ConClearScreen, ConSetCursorPosition,
                       ConEnableCursor, &console.con_mode};
    // Both outputs share one protocol inside the Consoles object, so error text lands on the same
    // screen, and the object must outlive the system table's use of it.
    st.ConOut = &console.con_out;
    st.StdErr = &console.con_out;
}

// A row outside the screen gives an empty string, while a blank row gives 80 spaces.
std::u16string Consoles::row(int row) const {
    return row >= 0 && row < kRows ? screen_[static_cast<std::size_t>(row)] : std::u16string();
}

// Clears the screen only; the log of written strings is kept.
void Consoles::clear() {
    for (auto &line : screen_) {
        line.assign(kColumns, u' ');
    }
    cursor_column_ = 0;
    cursor_row_ = 0;
}

void Consoles::move(int column, int row) {
    cursor_column_ = column;
    cursor_row_ = row;
}

// Moves down without touching the column. From row 24 the top row is dropped, a blank one is added
// at the bottom and the cursor stays on row 24.
void Consoles::next_row() {
    if (++cursor_row_ >= kRows) {
        screen_.erase(screen_.begin());
        screen_.emplace_back(kColumns, u' ');
        cursor_row_ = kRows - 1;
    }
}

void Consoles::put(const std::u16string &text) {
    // The string is logged whole, control characters included, before wrapping or scrolling
    // affects it.
    writes_.push_back(text);
    for (char16_t c : text) {
        if (c == u'\r') {
            cursor_column_ = 0;
        } else if (c == u'\n') {
            next_row();
        } else {
            // The wrap happens when the next character arrives, not when the row fills. After 80
            // characters the column is 80; the 81st goes to column 0 of the next row, while a CR
            // LF at that point moves down just one row.
            if (cursor_column_ >= kColumns) {
                cursor_column_ = 0;
                next_row();
            }
            screen_[static_cast<std::size_t>(cursor_row_)][static_cast<std::size_t>(cursor_column_++)] = c;
        }
    }
}

}  // namespace uefi_host
