// The functions of the outside board-support module that brdagent links.
#ifndef BSP_API_H
#define BSP_API_H

#include <linux/types.h>

// Declares register, RAM, I2C and SPI flash access with C linkage, so that C++ callers find
// unmangled names; an I2C transfer passes its bus, address, offset, size and buffer in one record.
typedef struct tagBSP_I2C_RW_OPERATE_S {
	u32 bus;
	u32 chipAddr;
	u32 offset;
	u32 offsetLen;
	u32 datasize;
	u8 *data;
} BSP_I2C_RW_OPERATE_S;

#ifdef __cplusplus
extern "C" {
#endif
int BSP_ReadLogicReg(u32 addr, u8 *value);
int BSP_WriteLogicReg(u32 addr, u8 value);
int BSP_ReadLogicRam(u32 addr, u8 *value);
int BSP_WriteLogicRam(u32 addr, u8 value);
int BSP_ReadI2c(BSP_I2C_RW_OPERATE_S *op);
int BSP_WriteI2c(BSP_I2C_RW_OPERATE_S *op);
int BSP_SpiFlashRead(u32 mtdId, u32 startaddr, u32 datasize, char *buffer);
#ifdef __cplusplus
}
#endif

#endif
