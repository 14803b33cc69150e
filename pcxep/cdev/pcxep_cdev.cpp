// Window devices: one character device per fixed window, mmap only; the lock device admits one
// open at a time.
#include <linux/atomic.h>
#include <linux/errno.h>
#include <linux/mm.h>
#include <linux/module.h>

#include "pcxep_cdev.h"
#include "pcxep_log.h"

// The owner field keeps the module loaded while a window's node is open or mapped.
static const struct file_operations g_zq9xCdevFops = {
	.owner = THIS_MODULE,
	.mmap = PCXEP_KNL_Mmap,
};

static int PCXEP_KNL_OpenMutexCdev(struct inode *inode, struct file *file);
static int PCXEP_KNL_ReleaseMutexCdev(struct inode *inode, struct file *file);

static const struct file_operations g_mutexCdevFops = {
	.owner = THIS_MODULE,
	.open = PCXEP_KNL_OpenMutexCdev,
	.release = PCXEP_KNL_ReleaseMutexCdev,
};

// The device table below is const, so what registration fills in lives in these arrays, and entry
// i of the table points at element i of each.
static dev_t g_zq9xDevt[PCXEP_WINDOWS];
static struct cdev g_zq9xCdev[PCXEP_WINDOWS];
static struct device_class *g_zq9xClass[PCXEP_WINDOWS];

/* Window i's device: one minor, its class named after its node, mmap only. */
#define PCXEP_WINDOW_CDEV(i, node)                                     \
	{                                                              \
		.cdevCnt = 1, .cdevName = node,                        \
		.cdevClassName = node "_class", .dev = &g_zq9xDevt[i], \
		.cdev = &g_zq9xCdev[i], .cls = &g_zq9xClass[i],        \
		.fops = &g_zq9xCdevFops,                               \
	}

// The ranges are not all disjoint: pcxep_qvi runs from 0x148200000 to 0x148400000 and so takes in
// the windows of pcxep_dma, pcxep_ap_int and pcxep_core_global. The same registers can thus be
// mapped through two nodes.
static const PCXEP_CDEV_PHY g_zq9xPhy[PCXEP_WINDOWS] = {
	{ .cdev = PCXEP_WINDOW_CDEV(0, "pcxep_dma"),
	  .phyAddr = 0x14820C000UL,
	  .len = 0x4000 },
	{ .cdev = PCXEP_WINDOW_CDEV(1, "pcxep_ap_int"),
	  .phyAddr = 0x148210000UL,
	  .len = 0x3000 },
	{ .cdev = PCXEP_WINDOW_CDEV(2, "pcxep_core_global"),
	  .phyAddr = 0x148280000UL,
	  .len = 0x180000 },
	{ .cdev = PCXEP_WINDOW_CDEV(3, "pcxep_virtio"),
	  .phyAddr = 0x148A00000UL,
	  .len = 0x200000 },
	{ .cdev = PCXEP_WINDOW_CDEV(4, "pcxep_virtio_ecam"),
	  .phyAddr = 0xD7B10000UL,
	  .len = 0x1000 },
	{ .cdev = PCXEP_WINDOW_CDEV(5, "pcxep_nvme"),
	  .phyAddr = 0x148800000UL,
	  .len = 0x210000 },
	{ .cdev = PCXEP_WINDOW_CDEV(6, "pcxep_qvi"),
	  .phyAddr = 0x148200000UL,
	  .len = 0x200000 },
	{ .cdev = PCXEP_WINDOW_CDEV(7, "pcxep_nvme_ecam"),
	  .phyAddr = 0xD7B08000UL,
	  .len = 0x1000 },
};

static dev_t g_mutexDevt;
static struct cdev g_mutexCdev;
static struct device_class *g_mutexClass;
static const PCXEP_CDEV g_mutex = {
	.cdevCnt = 1,
	.cdevName = "pcxep_mutex",
	.cdevClassName = "pcxep_mutex_class",
	.dev = &g_mutexDevt,
	.cdev = &g_mutexCdev,
	.cls = &g_mutexClass,
	.fops = &g_mutexCdevFops,
};

// Windows are created in table order, so this count also says which exist: the first g_initCdevNum
// entries.
static unsigned int g_initCdevNum;
static bool g_createSucc;
// 1 means the lock device is free and 0 that it is held; a negative value means it is held and
// further opens were refused.
static atomic_t g_openTimes = ATOMIC_INIT(1);

