// The brdagent ioctl record, its command and log tables' types, and the board-support calls.
#ifndef BRDAGENT_TYPES_H
#define BRDAGENT_TYPES_H

#include <stddef.h>

#include <asm/ioctl.h>
#include <linux/types.h>

#include "bsp_api.h"

#define BSP_ARG_NUM 10
#define BSP_ARG_LEN 20
#define BSP_DATA_LEN 4096
/* Word n of a record lies at 4 + 20 x n; the last whole slot inside the 4300 bytes is word 213. */
#define BSP_WORD_SLOTS 214

typedef struct tagBSP_IOC_COM_CMD {
	int argNum;
	char arg[BSP_ARG_NUM][BSP_ARG_LEN];
	char data[BSP_DATA_LEN];
} BSP_IOC_COM_CMD_S;
static_assert(offsetof(BSP_IOC_COM_CMD_S, argNum) == 0);
static_assert(offsetof(BSP_IOC_COM_CMD_S, arg) == 4);
static_assert(offsetof(BSP_IOC_COM_CMD_S, data) == 204);
static_assert(sizeof(BSP_IOC_COM_CMD_S) == 4300);
static_assert(4 + BSP_ARG_LEN * BSP_WORD_SLOTS <= sizeof(BSP_IOC_COM_CMD_S));
static_assert(4 + BSP_ARG_LEN * (BSP_WORD_SLOTS + 1) >
	      sizeof(BSP_IOC_COM_CMD_S));

typedef enum tagBSP_IOCTL_OPCODE_E {
	BSP_IOCTL_COMCMD = 170,
	BSP_IOCTL_BUTT = 171
} BSP_IOCTL_OPCODE_E;
#define BSP_IOCTL_MAGIC 'B'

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
