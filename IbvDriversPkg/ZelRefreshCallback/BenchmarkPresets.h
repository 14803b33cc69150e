// The benchmark presets of the socket setup pages: bytes every preset writes alike, and bytes whose
// value depends on the preset, one row per byte.
#ifndef BENCHMARK_PRESETS_H
#define BENCHMARK_PRESETS_H

#include <Uefi.h>

// The storages a preset writes.
typedef enum {
  PresetStoragePm = 0, // SocketPowerManagementConfig
  PresetStorageCore,   // SocketProcessorCoreConfig
  PresetStorageCommonRc,
  PresetStorageMpLink,
  PresetStorageMem,
  PresetStorageSetup,
  PresetStorageCount
} PRESET_STORAGE;

#define BENCHMARK_PRESET_COUNT 13

typedef struct {
  UINT8  Storage; // PRESET_STORAGE
  UINT16 Offset;
  UINT8  Value;
} PRESET_COMMON_BYTE;

typedef struct {
  UINT8  Storage; // PRESET_STORAGE
  UINT16 Offset;
  UINT8  Value[BENCHMARK_PRESET_COUNT]; // by preset, in the order of mBenchmarkPresetValues
} PRESET_BYTE;

// The preset values (question 0x7010's values that select a preset), in column order.
extern CONST UINT8              mBenchmarkPresetValues[BENCHMARK_PRESET_COUNT];
extern CONST PRESET_COMMON_BYTE mPresetCommonBytes[];
extern CONST UINTN              mPresetCommonByteCount;
extern CONST PRESET_BYTE        mPresetBytes[];
extern CONST UINTN              mPresetByteCount;

// Column of a preset value; FALSE for a value that selects no preset.
BOOLEAN BenchmarkPresetColumn (IN UINT8 PresetValue, OUT UINTN *Column);

#endif
