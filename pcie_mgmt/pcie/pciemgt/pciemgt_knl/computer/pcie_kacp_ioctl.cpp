// The operation table of the pcxagent device and the handlers of the board logic, bus master,
// slot-name and extern-API operations; module load and unload.
#include <linux/errno.h>
#include <linux/module.h>
#include <linux/pci.h>
#include <linux/semaphore.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "pcie_kacp_devices.h"
#include "pcie_kacp_shm.h"
#include "pciemgt_agent.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"
#include "safemem.h"

// Requests on the agent device are served by the functions in g_cpIoctlArray, each called with the
// caller's argument. The handlers defined here treat that argument as a user-space address, copy a
// record or a BDF word from it where they need input, do the work and answer 0 or 1. The logic
// handlers call board functions that are looked up by name on first use and kept in four cached
// pointers. PCIE_KACP_Init prepares the shared state before it registers the table, and
// PCIE_KACP_Exit unregisters the table before it releases that state.
#define PCIE_KNL_COMP_VERSION "PCIEMGT_KNL_CMP 1.0.2"

// The board functions are found by name at run time, so the compiler cannot check these signatures
// against the real ones. A change on either side has to be made on both.
typedef int (*PCIE_KACP_WRITE_LOGIC_FUN)(u32 addr, u8 value);
typedef int (*PCIE_KACP_READ_LOGIC_FUN)(u32 addr, u8 *value);

/* Board-support functions, looked up at first use and held (with their module) until unload. */
static void *g_funWriteLogicReg;
static void *g_funReadLogicReg;
static void *g_funWriteLogicRam;
static void *g_funReadLogicRam;

/* The cached function, looked up by name (with a module reference) when not yet known. A racing
 * first use that loses gives its extra reference back. */
static void *PCIE_KACP_GetLogicFun(void **cache, const char *name)
{
	// Read without a lock: the pointer goes from null to the function once and stays so until
	// unload.
	void *fun = READ_ONCE(*cache);
	if (fun != NULL) {
		return fun;
	}
	fun = __symbol_get(name);
	// A failed lookup is not cached, so a later call succeeds once the module that exports the
	// symbol has been loaded.
	if (fun == NULL) {
		return NULL;
	}
	// Only one caller can replace null, so the cache stands for exactly one module reference. If
	// two callers look the symbol up together, two references exist and the loser returns its own,
	// which keeps the single put at unload balanced.
	void *old = cmpxchg(cache, NULL, fun);
	if (old != NULL) {
		__symbol_put(name);
		return old;
	}
	return fun;
}

static void PCIE_KACP_PutLogicFun(void **cache, const char *name)
{
	// A null cache means no reference was taken, so there is nothing to give back. No lock is used
	// here; the calls come from PCIE_KACP_Exit after the operations have been unregistered.
	if (*cache != NULL) {
		*cache = NULL;
		__symbol_put(name);
	}
}

int PCIE_KACP_CopyRecord(const char *func, void *rec, size_t size,
			 unsigned long arg)
{
	unsigned long left =
		copy_from_user(rec, (const void __user *)arg, size);
	// copy_from_user returns the number of bytes it could not copy. The whole record is then
	// cleared, including the part that did arrive, so no caller works on half a request.
	if (left != 0) {
		(void)memset_s(rec, size, 0, size);
		PCIEMGT_ERR_AT(func, "[Copy data from user fail, return %d.]",
			       (int)left);
		return 1;
	}
	return 0;
}

static int PCIE_KACP_CopyLogicRecord(unsigned long arg, PCIEMGT_LOGIC_RW_S *rw)
{
	return PCIE_KACP_CopyRecord(__func__, rw, sizeof(*rw), arg);
}

