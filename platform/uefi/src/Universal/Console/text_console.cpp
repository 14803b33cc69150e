// The text console behind gST->ConOut: an 80 x 25 screen model that keeps every string written.
#include "internal.h"

namespace uefi_host {

namespace {

EFI_STATUS EFIAPI ConReset(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, IN BOOLEAN) {
    Platform::current().console().clear();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConOutputString(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, IN CHAR16 *String) {
    if (String == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    ConsoleView console = Platform::current().console();
    console.put(String);
    This->Mode->CursorColumn = console.column();
    This->Mode->CursorRow = console.cursor_row();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConTestString(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, IN CHAR16 *String) {
    return String != nullptr ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI ConQueryMode(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *, IN UINTN ModeNumber, OUT UINTN *Columns,
                               OUT UINTN *Rows) {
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
    This->Mode->Attribute = static_cast<INT32>(Attribute);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConClearScreen(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This) {
    Platform::current().console().clear();
    This->Mode->CursorColumn = 0;
    This->Mode->CursorRow = 0;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConSetCursorPosition(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, IN UINTN Column,
                                       IN UINTN Row) {
    if (Column >= static_cast<UINTN>(ConsoleView::kColumns) ||
        Row >= static_cast<UINTN>(ConsoleView::kRows)) {
        return EFI_UNSUPPORTED;
    }
    Platform::current().console().move(static_cast<int>(Column), static_cast<int>(Row));
    This->Mode->CursorColumn = static_cast<INT32>(Column);
    This->Mode->CursorRow = static_cast<INT32>(Row);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConEnableCursor(IN EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *This, IN BOOLEAN Visible) {
    This->Mode->CursorVisible = Visible;
    return EFI_SUCCESS;
}

}  // namespace

void InitConsole(TextConsole &console, EFI_SYSTEM_TABLE &st) {
    console.con_mode = {1, 0, 0x07, 0, 0, TRUE};
    console.con_out = {ConReset,        ConOutputString,  ConTestString,  ConQueryMode,
                       ConSetMode,      ConSetAttribute,  ConClearScreen, ConSetCursorPosition,
                       ConEnableCursor, &console.con_mode};
    st.ConOut = &console.con_out;
    st.StdErr = &console.con_out;
}

std::u16string ConsoleView::row(int row) const {
    return row >= 0 && row < kRows ? platform_->screen_[static_cast<std::size_t>(row)] : std::u16string();
}

const std::vector<std::u16string> &ConsoleView::writes() const {
    return platform_->console_writes_;
}

void ConsoleView::clear() {
    for (auto &line : platform_->screen_) {
        line.assign(kColumns, u' ');
    }
    platform_->cursor_column_ = 0;
    platform_->cursor_row_ = 0;
}

void ConsoleView::move(int column, int row) {
    platform_->cursor_column_ = column;
    platform_->cursor_row_ = row;
}

int ConsoleView::column() const {
    return platform_->cursor_column_;
}

int ConsoleView::cursor_row() const {
    return platform_->cursor_row_;
}

void ConsoleView::put(const std::u16string &text) {
    Platform &p = *platform_;
    p.console_writes_.push_back(text);
    auto next_row = [&p] {
        if (++p.cursor_row_ >= kRows) {
            p.screen_.erase(p.screen_.begin());
            p.screen_.emplace_back(kColumns, u' ');
            p.cursor_row_ = kRows - 1;
        }
    };
    for (char16_t c : text) {
        if (c == u'\r') {
            p.cursor_column_ = 0;
        } else if (c == u'\n') {
            next_row();
        } else {
            if (p.cursor_column_ >= kColumns) {
                p.cursor_column_ = 0;
                next_row();
            }
            p.screen_[static_cast<std::size_t>(p.cursor_row_)][static_cast<std::size_t>(p.cursor_column_++)] =
                c;
        }
    }
}

void ConsoleView::set_screen_in_pei(bool on) {
    platform_->screen_in_pei_ = on;
}

bool ConsoleView::screen_in_pei() const {
    return platform_->screen_in_pei_;
}

}  // namespace uefi_host
