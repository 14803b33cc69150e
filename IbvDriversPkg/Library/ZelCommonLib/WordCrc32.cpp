// Word-wise checksum of the RAM backup: reflected CRC-32 table (polynomial 0x04C11DB7), one table
// step per little-endian 32-bit word with the whole word XORed in:
//   crc = Table[crc & 0xFF] ^ (crc >> 8) ^ word
// A table step is a multiplication by x^8 modulo the polynomial, so over n words
//   crc_n = crc_0 * x^(8n) + sum over k of word_k * x^(8(n - 1 - k))   (mod P),
// and the checksum is computed in any grouping that keeps this sum, without changing a bit:
// - table path: four words are folded at once, with f(x) = Table[x & 0xFF] ^ (x >> 8),
//     crc' = f^4(crc) ^ f^3(w0) ^ f^2(w1) ^ f(w2) ^ w3,
//   f^k of a word being a table lookup per absorbed byte (the slicing tables of the byte-wise CRC);
//   the buffer is cut into WORD_CRC_CHAINS runs checksummed side by side (the processor overlaps
//   their lookups), then joined: a run of n words moves the checksum before it by x^(8n);
// - carry-less multiplication path: the words k = r, r + 4, r + 8, ... (r = 0..3) sit 32 bits apart
//   in the sum, so each such stream is an ordinary dense polynomial G_r, and
//     sum = G_0 * x^24 + G_1 * x^16 + G_2 * x^8 + G_3.
//   A 64-byte block is transposed so that vector r holds four words of stream r, and each stream
//   is folded 128 bits at a time with PCLMULQDQ, as the byte-wise CRC-32 is folded.
#include "WordCrc32Path.h"

#include <Library/SynchronizationLib.h>
#include <Library/ZelCommonLib.h>

#include <cpuid.h>
#include <immintrin.h>

#define WORD_CRC_POLY              0xEDB88320u
#define WORD_CRC_FOLD_BYTES        16
#define WORD_CRC_CHAINS            4
#define WORD_CRC_CLMUL_BLOCK_BYTES 64
// Below this the reduction of the four streams costs more than the table path.
#define WORD_CRC_CLMUL_MIN_BYTES 256
#define WORD_CRC_CLMUL_TARGET    __attribute__ ((target ("pclmul")))
#define WORD_CRC_PATH_UNKNOWN    0xFFFFFFFFu

// Folding a 128-bit accumulator A = L * x^64 + H forward by 128 bits: A * x^128 = L * x^192 +
// H * x^128. In a register, bit j holds x^(127 - j), so the low quadword is L. PCLMULQDQ of two
// reflected 64-bit operands puts x^(126 - i) in bit i, one place short of that register form, and a
// constant K in the low 32 bits of its quadword stands for K * x^32: the product stands for
// operand * K * x^33, hence K = x^(192 - 33) for L and x^(128 - 33) for H, modulo the polynomial in
// reflected form (x^0 is the top bit). One step of x on from them they are x^160 and x^96, the
// usual reflected CRC-32 folding constants 0x1751997D0 and 0x0CCAA009E shifted right by one.
#define WORD_CRC_FOLD_LOW  0xAE689191ull // x^159 mod P
#define WORD_CRC_FOLD_HIGH 0xCCAA009Eull // x^95 mod P

STATIC inline UINT32
LoadWord (CONST UINT8 *Bytes)
{
  return (UINT32)Bytes[0] | ((UINT32)Bytes[1] << 8) | ((UINT32)Bytes[2] << 16) | ((UINT32)Bytes[3] << 24);
}

// f^4(Crc); Table[k] holds a byte's contribution after k + 1 zero-byte steps.
STATIC inline __attribute__ ((always_inline)) UINT32
AdvanceFourSteps (CONST UINT32 (*Table)[256], UINT32 Crc)
{
  return Table[3][Crc & 0xFF] ^ Table[2][(Crc >> 8) & 0xFF] ^ Table[1][(Crc >> 16) & 0xFF] ^ Table[0][Crc >> 24];
}

// f^3(W0) ^ f^2(W1) ^ f(W2) ^ W3: four words as the last four of a run.
STATIC inline __attribute__ ((always_inline)) UINT32
JoinFourWords (CONST UINT32 (*Table)[256], UINT32 W0, UINT32 W1, UINT32 W2, UINT32 W3)
{
  CONST UINT32 *T0 = Table[0];
  CONST UINT32 *T1 = Table[1];
  CONST UINT32 *T2 = Table[2];
  return T2[W0 & 0xFF] ^ T1[(W0 >> 8) & 0xFF] ^ T0[(W0 >> 16) & 0xFF] ^ (W0 >> 24) ^ T1[W1 & 0xFF]
         ^ T0[(W1 >> 8) & 0xFF] ^ (W1 >> 16) ^ T0[W2 & 0xFF] ^ (W2 >> 8) ^ W3;
}

