/* The sysfs directory pcie_rc: select a port, then read its LTSSM trace and error counters, the
 * chips' port widths, and set or re-arm its tracer. */
#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/kernel.h>
#include <linux/kobject.h>
#include <linux/string.h>
#include <linux/sysfs.h>

#include "pcie_dfx.h"
#include "pcie_later_stages.h"
#include "pcie_reg_base.h"
#include "pcie_reg_fields.h"
#include "safemem.h"
#include "zorv_log.h"

// Serves a sysfs directory whose files all act on one currently selected port, kept beside the
// kobject. Sysfs enters through pcie_rc_sys_show and pcie_rc_sys_store, which recover the file's
// descriptor and the port with container_of and call the descriptor's handler. Store handlers work
// on a copy of the port id that is kept only on success. The directory must be added before use
// and deleted before the register windows go away.
struct pcie_rc_kobj {
	struct kobject kobj;
	u32 port_id;
};

/* show gets the current port id; store gets a copy that becomes current when it returns 0. */
struct pcie_rc_attribute {
	struct attribute attr;
	ssize_t (*show)(u32 port_id, char *buf);
	ssize_t (*store)(u32 *port_id, const char *buf, size_t count);
};

static struct pcie_rc_kobj g_pcie_rc_kobj;
static int g_pcie_rc_added;

static int dfx_parse_u32(const char *buf, u32 *val)
{
	int ret = sscanf_s(buf, "%u", val);

	if (ret != 0) {
		PCIE_ERR("sscanf_s failed %d!!\n", ret);
		return -EINVAL;
	}
	return 0;
}

// The range check comes before the copy is changed, so an id beyond the loaded chips leaves the
// selection as it was.
static ssize_t dfx_port_id_store(u32 *port_id, const char *buf, size_t count)
{
	u32 val = 0;

	(void)count;
	if (dfx_parse_u32(buf, &val) != 0) {
		return -EINVAL;
	}
	if (val >= env_chips * PORTS_PER_CHIP) {
		PCIE_ERR("input port_id %u outof range", val);
		return -EINVAL;
	}
	*port_id = val;
	return 0;
}

static ssize_t dfx_trace_mode_store(u32 *port_id, const char *buf, size_t count)
{
	u32 val = 0;

	(void)count;
	if (dfx_parse_u32(buf, &val) != 0) {
		return -EINVAL;
	}
	if (*port_id >= env_chips * PORTS_PER_CHIP) {
		PCIE_ERR("input port_id %u outof range\n", *port_id);
		return -EINVAL;
	}
	// Any nonzero value is folded to 1. The setter's own result is handed back, so a nonzero one
	// becomes the result of the write.
	return zorv_pcie_set_reg_ltssm_tracer_cap_mode(*port_id,
						       val != 0 ? 1 : 0);
}

// The write itself is the trigger: the text is ignored, and the selected port's tracer is told to
// capture again.
static ssize_t dfx_trace_clear_store(u32 *port_id, const char *buf,
				     size_t count)
{
	(void)buf;
	(void)count;
	if (*port_id >= env_chips * PORTS_PER_CHIP) {
		PCIE_ERR("input port_id %u outof range", *port_id);
		return -EINVAL;
	}
	(void)zorv_pcie_set_reg_ltssm_tracer_recap(*port_id, 1);
	PCIE_INFO("PCIe port_id:%u trace recap success\n", *port_id);
	return 0;
}

static ssize_t dfx_ltssm_trace_show(u32 port_id, char *buf)
{
	// The page sysfs supplies is the whole buffer, with nothing used yet.
	struct print_info info = { buf, PAGE_SIZE, 0 };

	(void)pcie_ltssm_trace_show(port_id, &info);
	// The trace call's result is dropped, so text gathered before a failure is still shown.
	return (ssize_t)info.used_lenth;
}

// The table covers all loaded chips whatever port is selected, and goes to the log; buf is not
// written.
static ssize_t dfx_port_distribution_show(u32 port_id, char *buf)
{
	(void)port_id;
	(void)buf;
	return pcie_port_distribution_get();
}

static ssize_t dfx_error_code_state_show(u32 port_id, char *buf)
{
	(void)buf;
	// With no print_info the appends are skipped, so the counters appear in the log and not in the
	// file.
	return pcie_error_code_state_get(port_id, NULL);
}

// Initialised by position: name and mode, then show, then store. A write-only file has mode 0200
// and no show handler.
static struct pcie_rc_attribute g_dfx_port_id = { { "dfx_port_id", 0200 },
						  NULL,
						  dfx_port_id_store };
