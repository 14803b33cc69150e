/* Item access to the saved-state blocks: byte copies and (bit-addressed) fields of host-order words. */
#include <safemem.h>

#include "chip0_save_table.h"
#include "chip0_serdes.h"

// Reads and writes the items of a macro's saved-state block in memory, with the layout taken from
// serdes_save_type. The word accessors wrap a value in a zeroed TAVIX_SAVE_DATA_U,
// chip0_serdes_save_process checks the macro, item and index, and the sub-routine locates the item
// and moves the data. The chip's registry slot must already hold a save area, since a missing slot
// content or a NULL soft_rst_save_addr is refused on each access.
static u32 chip0_get_serdes_save_baseaddr(u32 chip_id, u8 **base)
{
	TAVIX_CHIP_DIFF_INFO_S **chip_diff_info_ptr = NULL;
	u32 ret;

	ret = chip0_diff_info_get(__func__, __LINE__, chip_id,
				  &chip_diff_info_ptr, 1);
	if (ret != 0) {
		return ret;
	}
	if ((*chip_diff_info_ptr) == NULL) {
		SERDES_PARA_ERR("(*chip_diff_info_ptr) == NULL");
		return 2;
	}
	if ((*chip_diff_info_ptr)->soft_rst_save_addr == NULL) {
		SERDES_PARA_ERR(
			"(*chip_diff_info_ptr)->soft_rst_save_addr == 0");
		return 3;
	}
	*base = (*chip_diff_info_ptr)->soft_rst_save_addr;
	return 0;
}

// Relies on the caller having checked macro, item and index, because all three go straight into
// address arithmetic.
static u32 chip0_serdes_save_process_sub(u32 chip_id, u32 macro_id,
					 TAVIX_WR_CTRL_E save_ctl, u32 offset,
					 const TAVIX_SAVE_REG_S *this_save_cfg,
					 TAVIX_SAVE_DATA_U *save_data)
{
	u8 *block = NULL;
	u32 *word;
	u32 bit;
	u32 mask;
	u32 ret;

	ret = chip0_get_serdes_save_baseaddr(chip_id, &block);
	if (ret != 0) {
		SERDES_CHK_ERR("ret", ret);
		return SERDES_STEP(ret, 1);
	}
	block += macro_id * SOFT_RSVD_MACRO_SIZE;
	// Byte items step in bytes: DS_RX_PARA at index 2 starts at 0x0C0 + 24 * 2 = 0xF0. A read is
	// bounded by the size of the union, a write by the item's own size.
	if (this_save_cfg->reg_flag != 0) {
		u8 *item = block + this_save_cfg->reg_addr +
			   (u32)this_save_cfg->offset * offset;
		int res = (save_ctl == TAVIX_WRITE) ?
				  memcpy_s(item, this_save_cfg->reg_bytes,
					   save_data,
					   this_save_cfg->reg_bytes) :
				  memcpy_s(save_data, sizeof(*save_data), item,
					   this_save_cfg->reg_bytes);
		if (res != EOK) {
			SERDES_PARA_ERR("res != EOK");
			return 2;
		}
		return 0;
	}
	if (this_save_cfg->field_flag != 0) {
		// The index steps in bits and may cross into a later word: DS_RATE_PLAN_ID at index 3 is
		// bit 48, so word 0x014, bit 16.
		bit = this_save_cfg->pos + (u32)this_save_cfg->offset * offset;
		word = (u32 *)(void *)(block + this_save_cfg->reg_addr +
				       4 * (bit / 32));
		bit %= 32;
	} else {
		// Here the index moves the word and the bit stays put: DS_TX_CLK_SEL at index 2 is word
		// 0x068, bit 3.
		bit = this_save_cfg->pos;
		word = (u32 *)(void *)(block + this_save_cfg->reg_addr +
				       (u32)this_save_cfg->offset * offset);
	}
	// Shifting a 32-bit value by 32 is undefined in C++, so full width gets its mask directly.
	// Width 3 gives 7.
	mask = (this_save_cfg->width >= 32) ?
		       0xFFFFFFFFU :
		       ((1U << this_save_cfg->width) - 1U);
	// Neighbouring items share the word, so their bits are kept. Data wider than the field is cut
	// to the mask without an error.
	if (save_ctl == TAVIX_WRITE) {
		*word = (*word & ~(mask << bit)) |
			((save_data->data_uint32 & mask) << bit);
	} else {
		save_data->data_uint32 = (*word >> bit) & mask;
	}
	return 0;
}

