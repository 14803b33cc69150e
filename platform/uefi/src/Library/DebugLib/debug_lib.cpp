// DebugLib: every line goes to the machine's debug log with its level.
#include "Core/Smm/processors.h"
#include "Library/DebugLib/debug_log.h"

#include <Library/DebugLib.h>
#include <Library/PrintLib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "vclock/clock.h"

VOID EFIAPI DebugVPrint(IN UINTN ErrorLevel, IN CONST CHAR8 *Format, IN VA_LIST VaListMarker) {
    CHAR8 buffer[MAX_DEBUG_MESSAGE_LENGTH];
    AsciiVSPrint(buffer, sizeof(buffer), Format, VaListMarker);
    if (auto *log = uefi_host::CurrentDebugLogOrNull()) {
        log->add_line(ErrorLevel, buffer);
    } else {
        std::fputs(buffer, stderr);
    }
}

VOID EFIAPI DebugPrint(IN UINTN ErrorLevel, IN CONST CHAR8 *Format, ...) {
    va_list args;
    va_start(args, Format);
    DebugVPrint(ErrorLevel, Format, args);
    va_end(args);
}

namespace {

// The file as the tree names it: the compiler had it as PLATFORM_SOURCE_DIR/DIR/FILE, or (from a
// cache that shares objects between checkouts) as ../../DIR/FILE.
const CHAR8 *TreePath(const CHAR8 *file) {
    constexpr std::size_t kRoot = sizeof(PLATFORM_SOURCE_DIR) - 1;
    if (std::strncmp(file, PLATFORM_SOURCE_DIR, kRoot) == 0 && file[kRoot] == '/') {
        return file + kRoot + 1;
    }
    for (;;) {
        if (std::strncmp(file, "../", 3) == 0) {
            file += 3;
        } else if (std::strncmp(file, "./", 2) == 0) {
            file += 2;
        } else {
            return file;
        }
    }
}

}  // namespace

VOID EFIAPI DebugAssert(IN CONST CHAR8 *FileName, IN UINTN LineNumber, IN CONST CHAR8 *Description) {
    CHAR8 where[MAX_DEBUG_MESSAGE_LENGTH];
    AsciiSPrint(where, sizeof(where), "%a(%d): %a", FileName != nullptr ? TreePath(FileName) : "?",
                static_cast<int>(LineNumber), Description != nullptr ? Description : "");
    CHAR8 buffer[MAX_DEBUG_MESSAGE_LENGTH];
    AsciiSPrint(buffer, sizeof(buffer), "ASSERT [%a] %a\n", "host", where);
    if (auto *log = uefi_host::CurrentDebugLogOrNull()) {
        log->add_assertion(where);
        log->add_line(DEBUG_ERROR, buffer);
    } else {
        std::fputs(buffer, stderr);
    }
}

namespace uefi_host {

std::vector<std::string> DebugView::texts() const {
    std::vector<std::string> out;
    for (const DebugLine &line : log()) {
        out.push_back(line.text);
    }
    return out;
}

const std::vector<DebugLine> &DebugLog::log() const {
    std::lock_guard<std::mutex> hold(lines_mutex_);
    flush_locked();
    return lines_;
}

void DebugLog::clear() {
    std::lock_guard<std::mutex> hold(lines_mutex_);
    held_.clear();
    lines_.clear();
}

void DebugLog::add_line(UINTN level, std::string text) {
    std::lock_guard<std::mutex> hold(lines_mutex_);
    if (OnSmmProcessor()) {
        // A processor runs its steps without letting the clock move, so the time cannot change
        // under it: the unlocked read is exact.
        held_.push_back(
            {vclock::Clock::instance().now_unlocked(), CurrentProcessor(), {level, std::move(text)}});
        return;
    }
    flush_locked();
    lines_.push_back({level, std::move(text)});
}

void DebugLog::add_assertion(std::string text) {
    std::lock_guard<std::mutex> hold(lines_mutex_);
    assertions_.push_back(std::move(text));
}

void DebugLog::flush() {
    std::lock_guard<std::mutex> hold(lines_mutex_);
    flush_locked();
}

void DebugLog::flush_locked() const {
    // Stable: one processor's lines at one time keep the order it printed them in.
    std::stable_sort(held_.begin(), held_.end(), [](const HeldLine &a, const HeldLine &b) {
        return a.time != b.time ? a.time < b.time : a.cpu < b.cpu;
    });
    for (HeldLine &held : held_) {
        lines_.push_back(std::move(held.line));
    }
    held_.clear();
}

}  // namespace uefi_host
