// PostCodeLib on the I/O port the board's POST code display listens on.
#include <Library/IoLib.h>
#include <Library/PostCodeLib.h>

UINT32 EFIAPI PostCode(IN UINT32 Value) {
    IoWrite8(POST_CODE_PORT, static_cast<UINT8>(Value));
    return Value;
}
