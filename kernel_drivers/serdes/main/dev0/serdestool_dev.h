/* The tool character device /dev/serdestool_dev. */
#ifndef SERDESTOOL_DEV_H
#define SERDESTOOL_DEV_H

/* 0 when the device was created or left to an existing node, else a negative kernel error. */
int register_tool_dev(void);
/* Removes the device if this module created it; the log line names the caller and its line. */
void unregister_tool_dev(const char *func, int line);

#endif
