// Password service of the BIOS code base: who is logged in to setup.
#ifndef UEFI_HOST_PASSWORD_SERVICE_PROTOCOL_H
#define UEFI_HOST_PASSWORD_SERVICE_PROTOCOL_H

#include <Uefi/UefiBaseType.h>

// Describes a service with one call, which fills a caller-supplied record about the current user;
// callers then test UserType in it.
typedef struct _PASSWORD_SERVICE_PROTOCOL PASSWORD_SERVICE_PROTOCOL;

#pragma pack(push, 1)
// The layout is shared with the code base, so the reserved bytes must stay: 16 + 4 + 4 = 24, with
// UserType at byte 16.
typedef struct {
    UINT8 Reserved[16];
    UINT32 UserType;  // 2 = a normal user
    UINT32 Reserved2;
} PASSWORD_USER_INFO;
#pragma pack(pop)
static_assert(offsetof(PASSWORD_USER_INFO, UserType) == 16, "user type at byte 16");
static_assert(sizeof(PASSWORD_USER_INFO) == 24, "user info is 24 bytes");

#define PASSWORD_USER_TYPE_NORMAL 2

typedef EFI_STATUS(EFIAPI *PASSWORD_GET_CURRENT_USER_INFO)(IN PASSWORD_SERVICE_PROTOCOL *This,
                                                           OUT PASSWORD_USER_INFO *UserInfo);

struct _PASSWORD_SERVICE_PROTOCOL {
    PASSWORD_GET_CURRENT_USER_INFO GetCurrentUserInfo;
};

// {55D662CE-2EC6-4451-A305-BA06B50786C5}
extern EFI_GUID gPasswordServiceProtocolGuid;

#endif
