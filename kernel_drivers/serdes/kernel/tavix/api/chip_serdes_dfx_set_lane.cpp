/* DFX set functions that call one lane function per lane, the TX preset tables and the number-list
 * readers they share. A lane's line that does not fit ends a set before its next lane is touched. */
#include "chip_serdes_dfx.h"

// clang-format off
/* The TX taps of each preset; reg_ref_lvl and rsv stay 0. */
TAVIX_TX_FIR_PARA_S default_tx_ffe[TAVIX_TX_PRESET_NUM] = {
	/* preset 0 */
	{ .fir_pre2 = 0, .fir_pre1 = 0, .fir_main = 63,
	  .fir_post1 = 0, .fir_post2 = 0 },
	/* preset 1 */
	{ .fir_pre2 = 0, .fir_pre1 = -2, .fir_main = 53,
	  .fir_post1 = 8, .fir_post2 = 0 },
	/* preset 2 */
	{ .fir_pre2 = 0, .fir_pre1 = 0, .fir_main = 55,
	  .fir_post1 = -8, .fir_post2 = 0 },
	/* preset 3 */
	{ .fir_pre2 = 0, .fir_pre1 = 0, .fir_main = 55,
	  .fir_post1 = -8, .fir_post2 = 0 },
	/* preset 4 */
	{ .fir_pre2 = 0, .fir_pre1 = -10, .fir_main = 53,
	  .fir_post1 = 0, .fir_post2 = 0 },
	/* preset 5 */
	{ .fir_pre2 = 0, .fir_pre1 = 0, .fir_main = 63,
	  .fir_post1 = 0, .fir_post2 = 0 },
	/* preset 6 */
	{ .fir_pre2 = 0, .fir_pre1 = 0, .fir_main = 63,
	  .fir_post1 = 0, .fir_post2 = 0 },
	/* preset 7 */
	{ .fir_pre2 = 0, .fir_pre1 = 0, .fir_main = 63,
	  .fir_post1 = 0, .fir_post2 = 0 },
};
// clang-format on

/* The TX swing of each preset. */
u32 amp_ctl[TAVIX_TX_PRESET_NUM] = { 15, 15, 15, 15, 15, 15, 15, 15 };

#define TAVIX_FIR_NUM_CNT 5U
#define TAVIX_PRESET_NUM_CNT 6U
#define TAVIX_PRBS_USER_DEFINE 9U
#define TAVIX_PRBS_DATA_CNT 5U
#define TAVIX_CTLE_FIELD_CNT ((u32)sizeof(TAVIX_SERDES_CTLE_FIELD_S))

void chip_serdes_dfx_str_to_nums(const char *para_str, s32 *nums, u32 count)
{
	char *pos = (char *)para_str;
	u32 i;

	for (i = 0; i < count; i++) {
		char *end = NULL;

		nums[i] = osal_str2i(pos, ',', &end);
		/* No end at the text's end: every later number reads as 0 too. */
		if (end != NULL) {
			pos = end;
		}
	}
}

static void chip_serdes_dfx_str_to_fir(const char *para_str,
				       TAVIX_TX_FIR_PARA_S *fir, u32 *swing)
{
	s32 nums[TAVIX_PRESET_NUM_CNT] = { 0 };

	chip_serdes_dfx_str_to_nums(para_str, nums,
				    (swing == NULL) ? TAVIX_FIR_NUM_CNT :
						      TAVIX_PRESET_NUM_CNT);
	fir->fir_pre2 = (s16)nums[0];
	fir->fir_pre1 = (s16)nums[1];
	fir->fir_main = (u16)nums[2];
	fir->fir_post1 = (s16)nums[3];
	fir->fir_post2 = (s16)nums[4];
	if (swing != NULL) {
		*swing = (u32)nums[5];
	}
}

/* CTLE groups by the letter the tool names them with: first field and field count. */
typedef struct {
	u32 para_type;
	u32 first;
	u32 count;
} TAVIX_CTLE_GROUP_S;

