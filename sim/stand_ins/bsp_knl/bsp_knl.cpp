// The board-support module. CPLD registers: through the LPC ports 0x216 (address high), 0x215
// (address low) and 0x214 (data) on the x86 server (cpld=ports, the default), or a register model
// of its own on the AArch64 server (cpld=model). CPLD RAM, one I2C EEPROM (bus 0, chip 0x50, 256
// bytes, 1- or 2-byte offsets) and one SPI flash image (mtd 0, 64 KiB) are kept here. An access
// past a device, or to a device that is not there, returns non-zero.
//
// Test face (exported): the RAM, EEPROM, flash and model arrays, and bsp_knl_fail_next, which makes
// the next call of any function fail with the value it holds.
#include <linux/export.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/string.h>

#include <asm/io.h>

#include "bsp_api.h"

#define BSP_CPLD_REGS 0x10000
#define BSP_CPLD_RAM 0x1000
#define BSP_EEPROM_BUS 0
#define BSP_EEPROM_CHIP 0x50
#define BSP_EEPROM_SIZE 256
#define BSP_FLASH_MTD 0
#define BSP_FLASH_SIZE 0x10000

static char *cpld = (char *)"ports";
module_param(cpld, charp, 0444);
MODULE_PARM_DESC(cpld, "CPLD access: ports (LPC I/O ports) or model (registers kept here)");

u8 bsp_knl_cpld_model[BSP_CPLD_REGS];
u8 bsp_knl_cpld_ram[BSP_CPLD_RAM];
u8 bsp_knl_eeprom[BSP_EEPROM_SIZE];
u8 bsp_knl_flash[BSP_FLASH_SIZE];
int bsp_knl_fail_next;
EXPORT_SYMBOL(bsp_knl_cpld_model);
EXPORT_SYMBOL(bsp_knl_cpld_ram);
EXPORT_SYMBOL(bsp_knl_eeprom);
EXPORT_SYMBOL(bsp_knl_flash);
EXPORT_SYMBOL(bsp_knl_fail_next);

static bool g_usePorts = true;

/* The injected failure, taken once. */
static int bsp_fault(void) {
    return __atomic_exchange_n(&bsp_knl_fail_next, 0, __ATOMIC_ACQ_REL);
}

int BSP_ReadLogicReg(u32 addr, u8 *value) {
    int f = bsp_fault();
    if (f != 0 || value == NULL || addr >= BSP_CPLD_REGS) {
        return f != 0 ? f : -1;
    }
    if (g_usePorts) {
        outb((u8)(addr >> 8), 0x216);
        outb((u8)addr, 0x215);
        *value = inb(0x214);
    } else {
        *value = bsp_knl_cpld_model[addr];
    }
    return 0;
}
EXPORT_SYMBOL(BSP_ReadLogicReg);

int BSP_WriteLogicReg(u32 addr, u8 value) {
    int f = bsp_fault();
    if (f != 0 || addr >= BSP_CPLD_REGS) {
        return f != 0 ? f : -1;
    }
    if (g_usePorts) {
        outb((u8)(addr >> 8), 0x216);
        outb((u8)addr, 0x215);
        outb(value, 0x214);
    } else {
        bsp_knl_cpld_model[addr] = value;
    }
    return 0;
}
EXPORT_SYMBOL(BSP_WriteLogicReg);

int BSP_ReadLogicRam(u32 addr, u8 *value) {
    int f = bsp_fault();
    if (f != 0 || value == NULL || addr >= BSP_CPLD_RAM) {
        return f != 0 ? f : -1;
    }
    *value = bsp_knl_cpld_ram[addr];
    return 0;
}
EXPORT_SYMBOL(BSP_ReadLogicRam);

int BSP_WriteLogicRam(u32 addr, u8 value) {
    int f = bsp_fault();
    if (f != 0 || addr >= BSP_CPLD_RAM) {
        return f != 0 ? f : -1;
    }
    bsp_knl_cpld_ram[addr] = value;
    return 0;
}
EXPORT_SYMBOL(BSP_WriteLogicRam);

static bool bsp_eeprom_range(const BSP_I2C_RW_OPERATE_S *op) {
    return op != NULL && op->data != NULL && op->bus == BSP_EEPROM_BUS && op->chipAddr == BSP_EEPROM_CHIP &&
           (op->offsetLen == 1 || op->offsetLen == 2) && op->offset < BSP_EEPROM_SIZE &&
           op->datasize <= BSP_EEPROM_SIZE - op->offset;
}

int BSP_ReadI2c(BSP_I2C_RW_OPERATE_S *op) {
    int f = bsp_fault();
    if (f != 0 || !bsp_eeprom_range(op)) {
        return f != 0 ? f : -1;
    }
    memcpy(op->data, bsp_knl_eeprom + op->offset, op->datasize);
    return 0;
}
EXPORT_SYMBOL(BSP_ReadI2c);

int BSP_WriteI2c(BSP_I2C_RW_OPERATE_S *op) {
    int f = bsp_fault();
    if (f != 0 || !bsp_eeprom_range(op)) {
        return f != 0 ? f : -1;
    }
    memcpy(bsp_knl_eeprom + op->offset, op->data, op->datasize);
    return 0;
}
EXPORT_SYMBOL(BSP_WriteI2c);

int BSP_SpiFlashRead(u32 mtdId, u32 startaddr, u32 datasize, char *buffer) {
    int f = bsp_fault();
    if (f != 0 || buffer == NULL || mtdId != BSP_FLASH_MTD || startaddr >= BSP_FLASH_SIZE ||
        datasize > BSP_FLASH_SIZE - startaddr) {
        return f != 0 ? f : -1;
    }
    memcpy(buffer, bsp_knl_flash + startaddr, datasize);
    return 0;
}
EXPORT_SYMBOL(BSP_SpiFlashRead);

static int __init bsp_knl_init(void) {
    if (strcmp(cpld, "ports") == 0) {
        g_usePorts = true;
    } else if (strcmp(cpld, "model") == 0) {
        g_usePorts = false;
    } else {
        return -EINVAL;
    }
    // A recognisable flash image: each byte holds its address's low byte.
    for (u32 i = 0; i < BSP_FLASH_SIZE; ++i) {
        bsp_knl_flash[i] = (u8)i;
    }
    return 0;
}

static void __exit bsp_knl_exit(void) {}

module_init(bsp_knl_init);
module_exit(bsp_knl_exit);
MODULE_LICENSE("GPL");