static struct pcie_rc_attribute g_dfx_error_code_state = {
	{ "dfx_error_code_state", 0444 },
	dfx_error_code_state_show,
	NULL
};
static struct pcie_rc_attribute g_dfx_port_distribution = {
	{ "dfx_port_distribution", 0444 },
	dfx_port_distribution_show,
	NULL
};
static struct pcie_rc_attribute g_dfx_ltssm_trace = { { "dfx_ltssm_trace",
							0444 },
						      dfx_ltssm_trace_show,
						      NULL };
static struct pcie_rc_attribute g_dfx_trace_mode = { { "dfx_trace_mode", 0200 },
						     NULL,
						     dfx_trace_mode_store };
static struct pcie_rc_attribute g_dfx_trace_clear = { { "dfx_trace_clear",
							0200 },
						      NULL,
						      dfx_trace_clear_store };

// Sysfs creates a file for each entry up to the closing NULL. Entries must be embedded in a
// pcie_rc_attribute, because the dispatchers step back from the attribute to that structure.
static struct attribute *g_pcie_rc_attrs[] = {
	&g_dfx_port_id.attr,
	&g_dfx_error_code_state.attr,
	&g_dfx_port_distribution.attr,
	&g_dfx_ltssm_trace.attr,
	&g_dfx_trace_mode.attr,
	&g_dfx_trace_clear.attr,
	NULL,
};

static ssize_t pcie_rc_sys_show(struct kobject *kobj, struct attribute *attr,
				char *buf)
{
	struct pcie_rc_attribute *a =
		container_of(attr, struct pcie_rc_attribute, attr);
	struct pcie_rc_kobj *rc = container_of(kobj, struct pcie_rc_kobj, kobj);
	ssize_t ret;

	if (a->show == NULL) {
		return -ENOSYS;
	}
	ret = a->show(rc->port_id, buf);
	// A nonzero result is passed on as a length or an error; 0 means the handler gave no length,
	// so it is measured from the buffer.
	if (ret != 0) {
		return ret;
	}
	return (ssize_t)strnlen(buf, PAGE_SIZE);
}

static ssize_t pcie_rc_sys_store(struct kobject *kobj, struct attribute *attr,
				 const char *buf, size_t count)
{
	struct pcie_rc_attribute *a =
		container_of(attr, struct pcie_rc_attribute, attr);
	struct pcie_rc_kobj *rc = container_of(kobj, struct pcie_rc_kobj, kobj);
	u32 port_id = rc->port_id;
	ssize_t ret;

	if (a->store == NULL) {
		return -ENOSYS;
	}
	ret = a->store(&port_id, buf, count);
	if (ret != 0) {
		return ret;
	}
	rc->port_id = port_id;
	// Reports the whole input as consumed; returning the handler's 0 would make many writers try
	// again.
	return (ssize_t)count;
}

static const struct sysfs_ops g_pcie_rc_sysfs_ops = { pcie_rc_sys_show,
						      pcie_rc_sys_store };

// The kobject lives in static storage, so there is nothing to free when the last reference goes.
static void pcie_rc_release(struct kobject *kobj)
{
	(void)kobj;
}

static struct kobj_type g_pcie_rc_ktype = { pcie_rc_release,
					    &g_pcie_rc_sysfs_ops,
					    g_pcie_rc_attrs };

int pcie_rc_add_sysfs(void)
{
	int ret;

	ret = memset_s(&g_pcie_rc_kobj, sizeof(g_pcie_rc_kobj), 0,
		       sizeof(g_pcie_rc_kobj));
	if (ret != 0) {
		PCIE_ERR("memset_s failed %d!!\n", ret);
		return ret;
	}
	ret = kobject_init_and_add(&g_pcie_rc_kobj.kobj, &g_pcie_rc_ktype, NULL,
				   "pcie_rc");
	if (ret != 0) {
		PCIE_ERR("kobject_init_and_add failed! ret=%d.", ret);
		// After kobject_init_and_add fails, the reference it set up still has to be dropped with a
		// put. The added flag stays 0, so a later delete skips the kobject.
		kobject_put(&g_pcie_rc_kobj.kobj);
		return ret;
	}
	g_pcie_rc_added = 1;
	return 0;
}

void pcie_rc_del_sysfs(void)
{
	int ret;

	// Makes the call harmless after a failed add or a second time. The directory is removed before
	// the reference is dropped, and the wipe below also resets the selected port to 0.
	if (g_pcie_rc_added != 0) {
		kobject_del(&g_pcie_rc_kobj.kobj);
		kobject_put(&g_pcie_rc_kobj.kobj);
		g_pcie_rc_added = 0;
	}
	ret = memset_s(&g_pcie_rc_kobj, sizeof(g_pcie_rc_kobj), 0,
		       sizeof(g_pcie_rc_kobj));
	if (ret != 0) {
		PCIE_ERR("memset_s failed %d!!\n", ret);
	}
}