static const TAVIX_CTLE_GROUP_S g_ctle_group[] = {
	{ 0, 0, TAVIX_CTLE_FIELD_CNT },
	{ 'G', offsetof(TAVIX_SERDES_CTLE_FIELD_S, CTLEACTGN1), 4 },
	{ 'B', offsetof(TAVIX_SERDES_CTLE_FIELD_S, CTLEBST1), 3 },
	{ 'Z', offsetof(TAVIX_SERDES_CTLE_FIELD_S, CTLEZA1), 3 },
	{ 'S', offsetof(TAVIX_SERDES_CTLE_FIELD_S, CTLESQH1), 3 },
	{ 'C', offsetof(TAVIX_SERDES_CTLE_FIELD_S, CTLECMBAND1), 3 },
	{ 'R', offsetof(TAVIX_SERDES_CTLE_FIELD_S, CTLERMBAND1), 3 },
};

void chip_serdes_dfx_modify_ctle(const char *para_str, u32 para_type,
				 TAVIX_SERDES_CTLE_FIELD_S *ctle_cfg)
{
	s32 nums[TAVIX_CTLE_FIELD_CNT] = { 0 };
	u8 *field = (u8 *)ctle_cfg;
	u32 i;
	u32 j;

	for (i = 0; i < ARRAY_SIZE(g_ctle_group); i++) {
		if (g_ctle_group[i].para_type == para_type) {
			break;
		}
	}
	if (i == ARRAY_SIZE(g_ctle_group)) {
		osal_printf("illegal ctle para type(%u) \n", para_type);
		return;
	}
	chip_serdes_dfx_str_to_nums(para_str, nums, g_ctle_group[i].count);
	for (j = 0; j < g_ctle_group[i].count; j++) {
		field[g_ctle_group[i].first + j] = (u8)nums[j];
	}
}

/* Each command keeps its own lane function, as its setters, operand and line texts are its own;
 * the walk and the line are shared (chip_serdes_dfx_set_lanes, chip_serdes_dfx_lane_line). */
static u32 chip_serdes_dfx_tx_swing_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
					 void *arg, TAVSD_SINK_S *sink,
					 u32 *status)
{
	*status |= chip_serdes_set_tx_swing(para->chip_id, lane, *(u32 *)arg);
	chip_serdes_dfx_lane_line(sink, lane, *status,
				  "\nlane %3u set tx-swing fail ret 0x%x",
				  "\nlane %3u set tx-swing ok");
	return 0;
}

u32 chip_serdes_cmd_set_tx_swing(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				 TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_tx_swing_lane,
					 &pst_data->value);
}

static u32 chip_serdes_dfx_preset_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
				       void *arg, TAVSD_SINK_S *sink,
				       u32 *status)
{
	u32 row = *(u32 *)arg;

	*status |= chip_serdes_set_tx_fir(para->chip_id, lane,
					  &default_tx_ffe[row]);
	*status |= chip_serdes_set_tx_swing(para->chip_id, lane, amp_ctl[row]);
	chip_serdes_dfx_lane_line(sink, lane, *status,
				  "\nlane %3u set preset fail ret 0x%x",
				  "\nlane %3u set preset ok");
	return 0;
}

u32 chip_serdes_cmd_tx_preset(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			      TAVIX_SERDES_LOGOUT_S *pst_data)
{
	u32 row = pst_data->value & (TAVIX_TX_PRESET_NUM - 1);

	/* A value above the row numbers carries a new row in the text. */
	if (pst_data->value >= TAVIX_TX_PRESET_NUM) {
		chip_serdes_dfx_str_to_fir(pst_key->cmd_para.FieldName,
					   &default_tx_ffe[row], &amp_ctl[row]);
	}
	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_preset_lane, &row);
}

