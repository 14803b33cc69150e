/* Port record look-ups, the per-port locks and the port status operations. */
#include <linux/errno.h>
#include <linux/module.h>
#include <linux/spinlock.h>

#include "pcie_port_record.h"
#include "zorv_log.h"

static struct rc_ltssm *g_rc_ltssm[MAX_PORTS];
static spinlock_t g_port_lock[MAX_PORTS];

struct rc_ltssm *get_rc_ltssm(u32 port_id)
{
	if (port_id >= MAX_PORTS) {
		return NULL;
	}
	return g_rc_ltssm[port_id];
}
EXPORT_SYMBOL(get_rc_ltssm);

struct rc_ltssm **get_rc_ltssm_p(u32 port_id)
{
	if (port_id >= MAX_PORTS) {
		return NULL;
	}
	return &g_rc_ltssm[port_id];
}
EXPORT_SYMBOL(get_rc_ltssm_p);

spinlock_t *get_rc_port_lock(u32 port_id)
{
	if (port_id >= MAX_PORTS) {
		return NULL;
	}
	return &g_port_lock[port_id];
}

int pcie_port_lock_init(void)
{
	u32 i;

	for (i = 0; i < MAX_PORTS; i++) {
		spin_lock_init(&g_port_lock[i]);
	}
	return 0;
}

void pcie_rc_ltssm_addr_set(u8 *start)
{
	u32 i;

	for (i = 0; i < MAX_PORTS; i++) {
		g_rc_ltssm[i] =
			(struct rc_ltssm *)(void *)(start +
						    (size_t)i *
							    PCIE_RC_LTSSM_SIZE);
	}
}

void pcie_rc_ltssm_addr_clear(void)
{
	u32 i;

	for (i = 0; i < MAX_PORTS; i++) {
		g_rc_ltssm[i] = NULL;
	}
}

int pcie_get_port_status_valid(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	spinlock_t *lock = get_rc_port_lock(port_id);
	unsigned long flags;
	int valid;

	if (rec == NULL || lock == NULL) {
		return -EINVAL;
	}
	spin_lock_irqsave(lock, flags);
	valid = rec->port_status != PORT_UNUSED ? 1 : 0;
	spin_unlock_irqrestore(lock, flags);
	return valid;
}

/* A port that started powering off stays so: a late reset completion must not revive it. */
int pcie_set_port_status_ready(u32 port_id)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	spinlock_t *lock = get_rc_port_lock(port_id);
	unsigned long flags;

	if (rec == NULL || lock == NULL) {
		return -EINVAL;
	}
	spin_lock_irqsave(lock, flags);
	if (rec->port_status != POWEROFFING && rec->port_status != POWEROFFED) {
		rec->port_status = SDK_READY;
	}
	spin_unlock_irqrestore(lock, flags);
	return 0;
}

/* mark: the reset's entry check claims the port (RESETTING); the checks between later steps only
 * look, so they never overwrite a status another flow set meanwhile. Returns the flag, or -1
 * without record, lock or flag. */
static int port_poweroff_check(u32 port_id, u32 *flag, int mark)
{
	struct rc_ltssm *rec = get_rc_ltssm(port_id);
	spinlock_t *lock = get_rc_port_lock(port_id);
	unsigned long flags;
	u32 off;

	if (rec == NULL || lock == NULL || flag == NULL) {
		return -1;
	}
	spin_lock_irqsave(lock, flags);
	off = (rec->port_status == POWEROFFING ||
	       rec->port_status == POWEROFFED) ?
		      1 :
		      0;
	if (off == 0 && mark != 0) {
		rec->port_status = RESETTING;
	}
	spin_unlock_irqrestore(lock, flags);
	*flag = off;
	return (int)off;
}

void pcie_check_port_poweroff_status(u32 port_id, u32 *flag)
{
	int off = port_poweroff_check(port_id, flag, 1);

	if (off < 0) {
		PCIE_ERR("para or point wrong here");
	} else if (off != 0) {
		PCIE_INFO("power backup , reset quick break");
	}
}

void pcie_poll_port_poweroff_status(u32 port_id, u32 *flag)
{
	int off = port_poweroff_check(port_id, flag, 0);

	if (off < 0) {
		PCIE_ERR("para or point wrong here");
	} else if (off != 0) {
		PCIE_INFO("power backup , reset quick break");
	}
}