u32 chip0_serdes_save_process(u32 chip_id, u32 macro_id,
			      TAVIX_WR_CTRL_E save_ctl,
			      TAVIX_SAVE_TYPE_E save_type, u32 offset,
			      TAVIX_SAVE_DATA_U *save_data)
{
	const CHIP_SERDES_INFO_S *chip_serdes_info =
		chip0_get_serdes_info(chip_id);
	const TAVIX_SAVE_REG_S *this_save_cfg;
	u32 ret;

	if (save_data == NULL) {
		SERDES_PARA_ERR("save_data == NULL");
		return 1;
	}
	if (macro_id >= chip_serdes_info->chip_macro_num) {
		SERDES_PARA_ERR("macro_id >= chip_serdes_info->chip_macro_num");
		return 2;
	}
	if ((u32)save_type >= ARRAY_SIZE(serdes_save_type)) {
		SERDES_PARA_ERR(
			"save_type >= sizeof(serdes_save_type) / sizeof(serdes_save_type[0])");
		return 3;
	}
	this_save_cfg = &serdes_save_type[save_type];
	// The limit is the item's slot count, not the macro's lane count: index 5 passes for an
	// eight-slot item even on a four-lane macro.
	if (offset >= this_save_cfg->num) {
		SERDES_PARA_ERR("offset >= this_save_cfg->num");
		return 4;
	}
	ret = chip0_serdes_save_process_sub(chip_id, macro_id, save_ctl, offset,
					    this_save_cfg, save_data);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip0_serdes_save_process_sub(chip_id, macro_id, save_ctl, offset, this_save_cfg, save_data)",
			ret);
		return SERDES_STEP(ret, 5);
	}
	return 0;
}

/* The driver's word accessors stay apart from the models' tavsd_set/get_save_uint32: callers here
 * hold a chip and macro id, not a resolved lane context with its save callback. */
u32 chip0_set_save_uint32(u32 chip_id, u32 macro_id,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 data)
{
	TAVIX_SAVE_DATA_U save_data;

	// A byte item may copy more than four bytes out of the union; zeroing makes the bytes after
	// the word defined.
	if (memset_s(&save_data, sizeof(save_data), 0, sizeof(save_data)) !=
	    EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	save_data.data_uint32 = data;
	return chip0_serdes_save_process(chip_id, macro_id, TAVIX_WRITE,
					 save_type, offset, &save_data);
}

// On failure the caller's data is left untouched. For a byte item longer than a word, just its
// first four bytes are returned.
u32 chip0_get_save_uint32(u32 chip_id, u32 macro_id,
			  TAVIX_SAVE_TYPE_E save_type, u32 offset, u32 *data)
{
	TAVIX_SAVE_DATA_U save_data;
	u32 ret;

	if (memset_s(&save_data, sizeof(save_data), 0, sizeof(save_data)) !=
	    EOK) {
		SERDES_PARA_ERR("ret != EOK");
		return 1;
	}
	ret = chip0_serdes_save_process(chip_id, macro_id, TAVIX_READ,
					save_type, offset, &save_data);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"chip0_serdes_save_process(chip_id, macro_id, TAVIX_READ, save_type, offset, &save_data)",
			ret);
		return SERDES_STEP(ret, 2);
	}
	*data = save_data.data_uint32;
	return 0;
}
