// A caller of pcxbase's two exported port operations, as a recovery service's kernel module would
// be: /sys/pcxreset/port_reset and /sys/pcxreset/port_poweroff take a port id and run
// pcie_port_reset or pcie_port_reset_poweroff in the writer's context; /sys/pcxreset/result reads
// the last call's result ("%d\n"). A write whose text is no port id is refused with -EINVAL.
#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/kobject.h>
#include <linux/kstrtox.h>
#include <linux/module.h>
#include <linux/sysfs.h>

extern "C" int pcie_port_reset(u32 port_id);
extern "C" int pcie_port_reset_poweroff(u32 port_id);

static struct kobject *g_pcxreset_kobj;
static int g_pcxreset_result;

static ssize_t pcxreset_run(const char *buf, size_t count, int (*op)(u32 port_id)) {
    unsigned int port = 0;

    if (kstrtouint(buf, 0, &port) != 0) {
        return -EINVAL;
    }
    g_pcxreset_result = op(port);
    return (ssize_t)count;
}

static ssize_t port_reset_store(struct kobject *kobj, struct kobj_attribute *attr, const char *buf,
                                size_t count) {
    (void)kobj;
    (void)attr;
    return pcxreset_run(buf, count, pcie_port_reset);
}

static ssize_t port_poweroff_store(struct kobject *kobj, struct kobj_attribute *attr, const char *buf,
                                   size_t count) {
    (void)kobj;
    (void)attr;
    return pcxreset_run(buf, count, pcie_port_reset_poweroff);
}

static ssize_t result_show(struct kobject *kobj, struct kobj_attribute *attr, char *buf) {
    (void)kobj;
    (void)attr;
    return scnprintf(buf, PAGE_SIZE, "%d\n", g_pcxreset_result);
}

static struct kobj_attribute g_port_reset = __ATTR(port_reset, 0200, NULL, port_reset_store);
static struct kobj_attribute g_port_poweroff = __ATTR(port_poweroff, 0200, NULL, port_poweroff_store);
static struct kobj_attribute g_result = __ATTR(result, 0444, result_show, NULL);

static int __init pcxreset_init(void) {
    int ret;

    g_pcxreset_kobj = kobject_create_and_add("pcxreset", NULL);
    if (g_pcxreset_kobj == NULL) {
        return -ENOMEM;
    }
    ret = sysfs_create_file(g_pcxreset_kobj, &g_port_reset.attr);
    if (ret == 0) {
        ret = sysfs_create_file(g_pcxreset_kobj, &g_port_poweroff.attr);
    }
    if (ret == 0) {
        ret = sysfs_create_file(g_pcxreset_kobj, &g_result.attr);
    }
    if (ret != 0) {
        kobject_put(g_pcxreset_kobj);
        g_pcxreset_kobj = NULL;
    }
    return ret;
}

static void __exit pcxreset_exit(void) {
    kobject_put(g_pcxreset_kobj);
    g_pcxreset_kobj = NULL;
}

module_init(pcxreset_init);
module_exit(pcxreset_exit);
MODULE_LICENSE("GPL");
