// Signature lists of the authenticated variables (UEFI standard, section 32.4.1).
#ifndef UEFI_HOST_GUID_IMAGE_AUTHENTICATION_H
#define UEFI_HOST_GUID_IMAGE_AUTHENTICATION_H

#include <Uefi.h>

// {A5C059A1-94E4-4AA7-87B5-AB155C2BF072}
#define EFI_CERT_X509_GUID                                 \
    {                                                      \
        0xA5C059A1, 0x94E4, 0x4AA7, {                      \
            0x87, 0xB5, 0xAB, 0x15, 0x5C, 0x2B, 0xF0, 0x72 \
        }                                                  \
    }

#pragma pack(push, 1)
// SignatureData marks where a variable-length signature starts, so sizeof gives 17 here and not an
// entry's real size.
typedef struct {
    EFI_GUID SignatureOwner;
    UINT8 SignatureData[1];
} EFI_SIGNATURE_DATA;

// SignatureHeaderSize bytes follow this structure, then entries of SignatureSize bytes each, owner
// GUID included; their number is (SignatureListSize - 28 - SignatureHeaderSize) / SignatureSize.
typedef struct {
    EFI_GUID SignatureType;
    UINT32 SignatureListSize;
    UINT32 SignatureHeaderSize;
    UINT32 SignatureSize;
} EFI_SIGNATURE_LIST;
#pragma pack(pop)

static_assert(sizeof(EFI_SIGNATURE_LIST) == 28, "EFI_SIGNATURE_LIST is 28 bytes");

extern EFI_GUID gEfiCertX509Guid;

#endif
