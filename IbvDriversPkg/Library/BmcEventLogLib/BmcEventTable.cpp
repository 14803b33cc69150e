// The event table: one row per BMC event type the setup, password, boot-manager, secure-boot,
// resource and certificate code may report.
#include <Library/BmcEventLogLib.h>

// One row per entry, as the data is laid out.
// clang-format off
CONST BMC_EVENT_LOG_ENTRY gBmcEventLogTable[BMC_EVENT_LOG_TABLE_ROWS] = {
    {3, 1, "BIOS,User(%a),Set Time/Date success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {4, 1, "BIOS,User(%a),Change Boot Order success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {5, 1, "BIOS,User(%a),Change Boot Sequence success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {0, 0, "BIOS,User(%a),Change Administrator password success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {1, 0, "BIOS,User(%a),Change password Failed,Password error for 3 times,Lock system,EvtCode:21700BE1\n", BmcEventArgsRole},
    {6, 0, "BIOS,User(%a),Setup Utility login success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {8, 0, "BIOS,User(%a),PXEfunc login success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {12, 0, "BIOS,User(%a),UQ Boot login success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {9, 0, "BIOS, Setup check password error,EvtCode:21700BE1\n", BmcEventArgsNone},
    {10, 0, "BIOS, Frontpage check password error,EvtCode:21700BE1\n", BmcEventArgsNone},
    {11, 0, "BIOS, PXEfunc check password error,EvtCode:21700BE1\n", BmcEventArgsNone},
    {13, 0, "BIOS, UQ Boot check password error,EvtCode:21700BE1\n", BmcEventArgsNone},
    {14, 0, "BIOS,User(%a),Setup Utility logout success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {16, 0, "BIOS,User(%a),Check password error,EvtCode:21700BE1\n", BmcEventArgsRole},
    {17, 0, "BIOS,User(%a),Change Administrator password failed,EvtCode:21700BE1\n", BmcEventArgsRole},
    {18, 0, "BIOS,User(%a),Delete Administrator password success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {15, 0, "BIOS,Password error for 3 times! The System is locked,EvtCode:21700BE1\n", BmcEventArgsNone},
    {19, 1, "BIOS,Pcie Bandwidth is not MaxBandWidth,EvtCode:21700BE1\n", BmcEventArgsNone},
    {20, 1, "BIOS,Clear NVDIMM Flash Failed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {21, 1, "BIOS,Clear NVDIMM Flash Successed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {22, 0, "BIOS,User(%a),BootManager login success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {23, 1, "BIOS,Resource allocation Failed Enabling 64bit MMIO allocation and resetting the system,EvtCode:21700BE1\n", BmcEventArgsNone},
    {24, 1, "BIOS,Resource allocation Failed,Adjusted the resource requests and resetting the system,EvtCode:21700BE1\n", BmcEventArgsNone},
    {25, 1, "BIOS,Resource allocation Failed,Not enough resource to allocate to all PCIe Devices,EvtCode:21700BE1\n", BmcEventArgsNone},
    {26, 1, "BIOS,Enter Equipment Mode Successed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {27, 1, "BIOS,No more space for OptionROM,EvtCode:21700BE1\n", BmcEventArgsNone},
    {28, 1, "BIOS,User(%a),Device Manager successfully,EvtCode:21700BE0\n", BmcEventArgsRole},
    {29, 0, "BIOS, BootManager check password error,EvtCode:21700BE1\n", BmcEventArgsNone},
    {30, 0, "BIOS,User(%a),Frontpage login success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {31, 0, "BIOS, %a Certificate has expired %d days,EvtCode:21700BE1\n", BmcEventArgsNameDays},
    {32, 0, "BIOS, %a Certificate will expire in %d days,EvtCode:21700BE1\n", BmcEventArgsNameDays},
    {33, 0, "BIOS,User(%a),Frontpage logout success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {34, 0, "BIOS,Boot from file login success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {35, 0, "BIOS,Boot from file logout success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {36, 0, "BIOS,Secure Boot login success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {37, 0, "BIOS,Secure Boot logout success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {38, 0, "BIOS,Device Manager login success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {39, 0, "BIOS,Device Manager logout success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {40, 0, "BIOS,Boot Manager login success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {41, 0, "BIOS,Boot Manager logout success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {42, 0, "BIOS,User(%a),Change Halvex password success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {43, 0, "BIOS,User(%a),Change Halvex password failed,EvtCode:21700BE1\n", BmcEventArgsRole},
    {44, 1, "BIOS,User(%a),Change Halvex user name failed,EvtCode:21700BE1\n", BmcEventArgsRole},
    {45, 0, "BIOS, Enroll Secure Boot %a, %a Cert %a, EvtCode:2C000079\n", BmcEventArgsThreeText},
    {46, 0, "BIOS, Delete Secure Boot %a, %a Cert %a, EvtCode:2C000079\n", BmcEventArgsThreeText},
    {47, 0, "BIOS,User(%a),Change User password success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {49, 0, "BIOS,User(%a),Delete User password success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {48, 0, "BIOS,User(%a),Change User password failed,EvtCode:21700BE1\n", BmcEventArgsRole},
    {50, 0, "BIOS,User(%a),Weak Password set success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {51, 0, "BIOS,User(%a),Weak Password deleted,EvtCode:21700BE0\n", BmcEventArgsRole},
    {52, 0, "BIOS,User(%a),Weak Password set failed,EvtCode:21700BE1\n", BmcEventArgsRole},
    {53, 0, "BIOS,Secure Boot delete PK,disable Secure Boot success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {54, 0, "BIOS,User(%a), %a TLS Certificate successfully,EvtCode:21700BE0\n", BmcEventArgsRoleText},
    {55, 0, "BIOS,User(%a), Enable Delete Password feature success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {56, 0, "BIOS,User(%a), Disable Delete Password feature success,EvtCode:21700BE0\n", BmcEventArgsRole},
    {57, 0, "BIOS, UEFI Secure Boot Verify success,EvtCode:21700BE0\n", BmcEventArgsNone},
    {58, 0, "BIOS, UEFI Secure Boot Verify failed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {59, 1, "BIOS,User(%a),Change Simple Password from [%a] to [%a] success,EvtCode:21700BE0\n", BmcEventArgsRoleTwoText},
    {60, 0, "BIOS,User login Frontpage failed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {61, 0, "BIOS,User login PXEfunc failed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {62, 0, "BIOS,User login UQ boot failed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {63, 0, "BIOS,User login Boot Manager failed,EvtCode:21700BE1\n", BmcEventArgsNone},
    {64, 0, "BIOS,It is unsafe without setting password, setting password is highly recommended!\n", BmcEventArgsNone},
    {65, 0, "BIOS,Administer password has expired,EvtCode:21700BE1\n", BmcEventArgsNone},
    {66, 0, "BIOS,User password has expired,EvtCode:21700BE1\n", BmcEventArgsNone},
};
// clang-format on

CONST CHAR8 gBmcEventUnknownAction[] = "BIOS, unknow action, EvtCode:21700BE1\n";

// Maps an event type to its row by a linear search, because a type is not an index into the table:
// the rows are not sorted by LogType, and types 2 and 7 have no row. For example, type 0 sits at
// index 3, type 15 at index 16 and type 49 just before type 48. The result points into the
// constant table, so a caller must neither free nor modify it, and it stays valid as long as the
// image is loaded. The search keeps no state between calls.
CONST BMC_EVENT_LOG_ENTRY *EFIAPI
FindBmcEventLogEntry (IN UINT32 LogType)
{
  // The bound is the declared size of the table, so it has to move together with the rows. More
  // initializers than BMC_EVENT_LOG_TABLE_ROWS do not compile, while fewer leave zero-filled rows
  // at the end with LogType 0 and a null Format. A lookup of type 0 would still stop at its real
  // row at index 3, before it reached such a row.
  for (UINTN Row = 0; Row < BMC_EVENT_LOG_TABLE_ROWS; Row++) {
    // The first match wins, so a second row with the same LogType could never be returned. The
    // types in the table are distinct at present, which lets rows be reordered without changing a
    // result; a new row needs a type that is not in use yet, such as one above 66.
    if (gBmcEventLogTable[Row].LogType == LogType) {
      // The row hands over the format, the level and the argument kind together, and
      // FormatBmcEventLine relies on the kind to choose the values it passes. Format and kind must
      // therefore change together: type 31 names a %a and then a %d, which fits
      // BmcEventArgsNameDays, and type 59 names three %a, which fits BmcEventArgsRoleTwoText.
      return &gBmcEventLogTable[Row];
    }
  }
  // Types 2, 7 and everything above 66 end here after all rows were compared. NULL is a normal
  // answer that a caller has to test before using the row; ReportTableLine replaces it with its
  // unknown-action entry, so an unlisted type still produces a line for the BMC.
  return NULL;
}