/* Each lane's line gives that lane's status alone. */
static u32 chip_serdes_dfx_tx_ffe_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
				       void *arg, TAVSD_SINK_S *sink,
				       u32 *status)
{
	*status = chip_serdes_set_tx_fir(para->chip_id, lane,
					 (TAVIX_TX_FIR_PARA_S *)arg);
	chip_serdes_dfx_lane_line(sink, lane, *status,
				  "\nlane %u set tx-ffe fail ret 0x%x",
				  "\nlane %u set tx-ffe ok");
	return 0;
}

u32 chip_serdes_cmd_set_tx_ffe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	TAVIX_TX_FIR_PARA_S fir = {};

	chip_serdes_dfx_str_to_fir(pst_key->cmd_para.FieldName, &fir, NULL);
	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_tx_ffe_lane, &fir);
}

static u32 chip_serdes_dfx_rx_dfe_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
				       void *arg, TAVSD_SINK_S *sink,
				       u32 *status)
{
	*status |= chip_serdes_set_rx_tap(para->chip_id, lane,
					  (TAVIX_SERDES_RX_TAP_S *)arg);
	chip_serdes_dfx_lane_line(sink, lane, *status,
				  "\nlane %3u set rx-dfe fail ret 0x%x",
				  "\nlane %3u set rx-dfe ok");
	return 0;
}

u32 chip_serdes_cmd_set_rx_dfe(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			       TAVIX_SERDES_LOGOUT_S *pst_data)
{
	TAVIX_SERDES_RX_TAP_S taps = {};

	chip_serdes_dfx_str_to_nums(pst_key->cmd_para.FieldName, taps.tap_value,
				    ARRAY_SIZE(taps.tap_value));
	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_rx_dfe_lane, &taps);
}

/* The CTLE fields carry over from lane to lane; a group changes only its fields of the lane's
 * current values. */
typedef struct {
	TAVIX_SERDES_CTLE_FIELD_S ctle;
	u32 group;
} TAVIX_DFX_CTLE_SET_S;

static u32 chip_serdes_dfx_rx_ctle_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
					void *arg, TAVSD_SINK_S *sink,
					u32 *status)
{
	TAVIX_DFX_CTLE_SET_S *set = (TAVIX_DFX_CTLE_SET_S *)arg;

	if (set->group != 0) {
		*status |= chip_serdes_get_rx_para(para->chip_id, lane,
						   &set->ctle);
	}
	chip_serdes_dfx_modify_ctle(para->FieldName, set->group, &set->ctle);
	*status |= chip_serdes_set_rx_para(para->chip_id, lane, &set->ctle);
	chip_serdes_dfx_lane_line(sink, lane, *status,
				  "\nlane %8u set rx-ctle fail ret 0x%x",
				  "\nlane %8u set rx-ctle ok");
	return 0;
}

u32 chip_serdes_cmd_set_rx_ctle(const TAVIX_SERDES_INFO_CMD_S *pst_key,
				TAVIX_SERDES_LOGOUT_S *pst_data)
{
	TAVIX_DFX_CTLE_SET_S set = {};

	set.group = pst_data->value;
	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_rx_ctle_lane, &set);
}

/* Sets a lane's TX side, RX side or both (any direction above RX) through one lane function. */
static u32
chip_serdes_dfx_set_dir(u32 chip_id, u32 lane, u32 direction, u32 arg,
			u32 (*set_fn)(u32 chip_id, u32 lane, u32 dir, u32 arg))
{
	if (direction <= SERDES_DIRECTION_RX) {
		return set_fn(chip_id, lane, direction, arg);
	}
	/* TX first, then RX: the operands of | may run in either order. */
	u32 ret = set_fn(chip_id, lane, SERDES_DIRECTION_TX, arg);
	ret |= set_fn(chip_id, lane, SERDES_DIRECTION_RX, arg);
	return ret;
}

static u32 chip_serdes_dfx_pn_one(u32 chip_id, u32 lane, u32 dir, u32 enable)
{
	return chip_serdes_set_pn_change(chip_id, lane, (SERDES_DIRECTION_E)dir,
					 enable);
}

