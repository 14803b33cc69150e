// Word-wise checksum of the RAM backup: reflected CRC-32 table (polynomial 0x04C11DB7), one table
// step per little-endian 32-bit word with the whole word XORed in.
#include <Library/ZelCommonLib.h>

UINT32 EFIAPI CalculateWordCrc32(IN CONST VOID *Data, IN UINTN Length) {
    if (Data == NULL || Length == 0) {
        return 0;
    }
    UINT32 Table[256];
    for (UINT32 Index = 0; Index < 256; Index++) {
        UINT32 Value = Index;
        for (UINT32 Bit = 0; Bit < 8; Bit++) {
            Value = (Value & 1) != 0 ? (Value >> 1) ^ 0xEDB88320u : Value >> 1;
        }
        Table[Index] = Value;
    }
    CONST UINT8 *Bytes = (CONST UINT8 *)Data;
    UINT32 Crc = 0xFFFFFFFFu;
    UINTN Offset = 0;
    while (Offset < Length) {
        // A final partial word is taken with its missing bytes as zero: nothing past Length is read.
        UINT32 Word = 0;
        for (UINTN Byte = 0; Byte < 4 && Offset + Byte < Length; Byte++) {
            Word |= (UINT32)Bytes[Offset + Byte] << (8 * Byte);
        }
        Crc = Table[Crc & 0xFF] ^ (Crc >> 8) ^ Word;
        Offset += 4;
    }
    return Crc ^ 0xFFFFFFFFu;
}
