/* The tool character device /dev/serdestool_dev and its ioctl header. */
#ifndef SERDESTOOL_DEV_H
#define SERDESTOOL_DEV_H

#include <linux/fs.h>

#include "tavix_tool_cmd.h"

#define SERDESTOOL_DEV_NAME "serdestool_dev"
#define SERDESTOOL_CLASS_NAME "serdestool_class"
#define SERDESTOOL_DEV_PATH "/dev/serdestool_dev"

/* Little-endian ioctl header shared with the tool; 64-bit user pointers. */
typedef struct {
	s32 inBuffLen; /* bytes of the command record at inbuff, 0 to 120 */
	s32 outBuffLen; /* size of the reply buffer at outbuff */
	s32 res;
	char device_name[32];
	u32 pad;
	void __user *inbuff;
	void __user *outbuff;
} MSG_MODULE_S;
static_assert(offsetof(MSG_MODULE_S, inBuffLen) == 0, "ioctl header layout");
static_assert(offsetof(MSG_MODULE_S, outBuffLen) == 4, "ioctl header layout");
static_assert(offsetof(MSG_MODULE_S, res) == 8, "ioctl header layout");
static_assert(offsetof(MSG_MODULE_S, device_name) == 12, "ioctl header layout");
static_assert(offsetof(MSG_MODULE_S, pad) == 44, "ioctl header layout");
static_assert(offsetof(MSG_MODULE_S, inbuff) == 48, "ioctl header layout");
static_assert(offsetof(MSG_MODULE_S, outbuff) == 56, "ioctl header layout");
static_assert(sizeof(MSG_MODULE_S) == 64, "ioctl header layout");

/* Largest text offset a call may start at: the tool's buffer must hold it and 24 bytes more. */
#define SERDESTOOL_CUR_FIELD_MAX 163816U

/* 0 when the device was created or left to an existing node, else a negative kernel error. */
int register_tool_dev(void);
/* Removes the device if this module created it; the log line names the caller and its line. */
void unregister_tool_dev(const char *func, int line);
/* 1 when a node of the device's name can be opened. */
int if_serdestool_exist(void);

int serdestool_kopen(struct inode *inode, struct file *file);
ssize_t serdestool_kread(struct file *file, char __user *buf, size_t size,
			 loff_t *ppos);
ssize_t serdestool_kwrite(struct file *file, const char __user *buf,
			  size_t size, loff_t *ppos);
long serdes_ioctl(struct file *file, unsigned int ulCmd, unsigned long ulArg);

#endif
