// brdagent's ioctl and command tables' types, and the module's own functions.
#ifndef BRDAGENT_TYPES_H
#define BRDAGENT_TYPES_H

#include <linux/types.h>

#include "brdagent_ioctl.h"
#include "bsp_api.h"

typedef int (*BSP_IOCTL_FUN)(unsigned long arg);
typedef struct tagBSP_KNL_IOCTL {
	u32 ioctlCmd;
	BSP_IOCTL_FUN handler;
} BSP_KNL_IOCTL_S;

/* A command: (argNum, the record, output position, remaining length); 0 or -1. */
typedef int (*BSP_DBG_CMD_FUN)(int argNum, const BSP_IOC_COM_CMD_S *rec,
			       char **out, u32 *remain);
typedef struct tagBSP_DBG_CMD {
	const char *cmd;
	BSP_DBG_CMD_FUN func;
	const char *cmdDtail;
} BSP_DBG_CMD_S;

int BSP_RegisterIoctl(void);
void BSP_UnRegisterIoctl(void);
long BSP_IOCTL_Distribut(unsigned int cmd, unsigned long arg);
int BSP_IOCTL_ComCmd(unsigned long arg);
int BSP_DbgCmdExec(int argNum, const BSP_IOC_COM_CMD_S *rec, char *output,
		   u32 remain);

#endif
