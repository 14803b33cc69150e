/* A stand-in for serlane in pcxbase's tests: exports the lane functions pcxbase imports, records
 * each call and answers with the status scripted for the lane (0 when none). */
#include <linux/module.h>
#include <linux/spinlock.h>
#include <linux/types.h>

#include "serlane_fake.h"

// One scripted answer, chosen when function, chip and key all match.
struct fake_script {
    u32 fn;
    u32 chip;
    u32 key;
    u32 status;
};

// Guards the call log and the script table together with their counts. Entries at or past a count
// are leftovers and are not read.
static DEFINE_SPINLOCK(g_fake_lock);
static struct serlane_fake_call g_calls[SERLANE_FAKE_MAX_CALLS];
static u32 g_call_count;
static struct fake_script g_scripts[SERLANE_FAKE_MAX_SCRIPTS];
static u32 g_script_count;
static serlane_fake_hook g_hook;

// Common path of the lane functions: logs the call, looks up its status, then runs the hook. The
// key is passed apart from a and b because the lookup by macro and lane needs both packed into one
// number.
static u32 fake_record(u32 fn, u32 chip, u32 a, u32 b, u32 key) {
    unsigned long flags;
    u32 status = 0;
    u32 i;

    spin_lock_irqsave(&g_fake_lock, flags);
    // Once 512 calls are logged, further ones are no longer recorded but still get their scripted
    // status and the hook.
    if (g_call_count < SERLANE_FAKE_MAX_CALLS) {
        g_calls[g_call_count].fn = fn;
        g_calls[g_call_count].chip = chip;
        g_calls[g_call_count].a = a;
        g_calls[g_call_count].b = b;
        g_call_count++;
    }
    // Runs to the end without a break, so the latest matching script wins: status 5 followed by
    // status 0 for the same lane answers 0.
    for (i = 0; i < g_script_count; i++) {
        if (g_scripts[i].fn == fn && g_scripts[i].chip == chip && g_scripts[i].key == key) {
            status = g_scripts[i].status;
        }
    }
    spin_unlock_irqrestore(&g_fake_lock, flags);
    /* Outside the lock: the hook may call back into the driver, which calls the fake again. */
    if (g_hook != NULL) {
        // Built from the arguments and not from the log, so the hook sees the call even when the
        // log is full.
        struct serlane_fake_call c = {fn, chip, a, b};
        g_hook(&c);
    }
    return status;
}

extern "C" {

void serlane_fake_reset(void) {
    unsigned long flags;

    spin_lock_irqsave(&g_fake_lock, flags);
    g_call_count = 0;
    g_script_count = 0;
    g_hook = NULL;
    spin_unlock_irqrestore(&g_fake_lock, flags);
}
EXPORT_SYMBOL(serlane_fake_reset);

void serlane_fake_set_hook(serlane_fake_hook hook) {
    g_hook = hook;
}
EXPORT_SYMBOL(serlane_fake_set_hook);

// Appends and never replaces, so scripting the same lane again uses up another of the 16 entries
// until a reset. Returns 1 when stored.
int serlane_fake_script(u32 fn, u32 chip, u32 key, u32 status) {
    unsigned long flags;
    int ok = 0;

    spin_lock_irqsave(&g_fake_lock, flags);
    if (g_script_count < SERLANE_FAKE_MAX_SCRIPTS) {
        g_scripts[g_script_count].fn = fn;
        g_scripts[g_script_count].chip = chip;
        g_scripts[g_script_count].key = key;
        g_scripts[g_script_count].status = status;
        g_script_count++;
        ok = 1;
    }
    spin_unlock_irqrestore(&g_fake_lock, flags);
    return ok;
}
EXPORT_SYMBOL(serlane_fake_script);

u32 serlane_fake_call_count(void) {
    unsigned long flags;
    u32 n;

    spin_lock_irqsave(&g_fake_lock, flags);
    n = g_call_count;
    spin_unlock_irqrestore(&g_fake_lock, flags);
    return n;
}
EXPORT_SYMBOL(serlane_fake_call_count);

// Returns 1 when the call was copied, and 0 for an index past the log or a null out.
int serlane_fake_call_get(u32 i, struct serlane_fake_call *out) {
    unsigned long flags;
    int ok = 0;

    spin_lock_irqsave(&g_fake_lock, flags);
    if (i < g_call_count && out != NULL) {
        *out = g_calls[i];
        ok = 1;
    }
    spin_unlock_irqrestore(&g_fake_lock, flags);
    return ok;
}
EXPORT_SYMBOL(serlane_fake_call_get);

/* The lane functions, with serlane's signatures (the enumerations passed as u32). */
u32 chip_serdes_get_ds_2_phy(u32 chip_id, u32 macro_id, u32 ds_id, u32 *phy_sds_id) {
    // For macro 2, lane 3 the key is 0x203, while the physical id handed back is 2 * 16 + 3 = 35.
    u32 status = fake_record(SERLANE_FAKE_DS_2_PHY, chip_id, macro_id, ds_id, macro_id << 8 | ds_id);

    // A scripted failure leaves the caller's variable untouched.
    if (status == 0 && phy_sds_id != NULL) {
        *phy_sds_id = SERLANE_FAKE_PHY(macro_id, ds_id);
    }
    return status;
}
EXPORT_SYMBOL(chip_serdes_get_ds_2_phy);

// The type is logged as b but is not part of the key, so a scripted status applies to the lane
// whatever type is asked for. The power and reinit functions work the same way.
u32 chip_serdes_set_loopback(u32 chip_id, u32 phy_sds_id, u32 loopback_type) {
    return fake_record(SERLANE_FAKE_LOOPBACK, chip_id, phy_sds_id, loopback_type, phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_set_loopback);

u32 chip_serdes_set_ds_power(u32 chip_id, u32 phy_sds_id, u32 power_type) {
    return fake_record(SERLANE_FAKE_POWER, chip_id, phy_sds_id, power_type, phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_set_ds_power);

u32 chip_serdes_lane_reinit(u32 chip_id, u32 phy_sds_id, u32 cs_calib_ver) {
    return fake_record(SERLANE_FAKE_REINIT, chip_id, phy_sds_id, cs_calib_ver, phy_sds_id);
}
EXPORT_SYMBOL(chip_serdes_lane_reinit);

}  // extern "C"
