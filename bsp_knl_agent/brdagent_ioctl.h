// What brdagent shares with user space: the command record and the ioctl that carries it.
#ifndef BRDAGENT_IOCTL_H
#define BRDAGENT_IOCTL_H

#include <stddef.h>

#include <asm/ioctl.h>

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

/* Words past arg[] run on into data, which the answer overwrites only after all words are read. */
#define BSP_WORD_OFFSET(n) \
	(offsetof(BSP_IOC_COM_CMD_S, arg) + BSP_ARG_LEN * (size_t)(n))

static_assert(offsetof(BSP_IOC_COM_CMD_S, argNum) == 0);
static_assert(offsetof(BSP_IOC_COM_CMD_S, arg) == 4);
static_assert(offsetof(BSP_IOC_COM_CMD_S, data) == 204);
static_assert(sizeof(BSP_IOC_COM_CMD_S) == 4300);
static_assert(BSP_WORD_OFFSET(BSP_WORD_SLOTS) <= sizeof(BSP_IOC_COM_CMD_S));
static_assert(BSP_WORD_OFFSET(BSP_WORD_SLOTS + 1) > sizeof(BSP_IOC_COM_CMD_S));

typedef enum tagBSP_IOCTL_OPCODE_E {
	BSP_IOCTL_COMCMD = 170,
	BSP_IOCTL_BUTT = 171
} BSP_IOCTL_OPCODE_E;
#define BSP_IOCTL_MAGIC 'B'

/* The one command: the record goes in and comes back with its answer. */
#define BSP_IOC_COMCMD \
	_IOWR(BSP_IOCTL_MAGIC, BSP_IOCTL_COMCMD, BSP_IOC_COM_CMD_S)
static_assert(BSP_IOC_COMCMD == 0xD0CC42AA);

#endif
