/* The module's log line: "PCX Base: [LEVEL]: function: line: text". */
#ifndef ZORV_LOG_H
#define ZORV_LOG_H

#include <linux/array_size.h>
#include <linux/types.h>

/* Gives the module its log levels and the macros that add the module name, function and line
   before calling zorvlog. TIPS lines are dropped there and the others are printed. */
#define ZORV_LOG_TIPS 0
#define ZORV_LOG_DEBUG 1
#define ZORV_LOG_INFO 2
#define ZORV_LOG_WARN 3
#define ZORV_LOG_ERROR 4

/* Bounds the whole line, prefix included; longer text does not get through in full. */
#define ZORV_LOG_LINE_LEN 256
#define PCIE_MODULE_NAME "PCX Base"

#ifdef __cplusplus
extern "C" {
#endif
/* The attribute lets the compiler check the arguments from the sixth on against the format, the
   fifth. */
void zorvlog(int level, const char *module, const char *func, int line,
	     const char *fmt, ...) __attribute__((format(printf, 5, 6)));
#ifdef __cplusplus
}
#endif

/* This has to be a macro: __func__ and __LINE__ must expand at the place that logs. */
#define PCIE_LOG(level, fmt, ...)                                   \
	zorvlog((level), PCIE_MODULE_NAME, __func__, __LINE__, fmt, \
		##__VA_ARGS__)
#define PCIE_INFO(fmt, ...) PCIE_LOG(ZORV_LOG_INFO, fmt, ##__VA_ARGS__)
#define PCIE_WARN(fmt, ...) PCIE_LOG(ZORV_LOG_WARN, fmt, ##__VA_ARGS__)
#define PCIE_DEBUG(fmt, ...) PCIE_LOG(ZORV_LOG_DEBUG, fmt, ##__VA_ARGS__)
#define PCIE_ERR(fmt, ...) PCIE_LOG(ZORV_LOG_ERROR, fmt, ##__VA_ARGS__)

#endif