static int PCIE_KACP_WriteLogic(unsigned long arg, void **cache,
				const char *name, bool ram)
{
	PCIEMGT_LOGIC_RW_S rw = {};
	if (PCIE_KACP_CopyLogicRecord(arg, &rw) != 0) {
		return 1;
	}
	PCIE_KACP_WRITE_LOGIC_FUN fun =
		(PCIE_KACP_WRITE_LOGIC_FUN)PCIE_KACP_GetLogicFun(cache, name);
	// Only the low byte reaches the board: a value of 0x1234 writes 0x34. A missing board function
	// counts as result 1 and takes the same error path as a failed write. The ram flag selects the
	// log text and nothing else.
	int ret = fun != NULL ? fun(rw.addr, (u8)(rw.value & 0xFF)) : 1;
	if (ret != 0) {
		if (ram) {
			PCIEMGT_ERR(
				"[Write logic ram addr(0x%x) failed, return %d.]",
				rw.addr, ret);
		} else {
			PCIEMGT_ERR(
				"[Write logic reg addr(0x%x) failed, return %d.]",
				rw.addr, ret);
		}
		return 1;
	}
	return 0;
}

static int PCIE_KACP_ReadLogic(unsigned long arg, void **cache,
			       const char *name, bool ram)
{
	PCIEMGT_LOGIC_RW_S rw = {};
	if (PCIE_KACP_CopyLogicRecord(arg, &rw) != 0) {
		return 1;
	}
	PCIE_KACP_READ_LOGIC_FUN fun =
		(PCIE_KACP_READ_LOGIC_FUN)PCIE_KACP_GetLogicFun(cache, name);
	u8 byte = 0;
	int ret = fun != NULL ? fun(rw.addr, &byte) : 1;
	if (ret != 0) {
		if (ram) {
			PCIEMGT_ERR(
				"[Read logic ram addr(0x%x) failed, return %d.]",
				rw.addr, ret);
		} else {
			PCIEMGT_ERR(
				"[Read logic reg addr(0x%x) failed, return %d.]",
				rw.addr, ret);
		}
		return 1;
	}
	// Only the low byte is replaced: with 0x11223344 in the record and 0xAB read, the caller gets
	// 0x112233AB. On a failed read the function has already returned, and the caller's record is
	// unchanged.
	rw.value = (rw.value & 0xFFFFFF00u) | byte;
	unsigned long left = copy_to_user((void __user *)arg, &rw, sizeof(rw));
	if (left != 0) {
		PCIEMGT_ERR("[Copy data to user fail, return %d.]", (int)left);
		return 1;
	}
	return 0;
}

static int PCIE_KACP_WriteLogicReg(unsigned long arg)
{
	return PCIE_KACP_WriteLogic(arg, &g_funWriteLogicReg,
				    "BSP_WriteLogicReg", false);
}
static int PCIE_KACP_ReadLogicReg(unsigned long arg)
{
	return PCIE_KACP_ReadLogic(arg, &g_funReadLogicReg, "BSP_ReadLogicReg",
				   false);
}
static int PCIE_KACP_WriteLogicRam(unsigned long arg)
{
	return PCIE_KACP_WriteLogic(arg, &g_funWriteLogicRam,
				    "BSP_WriteLogicRam", true);
}
static int PCIE_KACP_ReadLogicRam(unsigned long arg)
{
	return PCIE_KACP_ReadLogic(arg, &g_funReadLogicRam, "BSP_ReadLogicRam",
				   true);
}

static int PCIE_KACP_SetBusMaster(unsigned long arg, bool enable)
{
	u32 bdf = 0;
	if (PCIEMGT_GET_USR_BDF(arg, bdf, "[Get data from usr failed.]") != 0) {
		return 1;
	}
	// The lookup takes a reference that keeps the function from being freed until pci_dev_put. Any
	// function present on the bus will do; this path does not ask whether it is managed.
	struct pci_dev *pdev = pci_get_domain_bus_and_slot(
		(int)PCIEMGT_BDF_DOMAIN(bdf), PCIEMGT_BDF_BUS(bdf),
		PCIEMGT_BDF_DEVFN(bdf));
	if (pdev == NULL) {
		PCIEMGT_ERR("[Get device(%x:%x.%x) pci dev failed.]",
			    PCIEMGT_BDF_ARGS(bdf));
		return 1;
	}
	if (enable) {
		pci_set_master(pdev);
	} else {
		pci_clear_master(pdev);
	}
	pci_dev_put(pdev);
	// The result is logged from the BDF word, because pdev must not be used after its reference
	// was given back.
	if (enable) {
		PCIEMGT_INFO("[Device(%x:%x.%x) enable bus master success.]",
			     PCIEMGT_BDF_ARGS(bdf));
	} else {
		PCIEMGT_INFO("[Device(%x:%x.%x) disable bus master success.]",
			     PCIEMGT_BDF_ARGS(bdf));
	}
	return 0;
}

