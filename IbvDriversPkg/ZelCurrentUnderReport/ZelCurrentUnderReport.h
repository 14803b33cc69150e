// The current-under report to the BMC.
#ifndef ZEL_CURRENT_UNDER_REPORT_H
#define ZEL_CURRENT_UNDER_REPORT_H

#include <Uefi.h>

#define PM_CONFIG_CURRENT_UNDER_REPORT_OFFSET 466

BOOLEAN IsCurrentUnderReportBoard (VOID);

#endif
