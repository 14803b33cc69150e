/* One frequency plan as a row of the plan reports. */
#ifndef TAVSD_PLAN_ROW_H
#define TAVSD_PLAN_ROW_H

#include "tavix_topology_types.h"
#include "tavsd_sink.h"

/* The row of plan plan_id: rate, reference clock, clock-slice and lane settings, tab-separated. */
void tavsd_plan_row_printf(TAVSD_SINK_S *sink, u32 plan_id,
			   const TAVIX_SERDES_PLAN_S *plan);

#endif
