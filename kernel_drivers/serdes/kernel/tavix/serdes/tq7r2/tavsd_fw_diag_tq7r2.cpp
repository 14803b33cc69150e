/* The firmware's fatal report: version, memory errors, then its API words. */
#include "tavsd_tq7r2.h"

u32 tavsd_dump_fw_api_diag_log_tq7(CTX_S *chip_info, u32 ds_id)
{
	char version[DIAG_BUF_SIZE] = { 0 };
	u32 offset = 0;
	u32 cp_csr9 = 0;
	u32 ecc_addr = 0;
	u32 ret;

	ret = tavsd_get_fw_version_tq7(chip_info, version, DIAG_BUF_SIZE,
				       &offset);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_get_fw_version_tq7(chip_info, diag_buf, DIAG_BUF_SIZE, &offset)",
			ret);
		return SERDES_STEP(ret, 1);
	}
	osal_printf("%s\n", version);
	(void)tavsd_read_reg(chip_info, 0, CP_CSR9r, TQ7_CP_CSR9_ALLf,
			     &cp_csr9);
	if (tavsd_get_field(chip_info, cp_csr9, TQ7_ROMPARERRf) != 0) {
		osal_printf(
			"FATAL: ROM parity error detect, please change device!\n");
		return 0;
	}
	if (tavsd_get_field(chip_info, cp_csr9, TQ7_RAMECCERRf) != 0) {
		/* The failing address is captured in RAMECCERRADDR. */
		(void)tavsd_read_reg(chip_info, 0, CP_CSR13r, TQ7_CP_CSR13_ALLf,
				     &ecc_addr);
		osal_printf(
			"FATAL: SRAM 2bit ECC error detect and can't recover,errAddr is 0x%x!\n",
			ecc_addr);
		return 0;
	}
	/* Field ranges end before their last index: the top and clock-slice words, then the lane's. */
	ret = tavsd_dump_reg_diag_log(chip_info, 0, TQ7_TOPAPI_CSR0_ALLf,
				      TQ7_DSAPI_CSR0_ALLf);
	if (ret != 0) {
		SERDES_CHK_ERR(
			"tavsd_dump_reg_diag_log(chip_info, 0, TQ7_TOPAPI_CSR0_ALLf, TQ7_DSAPI_CSR0_ALLf)",
			ret);
	}
	if (ds_id < CHIP_MACRO_DS_MAX) {
		ret = tavsd_dump_reg_diag_log(chip_info, ds_id,
					      TQ7_DSAPI_CSR0_ALLf, TQ7_REG_NUM);
		if (ret != 0) {
			SERDES_CHK_ERR(
				"tavsd_dump_reg_diag_log(chip_info, ds_id, TQ7_DSAPI_CSR0_ALLf, TQ7_REG_NUM)",
				ret);
		}
	}
	return 0;
}