static u32 chip_serdes_dfx_prbs_one(u32 chip_id, u32 lane, u32 dir, u32 pattern)
{
	if (dir == SERDES_DIRECTION_TX) {
		return chip_serdes_set_tx_prbs(chip_id, lane,
					       (SERDES_PRBS_TYPE_E)pattern);
	}
	return chip_serdes_set_rx_prbs(chip_id, lane,
				       (SERDES_PRBS_TYPE_E)pattern);
}

static const char *const g_dfx_dir_name[] = { "TX", "RX", "TXRX" };

static u32 chip_serdes_dfx_pn_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
				   void *arg, TAVSD_SINK_S *sink, u32 *status)
{
	const char *dir_name = (para->direction < ARRAY_SIZE(g_dfx_dir_name)) ?
				       g_dfx_dir_name[para->direction] :
				       "unknown";
	u32 enable = *(u32 *)arg;

	*status |= chip_serdes_dfx_set_dir(para->chip_id, lane, para->direction,
					   enable, chip_serdes_dfx_pn_one);
	if (*status != 0) {
		tavsd_sink_printf(sink,
				  "\nlane %u dir[%s] pn set %u fail ret 0x%x",
				  lane, dir_name, enable, *status);
	} else {
		tavsd_sink_printf(sink, "\nserdes %u dir[%s] pn set %u ok",
				  lane, dir_name, enable);
	}
	return 0;
}

u32 chip_serdes_cmd_set_pn(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			   TAVIX_SERDES_LOGOUT_S *pst_data)
{
	return chip_serdes_dfx_set_lanes(
		pst_key, pst_data, chip_serdes_dfx_pn_lane, &pst_data->value);
}

/* A PRBS pattern and, for the user-defined one, its data. */
typedef struct {
	u32 pattern;
	TAVIX_PRBS_CUSTOM_DATA_S custom;
} TAVIX_DFX_PRBS_SET_S;

static u32 chip_serdes_dfx_prbs_lane(const TAVIX_CMD_PARA_S *para, u32 lane,
				     void *arg, TAVSD_SINK_S *sink, u32 *status)
{
	TAVIX_DFX_PRBS_SET_S *set = (TAVIX_DFX_PRBS_SET_S *)arg;

	*status |= chip_serdes_dfx_set_dir(para->chip_id, lane, para->direction,
					   set->pattern,
					   chip_serdes_dfx_prbs_one);
	/* The pattern generator is on the TX side only. */
	if (set->pattern == TAVIX_PRBS_USER_DEFINE &&
	    para->direction != SERDES_DIRECTION_RX) {
		*status |= chip_serdes_set_prbs_data(para->chip_id, lane,
						     &set->custom);
	}
	chip_serdes_dfx_lane_line(sink, lane, *status,
				  "\nserdes %u prbs_set fail ret 0x%x",
				  "\nserdes %u prbs_set ok");
	return 0;
}

u32 chip_serdes_cmd_set_prbs(const TAVIX_SERDES_INFO_CMD_S *pst_key,
			     TAVIX_SERDES_LOGOUT_S *pst_data)
{
	TAVIX_DFX_PRBS_SET_S set = {};
	s32 nums[TAVIX_PRBS_DATA_CNT] = { 0 };
	u32 i;

	set.pattern = pst_data->value;
	if (set.pattern == TAVIX_PRBS_USER_DEFINE) {
		chip_serdes_dfx_str_to_nums(pst_key->cmd_para.FieldName, nums,
					    TAVIX_PRBS_DATA_CNT);
		for (i = 0; i < TAVIX_PRBS_DATA_CNT; i++) {
			set.custom.data[i] = (u16)nums[i];
		}
	}
	return chip_serdes_dfx_set_lanes(pst_key, pst_data,
					 chip_serdes_dfx_prbs_lane, &set);
}
