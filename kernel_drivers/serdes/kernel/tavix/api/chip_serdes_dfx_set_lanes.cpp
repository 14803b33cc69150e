/* The lane walk of the DFX set functions: one line per lane, the walk ending at a line that does
 * not fit before its next lane is touched. */
#include "chip_serdes_dfx.h"

u32 chip_serdes_dfx_set_lanes(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data,
			      TAVIX_DFX_LANE_SET_F set_lane, void *arg)
{
	const TAVIX_CMD_PARA_S *para = &pst_key->cmd_para;
	TAVSD_SINK_S sink;
	u32 status = 0;
	u32 ret;
	u32 lane;

	tavix_logout_sink_init(&sink, pst_data);
	for (lane = para->start_sds_id;
	     lane < para->start_sds_id + para->sds_num &&
	     !tavsd_sink_overflow(&sink);
	     lane++) {
		ret = set_lane(para, lane, arg, &sink, &status);
		if (ret != 0) {
			return ret;
		}
	}
	return tavix_report_status(&sink, status);
}

void chip_serdes_dfx_lane_line(TAVSD_SINK_S *sink, u32 lane, u32 status,
			       const char *fail_fmt, const char *ok_fmt)
{
	if (status != 0) {
		tavsd_sink_printf(sink, fail_fmt, lane, status);
	} else {
		tavsd_sink_printf(sink, ok_fmt, lane);
	}
}
