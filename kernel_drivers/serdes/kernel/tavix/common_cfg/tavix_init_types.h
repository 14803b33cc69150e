/* Per-lane init records and the per-macro bring-up records handed to the bring-up steps. */
#ifndef TAVIX_INIT_TYPES_H
#define TAVIX_INIT_TYPES_H

#include "tavix_lane_types.h"
#include "tavix_topology_types.h"

/* Carries lane bring-up settings in two shapes: a per-lane request, and a per-macro record with
   separate entries for clock slices and lanes. The request names its lane by phy_sds_id and its
   rates by type, while the per-macro entries also hold frequencies in kHz and divider or
   configuration register values. TX FIR and CTLE settings use the lane header's records in both
   shapes. */
typedef enum {
	TAVIX_MOUDEL_INIT_NORMAL = 0,
	TAVIX_MOUDEL_INIT_FORCE = 1,
	TAVIX_MOUDEL_INIT_NOT_INIT = 2,
	TAVIX_MOUDEL_INIT_BADGAP_ONLY = 3,
	TAVIX_MOUDEL_INIT_NOT_CALIB = 4,
	TAVIX_MOUDEL_INIT_CS_BYPASS = 5,
	TAVIX_MOUDEL_INIT_LANE_RESET = 6,
	TAVIX_MOUDEL_INIT_TYPE_END = 7
} TAVIX_MOUDEL_INIT_TYPE_E;

/* Not a set of independent flags: ETH is 48, which is XPON (16) plus QOLX (32), so a test of bit
   16 or 32 also matches ETH. Compare whole values. They must stay below 256 to fit the 8-bit
   reuse_mode field of the re-init request. */
typedef enum {
	TAVIX_USE_MODE_NORMAL = 0,
	TAVIX_USE_MODE_PCIE = 1,
	TAVIX_USE_MODE_SATA = 2,
	TAVIX_USE_MODE_SAS = 4,
	TAVIX_USE_MODE_SSC = 8,
	TAVIX_USE_MODE_XPON = 16,
	TAVIX_USE_MODE_QOLX = 32,
	TAVIX_USE_MODE_ETH = 48,
	TAVIX_USE_MODE_FC = 64
} TAVIX_USE_MODE_E;

typedef enum {
	TAVIX_TXOCLK16B32B_MODE_DISABLE = 0,
	TAVIX_TXOCLK16B32B_MODE_16B = 1,
	TAVIX_TXOCLK16B32B_MODE_32B = 2
} TAVIX_TXOCLK16B32B_MODE_E;

typedef enum {
	TAVIX_REFCLK_0 = 0,
	TAVIX_REFCLK_1 = 1,
	TAVIX_CMOS_REFCLK = 2
} TAVIX_REFCLK_SEL_E;

typedef struct {
	TAVIX_MOUDEL_INIT_TYPE_E cs_init_type;
	TAVIX_MOUDEL_INIT_TYPE_E ds_init_type;
	u32 serdes_rate_type[2];
	u32 phy_sds_id;
	u32 use_cs_id;
	TAVIX_CS_CALIB_VER_E cs_calib_ver;
	u32 refclk_sel;
	u32 tx_pn_cross_en;
	u32 rx_pn_cross_en;
	u32 cdr_freeze_en;
	TAVIX_TX_FIR_PARA_S tx_pre_cfg;
	TAVIX_SERDES_CTLE_FIELD_S rx_ctle_cfg;
	TAVIX_TXOCLK16B32B_MODE_E txo_16b32b_mode;
	u32 txclk_sel;
	u32 txalignmode;
	u32 tx_picode_sel;
	u32 rxtermfloating;
	u32 dpm_bypass_en;
	u32 grst_bypass_en;
	TAVIX_USE_MODE_E use_mode;
} TAVIX_API_SERDES_INIT_S;

typedef struct {
	TAVIX_MOUDEL_INIT_TYPE_E cs_init_type;
	u32 serdes_rate_type;
	u32 serdes_rate_khz;
	u32 vco_freq_khz;
	u32 hs_clk_khz;
	u32 refclk_khz;
	TAVIX_CS_CALIB_VER_E cs_calib_ver;
	TAVIX_REFCLK_SEL_E ref_clock_sel;
	u32 csh_flag;
	u32 cs_div_csr0;
	u32 cs_div_csr1;
	u32 v_div;
	s32 chip_temperature;
	TAVIX_USE_MODE_E use_mode;
} TAVIX_CS_USE_S;

typedef struct {
	TAVIX_MOUDEL_INIT_TYPE_E ds_init_type;
	u32 serdes_rate_type;
	u32 cdr_freeze_en;
	u32 serdes_rate_khz;
	u32 vco_freq_khz;
	u32 hs_clk_khz;
	u32 refclk_khz;
	TAVIX_CS_CALIB_VER_E cs_calib_ver;
	u32 cs_sel;
	u32 tx_cfg_csr;
	u32 rx_cfg_csr;
	TAVIX_TX_FIR_PARA_S ds_pre_post;
	TAVIX_SERDES_CTLE_FIELD_S rx_ctle_cfg;
	u32 rxo_16b32b;
	TAVIX_TXOCLK16B32B_MODE_E txo_16b32b_mode;
	u32 txclk_sel;
	u32 txalignmode;
	u32 tx_picode_sel;
	s32 chip_temperature;
	u32 dpm_bypass_en;
	/* Polarity and termination are bytes here but full words in the per-lane request, so values
	   above 255 would be cut when narrowed. With rsv the four bytes fill one word. */
	u8 tx_pn;
	u8 rx_pn;
	u8 rxtermfloating;
	u8 rsv;
	TAVIX_USE_MODE_E use_mode;
} TAVIX_DS_USE_S;

typedef struct {
	u32 macro_init_flag;
	u32 macro_cs_init_flag;
	u32 macro_ds_init_flag;
	u32 macro_initialized_flag;
	u32 dpm_bypass_en;
	void *eye_lock;
	void *handle;
	/* Indexed by clock slice and by lane within the macro, so valid indexes are 0 to 1 here and 0
	   to 7 in ds_info. */
	TAVIX_CS_USE_S cs_info[CHIP_MACRO_CS_MAX];
	TAVIX_DS_USE_S ds_info[CHIP_MACRO_DS_MAX];
} TAVIX_MACRO_INIT_S;

/* A PLL's dividers and the clocks worked out from them, for the clock-slice reports of both classes. */
typedef struct {
	u32 ka;
	u32 kb;
	u32 m;
	u32 n;
	u32 j;
	/* Ten times the number a kHz field would hold: 10 GHz is stored as 100000000, so divide by 10
	   before comparing with hs_clk_khz. */
	u32 hsclk; /* 0.1 kHz */
	u32 mclk;
	u32 mclk_32b;
	u32 flcvco;
	u32 Na_div;
	u32 Nb;
	u32 Nc;
	u32 S;
	u32 j40b;
	u32 j32b;
} TAVIX_CLK_RLT_VAL_S;

#endif
