// What the test images leave behind for the test to read.
#ifndef HOST_TEST_MODULE_H
#define HOST_TEST_MODULE_H

#include <Uefi/UefiBaseType.h>

// GUID HOB written by each run of the test PEIM: {runs of this copy, RegisterForShadow status}; the
// pre-memory copy's End-of-PEI notification writes one more with Runs + HOST_TEST_END_OF_PEI_MARK.
#define HOST_TEST_PEIM_HOB_GUID                            \
    {                                                      \
        0x1b7e2a41, 0x6c0d, 0x4e8a, {                      \
            0x9f, 0x12, 0x55, 0x0a, 0x3d, 0x7e, 0x61, 0x02 \
        }                                                  \
    }
typedef struct {
    UINT32 Runs;
    UINT32 Reserved;
    EFI_STATUS ShadowStatus;
} HOST_TEST_PEIM_RECORD;
#define HOST_TEST_END_OF_PEI_MARK 100

// Protocol the test DXE driver installs, and the variable its ReadyToBoot handler writes.
#define HOST_TEST_DXE_PROTOCOL_GUID                        \
    {                                                      \
        0x7d3f0c55, 0x2a9b, 0x41e6, {                      \
            0x8c, 0x40, 0x1f, 0x6b, 0x92, 0x0e, 0xa7, 0x33 \
        }                                                  \
    }
typedef struct {
    UINT32 Magic;
} HOST_TEST_DXE_PROTOCOL;
#define HOST_TEST_DXE_MAGIC 0x44584521u

// Protocols the handle test DXE driver installs on its image handle: IMAGE from its entry, READY
// from its ReadyToBoot callback; both carry the image's own record.
#define HOST_TEST_IMAGE_PROTOCOL_GUID                      \
    {                                                      \
        0x5a0e6c21, 0x93d4, 0x4b17, {                      \
            0xa2, 0x6f, 0x0c, 0x81, 0x3e, 0x55, 0xd9, 0x40 \
        }                                                  \
    }
#define HOST_TEST_READY_PROTOCOL_GUID                      \
    {                                                      \
        0x2e8b4f90, 0x17c3, 0x4d62, {                      \
            0x8b, 0x0a, 0x6d, 0xf2, 0x41, 0x9c, 0x03, 0x7e \
        }                                                  \
    }
typedef struct {
    // Set by the callback: 1 when gST, gBS and gRT were still the tables the entry was handed.
    UINT32 TablesKept;
} HOST_TEST_IMAGE_RECORD;

#endif