static int PCIE_KACP_EnableBusMaster(unsigned long arg)
{
	return PCIE_KACP_SetBusMaster(arg, true);
}
static int PCIE_KACP_DisableBusMaster(unsigned long arg)
{
	return PCIE_KACP_SetBusMaster(arg, false);
}

static int PCIE_KACP_GetPciSlot(unsigned long arg)
{
	PCIEMGT_PCI_SLOT_S rec = {};
	if (PCIE_KACP_CopyRecord(__func__, &rec, sizeof(rec), arg) != 0) {
		return 1;
	}
	const char *knlSlot = PCIE_KACP_KnlSlotName(rec.bdf);
	if (knlSlot == NULL) {
		PCIEMGT_ERR("[Get dev(%x:%x.%x) fail.]",
			    PCIEMGT_BDF_ARGS(rec.bdf));
		return 1;
	}
	// Null means there is no managed function at that address, while an empty name means the
	// function is managed but has no kernel slot name. Both answer 1, with different log lines.
	if (knlSlot[0] == '\0') {
		PCIEMGT_ERR("[Dev(%x:%x.%x) knl slotinfo is null.]",
			    PCIEMGT_BDF_ARGS(rec.bdf));
		return 1;
	}
	// The limit of one less than the field leaves room for the terminator, so a longer name is cut
	// to fit and still ends properly.
	if (strncpy_s(rec.slotName, sizeof(rec.slotName), knlSlot,
		      sizeof(rec.slotName) - 1) != 0) {
		return 1;
	}
	unsigned long left =
		copy_to_user((void __user *)arg, &rec, sizeof(rec));
	if (left != 0) {
		PCIEMGT_ERR("[Copy data to user fail, return %d.]", (int)left);
		return 1;
	}
	return 0;
}

static int PCIE_KACP_GetExternApiInt(unsigned long arg)
{
	// Sleeps until an event is counted and takes exactly one, so two waiters need two events. A
	// signal ends the wait with answer 1 and uses up no event.
	if (down_interruptible(&g_pcieExternApiIntupSema) != 0) {
		PCIEMGT_INFO("[Can not get down interruptible semaphore.]");
		return 1;
	}
	u32 one = 1;
	unsigned long left =
		copy_to_user((void __user *)arg, &one, sizeof(one));
	if (left != 0) {
		// The event stays for the next waiter: nobody was told of it.
		up(&g_pcieExternApiIntupSema);
		PCIEMGT_ERR("[Copy data to user fail, return %d.]", (int)left);
		return 1;
	}
	return 0;
}

