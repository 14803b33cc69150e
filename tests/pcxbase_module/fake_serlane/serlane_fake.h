/* The fake serlane's test face: the four lane functions pcxbase calls are recorded in order and
 * answer with statuses a test scripts per lane. A lane's physical id is macro * 16 + lane. */
#ifndef SERLANE_FAKE_H
#define SERLANE_FAKE_H

#ifdef __cplusplus
#include <cstdint>
using serlane_fake_u32 = std::uint32_t;
#else
typedef unsigned int serlane_fake_u32;
#endif

enum serlane_fake_fn {
    SERLANE_FAKE_DS_2_PHY = 0, /* key: macro << 8 | lane */
    SERLANE_FAKE_LOOPBACK = 1, /* key: physical lane */
    SERLANE_FAKE_POWER = 2,    /* key: physical lane */
    SERLANE_FAKE_REINIT = 3,   /* key: physical lane */
    SERLANE_FAKE_FNS = 4,
};

#define SERLANE_FAKE_MAX_CALLS 512
#define SERLANE_FAKE_MAX_SCRIPTS 16

/* One call: for DS_2_PHY a = macro, b = lane; otherwise a = physical lane, b = the type argument. */
struct serlane_fake_call {
    serlane_fake_u32 fn;
    serlane_fake_u32 chip;
    serlane_fake_u32 a;
    serlane_fake_u32 b;
};

#define SERLANE_FAKE_PHY(macro, lane) ((macro)*16U + (lane))

#ifdef __cplusplus
extern "C" {
#endif
typedef void (*serlane_fake_hook)(const struct serlane_fake_call *call);
/* Runs after each recorded call, before it returns (null: none); the reset forgets it. */
void serlane_fake_set_hook(serlane_fake_hook hook);
/* Forgets the calls, the scripted statuses and the hook. */
void serlane_fake_reset(void);
/* The call of fn on (chip, key) answers status from now on; 0 when the table is full. */
int serlane_fake_script(serlane_fake_u32 fn, serlane_fake_u32 chip, serlane_fake_u32 key,
                        serlane_fake_u32 status);
serlane_fake_u32 serlane_fake_call_count(void);
/* Copies call i; 0 when there is one. */
int serlane_fake_call_get(serlane_fake_u32 i, struct serlane_fake_call *out);
/* The lane functions it stands in for. */
serlane_fake_u32 chip_serdes_get_ds_2_phy(serlane_fake_u32 chip_id, serlane_fake_u32 macro_id,
                                          serlane_fake_u32 ds_id, serlane_fake_u32 *phy_sds_id);
serlane_fake_u32 chip_serdes_set_loopback(serlane_fake_u32 chip_id, serlane_fake_u32 phy_sds_id,
                                          serlane_fake_u32 loopback_type);
serlane_fake_u32 chip_serdes_set_ds_power(serlane_fake_u32 chip_id, serlane_fake_u32 phy_sds_id,
                                          serlane_fake_u32 power_type);
serlane_fake_u32 chip_serdes_lane_reinit(serlane_fake_u32 chip_id, serlane_fake_u32 phy_sds_id,
                                         serlane_fake_u32 cs_calib_ver);
#ifdef __cplusplus
}
#endif

#endif
