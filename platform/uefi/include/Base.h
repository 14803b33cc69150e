// Base types of the host firmware, with the names firmware modules use on the real platform.
// Every module builds as 64-bit host code; PEI modules keep their IA-32 source unchanged because
// nothing here depends on the pointer width beyond UINTN.
#ifndef UEFI_HOST_BASE_H
#define UEFI_HOST_BASE_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// Defines the fixed-width types, constants, helper macros and status codes that firmware sources
// build on. Status values share one 64-bit layout: the top bit marks an error and the low bits
// carry the code, which the encode and test macros rely on. The parameter markers and the
// calling-convention macro expand to nothing.
typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int8_t INT8;
typedef int16_t INT16;
typedef int32_t INT32;
typedef int64_t INT64;
// 64 bits wide by definition rather than by following the pointer size, so structures with UINTN
// fields have a 64-bit layout.
typedef uint64_t UINTN;
typedef int64_t INTN;
// Only 8 bits are kept: storing the result of a test against BIT8 gives 0 even when the bit is
// set. Compare with 0 first.
typedef unsigned char BOOLEAN;
typedef char CHAR8;
// UCS-2 text; string literals are written u"..." on the host.
typedef char16_t CHAR16;
typedef void VOID;

#ifndef TRUE
#define TRUE ((BOOLEAN)(1 == 1))
#endif
#ifndef FALSE
#define FALSE ((BOOLEAN)(0 == 1))
#endif

#define IN
#define OUT
#define OPTIONAL
#define CONST const
#define STATIC static
#define EFIAPI
#define GLOBAL_REMOVE_IF_UNREFERENCED

#define MAX_UINT8 ((UINT8)0xFF)
#define MAX_UINT16 ((UINT16)0xFFFF)
#define MAX_UINT32 ((UINT32)0xFFFFFFFF)
#define MAX_UINT64 ((UINT64)0xFFFFFFFFFFFFFFFFULL)
#define MAX_INT32 ((INT32)0x7FFFFFFF)
#define MAX_UINTN MAX_UINT64
#define MAX_ADDRESS MAX_UINT64
#define MAX_BIT 0x8000000000000000ULL

// These are 32-bit unsigned values. ~BIT3 is 0xFFFFFFF7 and widens with zeros, so masking a UINT64
// with it also clears the upper half; cast to UINT64 before inverting.
#define BIT0 0x00000001u
#define BIT1 0x00000002u
#define BIT2 0x00000004u
#define BIT3 0x00000008u
#define BIT4 0x00000010u
#define BIT5 0x00000020u
#define BIT6 0x00000040u
#define BIT7 0x00000080u
#define BIT8 0x00000100u
#define BIT9 0x00000200u
#define BIT10 0x00000400u
#define BIT11 0x00000800u
#define BIT12 0x00001000u
#define BIT13 0x00002000u
#define BIT14 0x00004000u
#define BIT15 0x00008000u
#define BIT16 0x00010000u
#define BIT17 0x00020000u
#define BIT18 0x00040000u
#define BIT19 0x00080000u
#define BIT20 0x00100000u
#define BIT31 0x80000000u

#define SIZE_1KB 0x00000400u
#define SIZE_4KB 0x00001000u
#define SIZE_64KB 0x00010000u
#define SIZE_1MB 0x00100000u

// Needs a real array; for a pointer it divides the pointer's size instead.
#define ARRAY_SIZE(Array) (sizeof(Array) / sizeof((Array)[0]))
#define OFFSET_OF(TYPE, Field) ((UINTN)offsetof(TYPE, Field))
// Steps back from a member to its enclosing record. With Field at offset 16, a Record of 0x1010
// gives 0x1000. Record must point at that very member of a TYPE.
#define BASE_CR(Record, TYPE, Field) ((TYPE *)((CHAR8 *)(Record)-OFFSET_OF(TYPE, Field)))
// Rounds up, for powers of two only. For 0x1234 and 0x1000 the masked difference is 0xDCC, giving
// 0x2000; an aligned value gains 0. Value is evaluated twice.
#define ALIGN_VALUE(Value, Alignment) ((Value) + (((Alignment) - (Value)) & ((Alignment)-1U)))
// MIN and MAX evaluate the chosen argument twice, so pass nothing with side effects.
#define MIN(a, b) (((a) < (b)) ? (a) : (b))
#define MAX(a, b) (((a) > (b)) ? (a) : (b))
// The first character lands in the lowest byte: 'A', 'B' gives 0x4241, which little-endian memory
// shows as "AB".
#define SIGNATURE_16(A, B) ((A) | ((B) << 8))
#define SIGNATURE_32(A, B, C, D) (SIGNATURE_16(A, B) | (SIGNATURE_16(C, D) << 16))
// The upper half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
#define SIGNATURE_64(A, B, C, D, E, F, G, H) \
    (SIGNATURE_32(A, B, C, D) | ((UINT64)(SIGNATURE_32(E, F, G, H)) << 32))

