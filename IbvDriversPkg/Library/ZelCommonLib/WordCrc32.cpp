// Word-wise checksum of the RAM backup: reflected CRC-32 table (polynomial 0x04C11DB7), one table
// step per little-endian 32-bit word with the whole word XORed in:
//   crc = Table[crc & 0xFF] ^ (crc >> 8) ^ word
// The step is linear, which is used twice for speed without changing a bit of the result:
// - four words are folded at once: with f(x) = Table[x & 0xFF] ^ (x >> 8),
//     crc' = f^4(crc) ^ f^3(w0) ^ f^2(w1) ^ f(w2) ^ w3,
//   and f^k of a word is a table lookup per absorbed byte (the slicing tables of the byte-wise CRC);
// - the buffer is cut into WORD_CRC_CHAINS runs checksummed side by side (the processor overlaps
//   their lookups), then joined: a run of n words moves the checksum before it by f^n, which is a
//   multiplication by x^(8n) modulo the polynomial.
#include <Library/ZelCommonLib.h>

#define WORD_CRC_POLY 0xEDB88320u
#define WORD_CRC_FOLD_BYTES 16
#define WORD_CRC_CHAINS 4

namespace {

inline UINT32 LoadWord(CONST UINT8 *Bytes) {
    return (UINT32)Bytes[0] | ((UINT32)Bytes[1] << 8) | ((UINT32)Bytes[2] << 16) | ((UINT32)Bytes[3] << 24);
}

// One 16-byte block into Crc; Table[k] holds a byte's contribution after k + 1 zero-byte steps.
inline __attribute__((always_inline)) UINT32 FoldBlock(CONST UINT32 (*Table)[256], UINT32 Crc,
                                                       CONST UINT8 *Block) {
    CONST UINT32 *T0 = Table[0];
    CONST UINT32 *T1 = Table[1];
    CONST UINT32 *T2 = Table[2];
    CONST UINT32 *T3 = Table[3];
    UINT32 W0 = LoadWord(Block);
    UINT32 W1 = LoadWord(Block + 4);
    UINT32 W2 = LoadWord(Block + 8);
    UINT32 W3 = LoadWord(Block + 12);
    UINT32 Words = T2[W0 & 0xFF] ^ T1[(W0 >> 8) & 0xFF] ^ T0[(W0 >> 16) & 0xFF] ^ (W0 >> 24) ^
                   T1[W1 & 0xFF] ^ T0[(W1 >> 8) & 0xFF] ^ (W1 >> 16) ^ T0[W2 & 0xFF] ^ (W2 >> 8) ^ W3;
    return T3[Crc & 0xFF] ^ T2[(Crc >> 8) & 0xFF] ^ T1[(Crc >> 16) & 0xFF] ^ T0[Crc >> 24] ^ Words;
}

// a * b modulo the polynomial, both in reflected form (x^0 is the top bit).
UINT32 MultModP(UINT32 A, UINT32 B) {
    UINT32 Product = 0;
    for (UINT32 Mask = 0x80000000u; Mask != 0; Mask >>= 1) {
        if ((A & Mask) != 0) {
            Product ^= B;
        }
        B = (B & 1) != 0 ? (B >> 1) ^ WORD_CRC_POLY : B >> 1;
    }
    return Product;
}

// f^Words(Crc): Words zero-byte steps, i.e. Crc * x^(8 * Words).
UINT32 AdvanceWords(UINT32 Crc, UINT64 Words) {
    UINT32 Power = 0x80000000u;  // x^0
    UINT32 Square = 0x00800000u;  // x^8
    while (Words != 0) {
        if ((Words & 1) != 0) {
            Power = MultModP(Power, Square);
        }
        Square = MultModP(Square, Square);
        Words >>= 1;
    }
    return MultModP(Power, Crc);
}

}  // namespace

UINT32 EFIAPI CalculateWordCrc32(IN CONST VOID *Data, IN UINTN Length) {
    if (Data == NULL || Length == 0) {
        return 0;
    }
    UINT32 Table[4][256];
    for (UINT32 Index = 0; Index < 256; Index++) {
        UINT32 Value = Index;
        for (UINT32 Bit = 0; Bit < 8; Bit++) {
            Value = (Value & 1) != 0 ? (Value >> 1) ^ WORD_CRC_POLY : Value >> 1;
        }
        Table[0][Index] = Value;
    }
    for (UINT32 Step = 1; Step < 4; Step++) {
        for (UINT32 Index = 0; Index < 256; Index++) {
            UINT32 Prev = Table[Step - 1][Index];
            Table[Step][Index] = (Prev >> 8) ^ Table[0][Prev & 0xFF];
        }
    }

    CONST UINT8 *Bytes = (CONST UINT8 *)Data;
    UINT32 Crc = 0xFFFFFFFFu;
    UINTN Offset = 0;

    UINTN RunBlocks = Length / WORD_CRC_FOLD_BYTES / WORD_CRC_CHAINS;
    if (RunBlocks != 0) {
        UINTN RunBytes = RunBlocks * WORD_CRC_FOLD_BYTES;
        UINT32 Chain[WORD_CRC_CHAINS];
        Chain[0] = Crc;
        for (UINT32 Run = 1; Run < WORD_CRC_CHAINS; Run++) {
            Chain[Run] = 0;  // a later run's start value is carried in by the join
        }
        for (UINTN Block = 0; Block < RunBytes; Block += WORD_CRC_FOLD_BYTES) {
            for (UINT32 Run = 0; Run < WORD_CRC_CHAINS; Run++) {
                Chain[Run] = FoldBlock(Table, Chain[Run], Bytes + Run * RunBytes + Block);
            }
        }
        Crc = Chain[0];
        for (UINT32 Run = 1; Run < WORD_CRC_CHAINS; Run++) {
            Crc = AdvanceWords(Crc, RunBytes / 4) ^ Chain[Run];
        }
        Offset = WORD_CRC_CHAINS * RunBytes;
    }
    while (Length - Offset >= WORD_CRC_FOLD_BYTES) {
        Crc = FoldBlock(Table, Crc, Bytes + Offset);
        Offset += WORD_CRC_FOLD_BYTES;
    }
    while (Offset < Length) {
        // A final partial word is taken with its missing bytes as zero: nothing past Length is read.
        UINT32 Word = 0;
        for (UINTN Byte = 0; Byte < 4 && Offset + Byte < Length; Byte++) {
            Word |= (UINT32)Bytes[Offset + Byte] << (8 * Byte);
        }
        Crc = Table[0][Crc & 0xFF] ^ (Crc >> 8) ^ Word;
        Offset += 4;
    }
    return Crc ^ 0xFFFFFFFFu;
}