// One 16-byte block into Crc.
STATIC inline __attribute__ ((always_inline)) UINT32
FoldBlock (CONST UINT32 (*Table)[256], UINT32 Crc, CONST UINT8 *Block)
{
  return AdvanceFourSteps (Table, Crc)
         ^ JoinFourWords (Table, LoadWord (Block), LoadWord (Block + 4), LoadWord (Block + 8), LoadWord (Block + 12));
}

// a * b modulo the polynomial, both in reflected form.
STATIC UINT32
MultModP (UINT32 A, UINT32 B)
{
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
STATIC UINT32
AdvanceWords (UINT32 Crc, UINT64 Words)
{
  UINT32 Power = 0x80000000u;  // x^0
  UINT32 Square = 0x00800000u; // x^8
  while (Words != 0) {
    if ((Words & 1) != 0) {
      Power = MultModP (Power, Square);
    }
    Square = MultModP (Square, Square);
    Words >>= 1;
  }
  return MultModP (Power, Crc);
}

// Continues Crc over Length bytes with the tables.
STATIC UINT32
ContinueByTable (CONST UINT32 (*Table)[256], UINT32 Crc, CONST UINT8 *Bytes, UINTN Length)
{
  UINTN Offset = 0;
  UINTN RunBlocks = Length / WORD_CRC_FOLD_BYTES / WORD_CRC_CHAINS;
  if (RunBlocks != 0) {
    UINTN        RunBytes = RunBlocks * WORD_CRC_FOLD_BYTES;
    CONST UINT8 *Run0 = Bytes;
    CONST UINT8 *Run1 = Run0 + RunBytes;
    CONST UINT8 *Run2 = Run1 + RunBytes;
    CONST UINT8 *Run3 = Run2 + RunBytes;
    // One local per run, written out, so that the chains stay in registers from block to block.
    UINT32 Chain0 = Crc;
    UINT32 Chain1 = 0; // a later run's start value is carried in by the join
    UINT32 Chain2 = 0;
    UINT32 Chain3 = 0;
    for (UINTN Block = 0; Block < RunBytes; Block += WORD_CRC_FOLD_BYTES) {
      Chain0 = FoldBlock (Table, Chain0, Run0 + Block);
      Chain1 = FoldBlock (Table, Chain1, Run1 + Block);
      Chain2 = FoldBlock (Table, Chain2, Run2 + Block);
      Chain3 = FoldBlock (Table, Chain3, Run3 + Block);
    }
    Crc = AdvanceWords (Chain0, RunBytes / 4) ^ Chain1;
    Crc = AdvanceWords (Crc, RunBytes / 4) ^ Chain2;
    Crc = AdvanceWords (Crc, RunBytes / 4) ^ Chain3;
    Offset = WORD_CRC_CHAINS * RunBytes;
  }
  while (Length - Offset >= WORD_CRC_FOLD_BYTES) {
    Crc = FoldBlock (Table, Crc, Bytes + Offset);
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
  return Crc;
}

// A 64-byte block as four vectors, S<r> holding words r, r + 4, r + 8 and r + 12.
typedef struct {
  __m128i S0;
  __m128i S1;
  __m128i S2;
  __m128i S3;
} WORD_CRC_STREAMS;

STATIC WORD_CRC_CLMUL_TARGET inline __attribute__ ((always_inline)) WORD_CRC_STREAMS
       LoadStreams (CONST UINT8 *Block)
{
  __m128i          V0 = _mm_loadu_si128 ((CONST __m128i *)(CONST VOID *)Block);
  __m128i          V1 = _mm_loadu_si128 ((CONST __m128i *)(CONST VOID *)(Block + 16));
  __m128i          V2 = _mm_loadu_si128 ((CONST __m128i *)(CONST VOID *)(Block + 32));
  __m128i          V3 = _mm_loadu_si128 ((CONST __m128i *)(CONST VOID *)(Block + 48));
  __m128i          Low01 = _mm_unpacklo_epi32 (V0, V1);
  __m128i          Low23 = _mm_unpacklo_epi32 (V2, V3);
  __m128i          High01 = _mm_unpackhi_epi32 (V0, V1);
  __m128i          High23 = _mm_unpackhi_epi32 (V2, V3);
  WORD_CRC_STREAMS Streams;
  Streams.S0 = _mm_unpacklo_epi64 (Low01, Low23);
  Streams.S1 = _mm_unpackhi_epi64 (Low01, Low23);
  Streams.S2 = _mm_unpacklo_epi64 (High01, High23);
  Streams.S3 = _mm_unpackhi_epi64 (High01, High23);
  return Streams;
}

// Acc folded 128 bits on, with the stream's next 128 bits added.
STATIC WORD_CRC_CLMUL_TARGET inline __attribute__ ((always_inline)) __m128i
       FoldStream (__m128i Acc, __m128i Fold, __m128i Next)
{
  return _mm_xor_si128 (_mm_xor_si128 (_mm_clmulepi64_si128 (Acc, Fold, 0x00), _mm_clmulepi64_si128 (Acc, Fold, 0x11)),
                        Next);
}

// A stream's 128 bits are four dense words (first word highest), reduced by table steps.
STATIC inline UINT32
ReduceStream (CONST UINT32 (*Table)[256], __m128i Acc)
{
  UINT32 Words[4];
  _mm_storeu_si128 ((__m128i *)(VOID *)Words, Acc);
  UINT32 Value = Words[0];
  for (UINT32 Word = 1; Word < 4; Word++) {
    Value = AdvanceFourSteps (Table, Value) ^ Words[Word];
  }
  return Value;
}

// Crc continued over Blocks whole 64-byte blocks (at least one).
STATIC WORD_CRC_CLMUL_TARGET UINT32
FoldBlocksByClmul (CONST UINT32 (*Table)[256], UINT32 Crc, CONST UINT8 *Bytes, UINTN Blocks)
{
  CONST __m128i    Fold = _mm_set_epi64x ((INT64)WORD_CRC_FOLD_HIGH, (INT64)WORD_CRC_FOLD_LOW);
  WORD_CRC_STREAMS First = LoadStreams (Bytes);
  // One local per stream, written out, so that the accumulators stay in registers from block to
  // block. Crc * x^(8n) is Crc * x^8 added to the first word, f(Crc) ^ w0.
  __m128i Acc0 = _mm_xor_si128 (First.S0, _mm_cvtsi32_si128 ((INT32)(Table[0][Crc & 0xFF] ^ (Crc >> 8))));
  __m128i Acc1 = First.S1;
  __m128i Acc2 = First.S2;
  __m128i Acc3 = First.S3;
  for (UINTN Block = 1; Block < Blocks; Block++) {
    WORD_CRC_STREAMS Next = LoadStreams (Bytes + Block * WORD_CRC_CLMUL_BLOCK_BYTES);
    Acc0 = FoldStream (Acc0, Fold, Next.S0);
    Acc1 = FoldStream (Acc1, Fold, Next.S1);
    Acc2 = FoldStream (Acc2, Fold, Next.S2);
    Acc3 = FoldStream (Acc3, Fold, Next.S3);
  }
  // The streams join as the four words of one block.
  return JoinFourWords (Table, ReduceStream (Table, Acc0), ReduceStream (Table, Acc1), ReduceStream (Table, Acc2),
                        ReduceStream (Table, Acc3));
}

// The path CalculateWordCrc32 takes on this processor, WORD_CRC_PATH_UNKNOWN until first asked.
STATIC UINT32 mWordCrc32Path = WORD_CRC_PATH_UNKNOWN;

BOOLEAN EFIAPI
WordCrc32ClmulSupported (VOID)
{
  UINT32 Eax;
  UINT32 Ebx;
  UINT32 Ecx;
  UINT32 Edx;
  if (__get_cpuid (1, &Eax, &Ebx, &Ecx, &Edx) == 0) {
    return FALSE;
  }
  return (Ecx & bit_PCLMUL) != 0;
}

UINT32 EFIAPI
CalculateWordCrc32ByPath (IN CONST VOID *Data, IN UINTN Length, IN WORD_CRC32_PATH Path)
{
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
  UINT32       Crc = 0xFFFFFFFFu;
  UINTN        Offset = 0;
  if (Path == WordCrc32ByClmul && Length >= WORD_CRC_CLMUL_MIN_BYTES) {
    UINTN Blocks = Length / WORD_CRC_CLMUL_BLOCK_BYTES;
    Crc = FoldBlocksByClmul (Table, Crc, Bytes, Blocks);
    Offset = Blocks * WORD_CRC_CLMUL_BLOCK_BYTES;
  }
  Crc = ContinueByTable (Table, Crc, Bytes + Offset, Length - Offset);
  return Crc ^ 0xFFFFFFFFu;
}

UINT32 EFIAPI
CalculateWordCrc32 (IN CONST VOID *Data, IN UINTN Length)
{
  // CPUID can cost as much as checksumming a MiB (it traps under a hypervisor), so it is asked
  // once. Processors checksumming side by side may each ask and store the same answer.
  // The compare-exchanges read the cached answer, and store it only over the unknown mark.
  UINT32 Path = InterlockedCompareExchange32 (&mWordCrc32Path, WORD_CRC_PATH_UNKNOWN, WORD_CRC_PATH_UNKNOWN);
  if (Path == WORD_CRC_PATH_UNKNOWN) {
    Path = WordCrc32ClmulSupported () ? WordCrc32ByClmul : WordCrc32ByTable;
    InterlockedCompareExchange32 (&mWordCrc32Path, WORD_CRC_PATH_UNKNOWN, Path);
  }
  return CalculateWordCrc32ByPath (Data, Length, (WORD_CRC32_PATH)Path);
}