#define VA_LIST va_list
#define VA_START(Marker, Parameter) va_start(Marker, Parameter)
#define VA_ARG(Marker, TYPE) va_arg(Marker, TYPE)
#define VA_END(Marker) va_end(Marker)
#define VA_COPY(Dest, Start) va_copy(Dest, Start)

typedef struct {
    UINT32 Data1;
    UINT16 Data2;
    UINT16 Data3;
    UINT8 Data4[8];
} GUID;
// 4 + 2 + 2 + 8 bytes leave no padding.
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

typedef UINTN RETURN_STATUS;

// ENCODE_ERROR(5) is 0x8000000000000005, while warning 5 is plain 5, so compare whole status
// values, not just their low bits.
#define ENCODE_ERROR(StatusCode) ((RETURN_STATUS)(MAX_BIT | (StatusCode)))
#define ENCODE_WARNING(StatusCode) ((RETURN_STATUS)(StatusCode))
// Seen as signed, a value with the top bit set is negative. Success and warnings therefore do not
// count as errors.
#define RETURN_ERROR(StatusCode) (((INTN)(RETURN_STATUS)(StatusCode)) < 0)

#define RETURN_SUCCESS 0
#define RETURN_LOAD_ERROR ENCODE_ERROR(1)
#define RETURN_INVALID_PARAMETER ENCODE_ERROR(2)
#define RETURN_UNSUPPORTED ENCODE_ERROR(3)
#define RETURN_BAD_BUFFER_SIZE ENCODE_ERROR(4)
#define RETURN_BUFFER_TOO_SMALL ENCODE_ERROR(5)
#define RETURN_NOT_READY ENCODE_ERROR(6)
#define RETURN_DEVICE_ERROR ENCODE_ERROR(7)
#define RETURN_WRITE_PROTECTED ENCODE_ERROR(8)
#define RETURN_OUT_OF_RESOURCES ENCODE_ERROR(9)
#define RETURN_VOLUME_CORRUPTED ENCODE_ERROR(10)
#define RETURN_VOLUME_FULL ENCODE_ERROR(11)
#define RETURN_NO_MEDIA ENCODE_ERROR(12)
#define RETURN_MEDIA_CHANGED ENCODE_ERROR(13)
#define RETURN_NOT_FOUND ENCODE_ERROR(14)
#define RETURN_ACCESS_DENIED ENCODE_ERROR(15)
#define RETURN_NO_RESPONSE ENCODE_ERROR(16)
#define RETURN_NO_MAPPING ENCODE_ERROR(17)
#define RETURN_TIMEOUT ENCODE_ERROR(18)
#define RETURN_NOT_STARTED ENCODE_ERROR(19)
#define RETURN_ALREADY_STARTED ENCODE_ERROR(20)
#define RETURN_ABORTED ENCODE_ERROR(21)
#define RETURN_ICMP_ERROR ENCODE_ERROR(22)
#define RETURN_TFTP_ERROR ENCODE_ERROR(23)
#define RETURN_PROTOCOL_ERROR ENCODE_ERROR(24)
#define RETURN_INCOMPATIBLE_VERSION ENCODE_ERROR(25)
#define RETURN_SECURITY_VIOLATION ENCODE_ERROR(26)
#define RETURN_CRC_ERROR ENCODE_ERROR(27)
#define RETURN_END_OF_MEDIA ENCODE_ERROR(28)
#define RETURN_END_OF_FILE ENCODE_ERROR(31)
#define RETURN_INVALID_LANGUAGE ENCODE_ERROR(32)
#define RETURN_COMPROMISED_DATA ENCODE_ERROR(33)
#define RETURN_WARN_UNKNOWN_GLYPH ENCODE_WARNING(1)
#define RETURN_WARN_DELETE_FAILURE ENCODE_WARNING(2)
#define RETURN_WARN_WRITE_FAILURE ENCODE_WARNING(3)
#define RETURN_WARN_BUFFER_TOO_SMALL ENCODE_WARNING(4)
#define RETURN_WARN_STALE_DATA ENCODE_WARNING(5)

#endif