static const PCIEMGT_KNL_IOCTL_S g_cpIoctlArray[] = {
	{ PCIEMGT_IOCTL_ENABLE_MSI, PCIE_KACP_IoctlEnableMsi },
	{ PCIEMGT_IOCTL_DISABLE_MSI, PCIE_KACP_IoctlDisableMsi },
	{ PCIEMGT_IOCTL_WRITE_LOGIC_REG, PCIE_KACP_WriteLogicReg },
	{ PCIEMGT_IOCTL_READ_LOGIC_REG, PCIE_KACP_ReadLogicReg },
	{ PCIEMGT_IOCTL_WRITE_LOGIC_RAM, PCIE_KACP_WriteLogicRam },
	{ PCIEMGT_IOCTL_READ_LOGIC_RAM, PCIE_KACP_ReadLogicRam },
	{ PCIEMGT_IOCTL_INI_DEV, PCIE_KACP_IniDev },
	{ PCIEMGT_IOCTL_SCAN_DEV, PCIE_KACP_ScanDev },
	{ PCIEMGT_IOCTL_REMOVE_DEV, PCIE_KACP_RemoveDev },
	{ PCIEMGT_IOCTL_CREATE_SYS_FILE, PCIE_KACP_CreateSysFile },
	{ PCIEMGT_IOCTL_ALLOC_SHM, PCIE_KACP_AllocShm },
	{ PCIEMGT_IOCTL_CRT_SLOTS_FILE, PCIE_KACP_CrtSlotsFile },
	{ PCIEMGT_IOCTL_GET_SLOT_INT, PCIE_KACP_GetSlotInt },
	{ PCIEMGT_IOCTL_DEL_SLOT_INT, PCIE_KACP_DelSlotInt },
	{ PCIEMGT_IOCTL_GET_PCI_SLOT, PCIE_KACP_GetPciSlot },
	{ PCIEMGT_IOCTL_GET_EXTERN_API_INT, PCIE_KACP_GetExternApiInt },
	{ PCIEMGT_IOCTL_DISABLE_BUS_MASTER, PCIE_KACP_DisableBusMaster },
	{ PCIEMGT_IOCTL_ENABLE_BUS_MASTER, PCIE_KACP_EnableBusMaster },
};
// A new operation needs this number raised too, so an entry cannot be added or dropped by
// accident.
static_assert(ARRAY_SIZE(g_cpIoctlArray) == 18);

static int PCIE_KACP_Init(void)
{
	PCIEMGT_INFO("[PCIe knl comp ini begin, version %s]",
		     PCIE_KNL_COMP_VERSION);
	PCIE_KACP_InitDevList();
	// Everything the device's operations use exists before its node does.
	PCIE_KACP_IniShm();
	PCIE_KACP_InitExternApi();
	PCIE_KACP_InitAlarmFiles();
	int ret =
		PCIEMGT_RegIoctlFun(g_cpIoctlArray, ARRAY_SIZE(g_cpIoctlArray));
	if (ret != 0) {
		return ret;
	}
	PCIEMGT_INFO("[PCIe knl comp ini success]");
	return 0;
}

static void PCIE_KACP_Exit(void)
{
	PCIEMGT_INFO("[PCIe knl comp exit begin, version %s]",
		     PCIE_KNL_COMP_VERSION);
	// Unregistered first, since the operations use the shared memory, the device list and the
	// board functions that are released next.
	PCIEMGT_UnRegIoctlFun();
	PCIE_KACP_UnIniShm();
	PCIE_KACP_FreeDevSrc();
	PCIE_KACP_PutLogicFun(&g_funWriteLogicReg, "BSP_WriteLogicReg");
	PCIE_KACP_PutLogicFun(&g_funReadLogicReg, "BSP_ReadLogicReg");
	PCIE_KACP_PutLogicFun(&g_funWriteLogicRam, "BSP_WriteLogicRam");
	PCIE_KACP_PutLogicFun(&g_funReadLogicRam, "BSP_ReadLogicRam");
	PCIEMGT_INFO("[PCIe knl comp exit success]");
}

static int __init PCIE_KACP_Load(void)
{
	if (PCIE_KACP_Init() != 0) {
		return -1;
	}
	PCIE_KNL_CreatChiperrSysFile();
	PCIE_KNL_CreatExternHandleSysFile();
	return 0;
}

static void __exit PCIE_KACP_UnLoad(void)
{
	PCIE_KACP_Exit();
	PCIE_KNL_DestroyChiperrSysFile();
	PCIE_KNL_DestroyExternHandleSysFile();
}

module_init(PCIE_KACP_Load);
module_exit(PCIE_KACP_UnLoad);
MODULE_LICENSE("GPL");
