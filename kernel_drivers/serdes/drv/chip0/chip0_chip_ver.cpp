/* Chip version detection, read once per module life from two identification registers. */
#include "chip0_serdes.h"

// Works out the chip version and keeps it in s_chip_ver_e, where CHIP_VER_END stands for not known
// yet. A byte register is read first, and only if it does not show the ES value does a second
// register tell CS_LITE from CS. A failed mapping stores nothing, so the next query tries again.
#define CHIP0_ES_ID_BASE 0xD7D00000ULL
#define CHIP0_ES_ID_SIZE 0x2000ULL
#define CHIP0_ES_ID_OFFSET 0x8U
#define CHIP0_ES_ID_VALUE 0x20U
#define CHIP0_CS_ID_BASE 0x9038E000ULL
#define CHIP0_CS_ID_SIZE 0x1000ULL
#define CHIP0_CS_ID_OFFSET 0x224U
#define CHIP0_CS_LITE_ID 4U

static u32 s_chip_ver_e = CHIP_VER_END;

/* Maps one identification register, reads it with its own width (1 or 4 bytes) and unmaps it. */
static u32 chip0_read_id_reg(u64 base, u64 size, u32 offset, u32 width,
			     u32 *value)
{
	void __iomem *addr = osal_ioremap_nocache(base, size);

	if (addr == NULL) {
		return 1;
	}
	*value = (width == 1) ? osal_readb((u8 __iomem *)addr + offset) :
				osal_readl((u8 __iomem *)addr + offset);
	osal_iounmap(addr);
	return 0;
}

u32 chip0_serdes_get_chip_ver(CHIP_VER_E *chip_ver_e)
{
	u32 value = 0;

	// Relies on the enum order: the known versions lie at or below CHIP_VER_CS_LITE and
	// CHIP_VER_END above it.
	if (s_chip_ver_e > CHIP_VER_CS_LITE) {
		if (chip0_read_id_reg(CHIP0_ES_ID_BASE, CHIP0_ES_ID_SIZE,
				      CHIP0_ES_ID_OFFSET, 1, &value) != 0) {
			return 1;
		}
		if (value == CHIP0_ES_ID_VALUE) {
			s_chip_ver_e = CHIP_VER_ES;
		} else {
			if (chip0_read_id_reg(
				    CHIP0_CS_ID_BASE, CHIP0_CS_ID_SIZE,
				    CHIP0_CS_ID_OFFSET, 4, &value) != 0) {
				return 1;
			}
			// The id sits in bits 12 to 19: 0x4000 gives 4 and thus CS_LITE.
			s_chip_ver_e =
				(((value >> 12) & 0xFF) == CHIP0_CS_LITE_ID) ?
					CHIP_VER_CS_LITE :
					CHIP_VER_CS;
		}
	}
	*chip_ver_e = (CHIP_VER_E)s_chip_ver_e;
	return 0;
}

void chip0_serdes_chip_ver_forget(void)
{
	s_chip_ver_e = CHIP_VER_END;
}
