/* The tool's command table, indexed by command number. */
#include "tavix_tool_cmd.h"

// Hands a tool command to its handler: the command number picks a row, and the row's function gets
// the request and the reply. The lookup goes by position and does not compare the number stored in
// the row, so a row must stand at the index equal to its own command number.
const TOOL_CMD_FUN_S g_tool_cmd_fun[IOCTL_TYPE_END] = {
	{ IOCTL_TYPE_POWER, cmd_power_process },
	{ IOCTL_TYPE_RESET, cmd_reset_process },
	{ IOCTL_TYPE_SYS_RESERVE, cmd_dump_process },
	{ IOCTL_TYPE_TXCFG, cmd_txcfg_process },
	{ IOCTL_TYPE_RXCFG, cmd_rxcfg_process },
	{ IOCTL_TYPE_IMPEDANCE, cmd_impedance_process },
	{ IOCTL_TYPE_CDR, cmd_cdr_process },
	{ IOCTL_TYPE_ADAPT, cmd_adapt_process },
	{ IOCTL_TYPE_DRAVIK, cmd_dravik_process },
	{ IOCTL_TYPE_DPM, cmd_dpm_process },
	{ IOCTL_TYPE_FW, cmd_fw_process },
	{ IOCTL_TYPE_MAP, cmd_map_process },
	{ IOCTL_TYPE_MAININFO, cmd_maininfo_process },
	{ IOCTL_TYPE_FREQPLAN, cmd_freqplan_process },
	{ IOCTL_TYPE_ALOS, cmd_alos_process },
	{ IOCTL_TYPE_REG, cmd_reg_process },
	{ IOCTL_TYPE_VOLTAGE, cmd_voltage_process },
	{ IOCTL_TYPE_LOOP, cmd_loop_process },
	{ IOCTL_TYPE_PRBS, cmd_prbs_process },
	{ IOCTL_TYPE_PN, cmd_pn_process },
	{ IOCTL_TYPE_EYE, cmd_eye_process },
	{ IOCTL_TYPE_SSC, cmd_ssc_process },
	{ IOCTL_TYPE_DUMP, cmd_dump_process },
};

int tool_cmd_process(u32 iotype, TAVIX_CMD_S *cmd, TAVIX_TOOL_LOGOUT_S *reply)
{
	// The number is unsigned, so this one test keeps the index inside the table.
	if (iotype >= IOCTL_TYPE_END) {
		osal_printf("%d unknown iotype[%u]\n", __LINE__, iotype);
		return -1;
	}
	return (int)g_tool_cmd_fun[iotype].p_cmd_process(cmd, reply);
}
