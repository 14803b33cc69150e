// The PCIe-management logging module: each line goes to the kernel log at the level its caller
// names (1 error, 2 warning, 3 information, 4 debug); the level and call-site number of every line
// are kept in order so a test can see what a caller passed.
#include <linux/export.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/string.h>

extern "C" char *PCIEINT_KnlGetPidName(u32 mid);
extern "C" int PCIEINF_KnlLog(u32 mid, u32 level, u32 site, const char *fmt, ...);

#define PCIEINF_RECORDS 4096

struct pcieinf_record {
    u32 level;
    u32 site;
};

/* Test face: the records of the lines written so far (the first PCIEINF_RECORDS), and their count. */
struct pcieinf_record pcieinf_knl_records[PCIEINF_RECORDS];
u32 pcieinf_knl_count;
EXPORT_SYMBOL(pcieinf_knl_records);
EXPORT_SYMBOL(pcieinf_knl_count);

extern "C" char *PCIEINT_KnlGetPidName(u32 mid) {
    static char name[] = "pciemgt";
    (void)mid;
    return name;
}
EXPORT_SYMBOL(PCIEINT_KnlGetPidName);

extern "C" int PCIEINF_KnlLog(u32 mid, u32 level, u32 site, const char *fmt, ...) {
    static const char *const prefix[] = {KERN_ERR, KERN_ERR, KERN_WARNING, KERN_INFO, KERN_DEBUG};
    char line_fmt[512];
    va_list ap;
    (void)mid;
    u32 n = __atomic_fetch_add(&pcieinf_knl_count, 1, __ATOMIC_RELAXED);
    if (n < PCIEINF_RECORDS) {
        pcieinf_knl_records[n].level = level;
        pcieinf_knl_records[n].site = site;
    }
    const char *p = prefix[level < 5 ? level : 0];
    size_t plen = strlen(p);
    memcpy(line_fmt, p, plen);
    // One line per call: the callers' formats carry no line end.
    strncpy(line_fmt + plen, fmt, sizeof(line_fmt) - plen - 2);
    line_fmt[sizeof(line_fmt) - 2] = '\0';
    size_t len = strlen(line_fmt);
    line_fmt[len] = '\n';
    line_fmt[len + 1] = '\0';
    va_start(ap, fmt);
    int ret = vprintk(line_fmt, ap);
    va_end(ap);
    return ret;
}
EXPORT_SYMBOL(PCIEINF_KnlLog);

static int __init pcieinf_init(void) {
    return 0;
}
static void __exit pcieinf_exit(void) {}

module_init(pcieinf_init);
module_exit(pcieinf_exit);
