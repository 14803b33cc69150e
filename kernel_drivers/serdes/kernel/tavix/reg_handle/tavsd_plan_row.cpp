/* One frequency plan as a row of the plan reports. */
#include "tavsd_plan_row.h"

void tavsd_plan_row_printf(TAVSD_SINK_S *sink, u32 plan_id,
			   const TAVIX_SERDES_PLAN_S *plan)
{
	tavsd_sink_printf(
		sink,
		"\n%u\t%8u\t%u\t%u\t%8u\t0x%04x\t0x%04x\t0x%04x\t0x%04x\t%u\n",
		plan_id, plan->info.data_rate_khz, plan->info.refclk_khz,
		plan->info.csh_flag, plan->info.hs_freq_khz,
		plan->cs_cfg.cs_div_csr0, plan->cs_cfg.cs_div_csr1,
		plan->ds_cfg.tx_cfg_csr, plan->ds_cfg.rx_cfg_csr,
		plan->ds_cfg.rxo_16b32b);
}