// Builds a device in four steps: number region, cdev, class, node. A step that fails jumps to the
// label that undoes the steps before it, so the caller gets either a complete device or -1 with
// nothing left registered.
int PCXEP_KNL_CreateCdev(const PCXEP_CDEV *cdev)
{
	// The kernel picks the major number and writes the result through cdev->dev; the minors start
	// at 0.
	int ret = alloc_chrdev_region(cdev->dev, 0, cdev->cdevCnt,
				      cdev->cdevName);
	if (ret != 0) {
		PCXEP_LOG(PCXEP_EVT_CDEV, PCXEP_ERR,
			  "Alloc cdev %s failed, ret is %d.", cdev->cdevName,
			  ret);
		return -1;
	}
	cdev_init(cdev->cdev, cdev->fops);
	cdev->cdev->owner = THIS_MODULE;
	// From here on the device can be opened, so its operations have to be in place already.
	ret = cdev_add(cdev->cdev, *cdev->dev, cdev->cdevCnt);
	if (ret != 0) {
		PCXEP_LOG(PCXEP_EVT_CDEV, PCXEP_ERR,
			  "Add cdev %s failed, ret is %d.", cdev->cdevName,
			  ret);
		goto err_region;
	}
	*cdev->cls = class_create(THIS_MODULE, cdev->cdevClassName);
	if (IS_ERR_OR_NULL(*cdev->cls)) {
		PCXEP_LOG(PCXEP_EVT_CDEV, PCXEP_ERR, "Create class %s failed.",
			  cdev->cdevClassName);
		goto err_cdev;
	}
	// The name is passed as an argument to "%s", so a percent sign in it would not be read as a
	// format.
	if (IS_ERR_OR_NULL(device_create(*cdev->cls, NULL, *cdev->dev, NULL,
					 "%s", cdev->cdevName))) {
		PCXEP_LOG(PCXEP_EVT_CDEV, PCXEP_ERR, "Create device %s failed.",
			  cdev->cdevName);
		goto err_class;
	}
	PCXEP_LOG(PCXEP_EVT_CDEV, PCXEP_INFO, "create cdev %s success.",
		  cdev->cdevName);
	return 0;
err_class:
	class_destroy(*cdev->cls);
// Also reached when class_create failed and may have left an error pointer in the class slot,
// which is why the slot is cleared.
err_cdev:
	*cdev->cls = NULL;
	cdev_del(cdev->cdev);
err_region:
	unregister_chrdev_region(*cdev->dev, cdev->cdevCnt);
	return -1;
}

// Undoes the creation in reverse order. It checks nothing, so call it only for a device that
// PCXEP_KNL_CreateCdev completed.
void PCXEP_KNL_RemoveCdev(const PCXEP_CDEV *cdev)
{
	device_destroy(*cdev->cls, *cdev->dev);
	class_destroy(*cdev->cls);
	*cdev->cls = NULL;
	cdev_del(cdev->cdev);
	unregister_chrdev_region(*cdev->dev, cdev->cdevCnt);
	PCXEP_LOG(PCXEP_EVT_CDEV, PCXEP_INFO, "remove cdev %s success.",
		  cdev->cdevName);
}

// Stops at the first window that fails and leaves the earlier ones usable. If the third fails, the
// count stays at 2 and PCXEP_KNL_Zq9xCdevExit removes just those two.
int PCXEP_KNL_Zq9xCdevInit(void)
{
	for (unsigned int i = 0; i < PCXEP_WINDOWS; ++i) {
		if (PCXEP_KNL_CreateCdev(&g_zq9xPhy[i].cdev) != 0) {
			return -1;
		}
		g_initCdevNum++;
	}
	return 0;
}

void PCXEP_KNL_Zq9xCdevExit(void)
{
	for (unsigned int i = 0; i < g_initCdevNum; ++i) {
		PCXEP_KNL_RemoveCdev(&g_zq9xPhy[i].cdev);
	}
	// Makes a second call do nothing and lets a later init count from zero again.
	g_initCdevNum = 0;
}

int PCXEP_KNL_MutexCdevInit(void)
{
	if (PCXEP_KNL_CreateCdev(&g_mutex) != 0) {
		return -1;
	}
	g_createSucc = true;
	return 0;
}

void PCXEP_KNL_MutexCdevExit(void)
{
	// The flag keeps a lock device that was never created, or is already gone, from being removed.
	if (g_createSucc) {
		PCXEP_KNL_RemoveCdev(&g_mutex);
		g_createSucc = false;
	}
}

