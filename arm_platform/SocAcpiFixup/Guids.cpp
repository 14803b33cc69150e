/*
 * Defines the GUIDs whose addresses the driver passes to variable, HOB and protocol calls.
 */
#include "SocAcpiFixup.h"

EFI_GUID gEfiAcpiTableStorageGuid = ACPI_TABLE_STORAGE_GUID;
EFI_GUID gOemConfigVariableGuid = OEM_CONFIG_VARIABLE_GUID;
EFI_GUID gOemConfig1VariableGuid = OEM_CONFIG1_VARIABLE_GUID;
EFI_GUID gZorvEfiMemoryMapGuid = ZORV_EFI_MEMORY_MAP_GUID;
EFI_GUID gGnvsProtocolGuid = GNVS_PROTOCOL_GUID;