/* The window behind the opened file: found by its device number, whatever the node is named. */
static const PCXEP_CDEV_PHY *PCXEP_KNL_FindWindow(const struct file *file)
{
	dev_t devt = file_inode(file)->i_rdev;
	// Entries past the count have no registered number to compare with.
	for (unsigned int i = 0; i < g_initCdevNum; ++i) {
		if (*g_zq9xPhy[i].cdev.dev == devt) {
			return &g_zq9xPhy[i];
		}
	}
	return NULL;
}

// Maps part of a window into the caller's address space. The file offset counts from the start of
// the window, so user space never passes a physical address.
int PCXEP_KNL_Mmap(struct file *file, struct vm_area_struct *vma)
{
	const PCXEP_CDEV_PHY *win = PCXEP_KNL_FindWindow(file);
	if (win == NULL || win->phyAddr == 0 || win->len == 0) {
		PCXEP_LOG(PCXEP_EVT_MMAP, PCXEP_ERR,
			  "Mmap %s failed, not support.",
			  win != NULL ? win->cdev.cdevName : "?");
		return -1;
	}
	unsigned long size = vma->vm_end - vma->vm_start;
	// With 4 KiB pages pcxep_dma has 4 pages. Offset 3 leaves 0x1000 bytes, so a mapping of 0x1000
	// passes and one of 0x2000 is refused. Testing the offset first keeps the subtraction below
	// from going under zero.
	unsigned long pages = win->len / PAGE_SIZE;
	// Checked on the user's offset before it is raised to the window's base, so no sum can wrap.
	if (vma->vm_pgoff >= pages ||
	    size > win->len - vma->vm_pgoff * PAGE_SIZE) {
		// Computed for the log line only.
		unsigned long start = win->phyAddr + vma->vm_pgoff * PAGE_SIZE;
		PCXEP_LOG(PCXEP_EVT_MMAP, PCXEP_ERR,
			  "Mmap %s failed, phyAddr 0x%lx size %lu is invaild.",
			  win->cdev.cdevName, start, size);
		return -1;
	}
	// Turns the offset within the window into a physical page frame number: for pcxep_dma with 4
	// KiB pages, offset 1 becomes 0x14820C + 1 = 0x14820D.
	vma->vm_pgoff += win->phyAddr >> PAGE_SHIFT;
	// The caching attributes are chosen from the physical page frame, so this has to follow the
	// line that raises vm_pgoff.
	vma->vm_page_prot = phys_mem_access_prot(file, vma->vm_pgoff, size,
						 vma->vm_page_prot);
	PCXEP_LOG(PCXEP_EVT_MMAP, PCXEP_INFO,
		  "Remap %s pfn 0x%lx, start 0x%lx, end 0x%lx.",
		  win->cdev.cdevName, vma->vm_pgoff, vma->vm_start,
		  vma->vm_end);
	// The whole range is mapped at once, so no fault handler is needed.
	int ret = remap_pfn_range(vma, vma->vm_start, vma->vm_pgoff, size,
				  vma->vm_page_prot);
	if (ret != 0) {
		PCXEP_LOG(PCXEP_EVT_MMAP, PCXEP_ERR,
			  "Remap %s pfn 0x%lx failed, ret is %d.",
			  win->cdev.cdevName, vma->vm_pgoff, ret);
		return -1;
	}
	return 0;
}

static int PCXEP_KNL_OpenMutexCdev(struct inode *inode, struct file *file)
{
	(void)inode;
	(void)file;
	// The first open takes the count from 1 to 0 and wins; the next takes it to -1 and gets
	// -EBUSY. Decrement and test are one atomic step, so two opens at the same moment cannot both
	// win.
	if (atomic_sub_return(1, &g_openTimes) != 0) {
		return -EBUSY;
	}
	PCXEP_LOG(PCXEP_EVT_MUTEX, PCXEP_INFO, "Mutex cdev open.");
	return 0;
}

static int PCXEP_KNL_ReleaseMutexCdev(struct inode *inode, struct file *file)
{
	(void)inode;
	(void)file;
	// Set, not incremented, because refused opens leave their decrements behind: after two of them
	// the count is -2, and adding 1 would keep the device locked. The kernel calls release only
	// for an open that succeeded, once its last descriptor is closed.
	atomic_set(&g_openTimes, 1);
	PCXEP_LOG(PCXEP_EVT_MUTEX, PCXEP_INFO, "Mutex cdev release.");
	return 0;
}
