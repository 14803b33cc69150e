// Alarm files (operation 0x1D): texts of up to 1023 bytes that management processes share. A
// store replaces the whole text; buffers and locks exist before the files that reach them, and a
// failed creation takes back only what that call made.
#include <linux/device.h>
#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/kobject.h>
#include <linux/mutex.h>
#include <linux/pci.h>
#include <linux/spinlock.h>
#include <linux/vmalloc.h>

#include "pcie_kacp_alarm.h"
#include "pcie_kacp_devices.h"
#include "pcie_kacp_managed.h"
#include "pciemgt_ioctl_types.h"
#include "pciemgt_log.h"
#include "safemem.h"

// Two pairs of sysfs files, an alarm text with an MD5 text, are created on request, served and
// removed here. PCIE_KACP_CreateSysFile reads the request and makes either the control board's
// pair, whose buffers are globals, or the pair of one managed function, whose buffers hang on its
// device record. The show and store callbacks end in PCIE_KACP_AlarmShow and PCIE_KACP_AlarmStore,
// which touch a buffer only under that text's spinlock. g_alarmFileLock guards the life of the
// files, the spinlocks guard their content. PCIE_KACP_InitAlarmFiles has to run before the first
// create or remove call.
#define PCIE_KACP_ALARM_MODE 0640

/* Serialises creation and removal of alarm files, so two 0x1D calls cannot both build one pair. */
static struct mutex g_alarmFileLock;

// Set while the control board's directory exists, and used only under g_alarmFileLock. Creation
// refuses a second pair by it, and removal sees from it whether there is something to undo.
static struct kobject *g_ctrlBoardKobj;
static char *g_ctrlBoardAlarm;
static char *g_ctrlBoardAlarmMd5;
// One lock per text: a store to one does not wait for the other. Nothing makes the two change
// together, so a reader can meet a new alarm text beside the earlier MD5 text.
static spinlock_t g_ctrlBoardAlarmLock;
static spinlock_t g_ctrlBoardAlarmMd5Lock;

// Called from PCIE_KACP_Init before the operations are registered, because a create request takes
// the mutex first and may publish files whose callbacks take the spinlocks.
void PCIE_KACP_InitAlarmFiles(void)
{
	mutex_init(&g_alarmFileLock);
	spin_lock_init(&g_ctrlBoardAlarmLock);
	spin_lock_init(&g_ctrlBoardAlarmMd5Lock);
}

/* The text as a page: at most 1023 characters. */
static ssize_t PCIE_KACP_AlarmShow(char *const *text, spinlock_t *lock,
				   char *page)
{
	unsigned long flags;
	// The pointer is read only once the lock is held, since PCIE_KACP_FreeAlarmBufs clears it
	// under the same lock; that is why callers pass its address and not its value. Interrupts are
	// off during the copy, so nothing in this section may sleep. The sysfs page is kernel memory,
	// so writing it cannot fault.
	spin_lock_irqsave(lock, flags);
	ssize_t ret = *text != NULL ? snprintf_s(page, PAGE_SIZE,
						 PCIE_KACP_ALARM_BUF_LEN - 1,
						 "%s", *text) :
				      -EINVAL;
	spin_unlock_irqrestore(lock, flags);
	return ret;
}

/* The whole text replaced by the count bytes: 0, or 1 when they do not fit with their terminator
 * or the buffer is gone. */
static u32 PCIE_KACP_AlarmStore(char *const *text, spinlock_t *lock,
				const char *buf, size_t count)
{
	// One byte is kept for the terminator: 1023 bytes are accepted and the zero lands at index
	// 1023, while 1024 bytes are refused before the lock is taken and the old text stays.
	if (count >= PCIE_KACP_ALARM_BUF_LEN) {
		return 1;
	}
	u32 ret = 1;
	unsigned long flags;
	spin_lock_irqsave(lock, flags);
	if (*text != NULL &&
	    memcpy_s(*text, PCIE_KACP_ALARM_BUF_LEN, buf, count) == 0) {
		(*text)[count] = '\0';
		ret = 0;
	}
	spin_unlock_irqrestore(lock, flags);
	return ret;
}

static ssize_t PCIE_KACP_CtrlBoardAlarmShow(struct kobject *kobj,
					    struct kobj_attribute *attr,
					    char *page)
{
	(void)kobj;
	(void)attr;
	return PCIE_KACP_AlarmShow(&g_ctrlBoardAlarm, &g_ctrlBoardAlarmLock,
				   page);
}

static ssize_t PCIE_KACP_CtrlBoardAlarmStore(struct kobject *kobj,
					     struct kobj_attribute *attr,
					     const char *buf, size_t count)
{
	(void)kobj;
	(void)attr;
	if (PCIE_KACP_AlarmStore(&g_ctrlBoardAlarm, &g_ctrlBoardAlarmLock, buf,
				 count) != 0) {
		PCIEMGT_ERR("[cpy buf to alarm fail.]");
		return -EINVAL;
	}
	// The full count tells the writer that everything was taken. A smaller value would make a
	// usual write loop send the rest as a new store, and that tail would then replace the text.
	return (ssize_t)count;
}

static ssize_t PCIE_KACP_CtrlBoardAlarmMd5Show(struct kobject *kobj,
					       struct kobj_attribute *attr,
					       char *page)
{
	(void)kobj;
	(void)attr;
	return PCIE_KACP_AlarmShow(&g_ctrlBoardAlarmMd5,
				   &g_ctrlBoardAlarmMd5Lock, page);
}

// The MD5 text is kept exactly as written; it is neither computed from the alarm text nor compared
// with it here.
static ssize_t PCIE_KACP_CtrlBoardAlarmMd5Store(struct kobject *kobj,
						struct kobj_attribute *attr,
						const char *buf, size_t count)
{
	(void)kobj;
	(void)attr;
	if (PCIE_KACP_AlarmStore(&g_ctrlBoardAlarmMd5, &g_ctrlBoardAlarmMd5Lock,
				 buf, count) != 0) {
		PCIEMGT_ERR("[cpy buf to md5 fail.]");
		return -EINVAL;
	}
	return (ssize_t)count;
}

/* The managed record of the function whose directory holds the file, or null (logged). */
static PCIEMGT_DEV_INFO_S *PCIE_KACP_AlarmDev(struct device *device)
{
	// Valid only for a device embedded in a struct pci_dev. That holds because the io-expand
	// attributes are created on the directory of a PCI function and nowhere else in this code.
	struct pci_dev *pdev = to_pci_dev(device);
	PCIEMGT_DEV_INFO_S *dev = (PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev);
	if (dev == NULL) {
		PCIEMGT_ERR("[Get dev(%x:%x.%x) fail.]", (u32)pdev->bus->number,
			    (u32)PCI_SLOT(pdev->devfn),
			    (u32)PCI_FUNC(pdev->devfn));
	}
	return dev;
}

static ssize_t PCIE_KACP_IoExpandAlarmShow(struct device *device,
					   struct device_attribute *attr,
					   char *page)
{
	(void)attr;
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_AlarmDev(device);
	return dev != NULL ?
		       PCIE_KACP_AlarmShow(&dev->ioExpandAlarm,
					   &dev->ioExpandAlarmLock, page) :
		       -EINVAL;
}

static ssize_t PCIE_KACP_IoExpandAlarmStore(struct device *device,
					    struct device_attribute *attr,
					    const char *buf, size_t count)
{
	(void)attr;
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_AlarmDev(device);
	if (dev == NULL ||
	    PCIE_KACP_AlarmStore(&dev->ioExpandAlarm, &dev->ioExpandAlarmLock,
				 buf, count) != 0) {
		return -EINVAL;
	}
	return (ssize_t)count;
}

static ssize_t PCIE_KACP_IoExpandAlarmMd5Show(struct device *device,
					      struct device_attribute *attr,
					      char *page)
{
	(void)attr;
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_AlarmDev(device);
	return dev != NULL ?
		       PCIE_KACP_AlarmShow(&dev->ioExpandAlarmMd5,
					   &dev->ioExpandAlarmMd5Lock, page) :
		       -EINVAL;
}

static ssize_t PCIE_KACP_IoExpandAlarmMd5Store(struct device *device,
					       struct device_attribute *attr,
					       const char *buf, size_t count)
{
	(void)attr;
	PCIEMGT_DEV_INFO_S *dev = PCIE_KACP_AlarmDev(device);
	if (dev == NULL ||
	    PCIE_KACP_AlarmStore(&dev->ioExpandAlarmMd5,
				 &dev->ioExpandAlarmMd5Lock, buf, count) != 0) {
		return -EINVAL;
	}
	return (ssize_t)count;
}

// A directory made by kobject_create_and_add dispatches reads and writes through kobj_attribute,
// so the control board's files need this type. Its callbacks get no device and work on the
// globals.
static struct kobj_attribute g_ctrlBoardAlarmAttr = {
	{ "ctrl_board_alarm.ini", PCIE_KACP_ALARM_MODE },
	PCIE_KACP_CtrlBoardAlarmShow,
	PCIE_KACP_CtrlBoardAlarmStore
};
static struct kobj_attribute g_ctrlBoardAlarmMd5Attr = {
	{ "ctrl_board_alarm_md5.ini", PCIE_KACP_ALARM_MODE },
	PCIE_KACP_CtrlBoardAlarmMd5Show,
	PCIE_KACP_CtrlBoardAlarmMd5Store
};
// Files in a device's directory are dispatched by the driver core as device_attribute. This one
// static object serves all managed functions, so the callbacks find the right buffer from the
// device they are given.
static struct device_attribute g_ioExpandAlarmAttr = {
	{ "io_expand_alarm.ini", PCIE_KACP_ALARM_MODE },
	PCIE_KACP_IoExpandAlarmShow,
	PCIE_KACP_IoExpandAlarmStore
};
static struct device_attribute g_ioExpandAlarmMd5Attr = {
	{ "io_expand_alarm_md5.ini", PCIE_KACP_ALARM_MODE },
	PCIE_KACP_IoExpandAlarmMd5Show,
	PCIE_KACP_IoExpandAlarmMd5Store
};

u32 PCIE_KACP_DeviceCreateFile(struct kobject *kobj,
			       const struct attribute *attr, bool canShow,
			       bool canStore)
{
	if (kobj == NULL) {
		PCIEMGT_ERR("[kobj is null, can not create file.]");
		return 1;
	}
	// A mismatch between mode and callbacks is only logged and the file is still created. With
	// mode 0640 the write test gives 0200 and the read test 0440, so both callbacks are expected.
	if ((attr->mode & 0222) != 0 && !canStore) {
		PCIEMGT_WARN(
			"[Attribute %s: write permission without 'store'.]",
			attr->name);
	}
	if ((attr->mode & 0444) != 0 && !canShow) {
		PCIEMGT_WARN("[Attribute %s: read permission without 'show'.]",
			     attr->name);
	}
	int ret = sysfs_create_file(kobj, attr);
	if (ret != 0) {
		// A file of that name that was there before is not this call's to remove.
		PCIEMGT_ERR("[Create atribute: %s file fail, return %d.]",
			    attr->name, ret);
		return 1;
	}
	return 0;
}

/* Two zeroed texts, both or neither. */
static u32 PCIE_KACP_AllocAlarmBufs(char **alarm, char **md5)
{
	*alarm = (char *)vzalloc(PCIE_KACP_ALARM_BUF_LEN);
	*md5 = (char *)vzalloc(PCIE_KACP_ALARM_BUF_LEN);
	// One failed allocation gives up both. vfree accepts null, so the half that succeeded needs no
	// separate case, and the caller finds two null pointers and never a single buffer.
	if (*alarm == NULL || *md5 == NULL) {
		PCIEMGT_ERR("[Malloc memory for pcie alarm info failed.]");
		vfree(*alarm);
		vfree(*md5);
		*alarm = NULL;
		*md5 = NULL;
		return 1;
	}
	return 0;
}

/* Clears both text pointers under their locks (a store in flight sees no buffer), then frees. */
static void PCIE_KACP_FreeAlarmBufs(char **alarm, spinlock_t *alarmLock,
				    char **md5, spinlock_t *md5Lock)
{
	unsigned long flags;
	spin_lock_irqsave(alarmLock, flags);
	char *a = *alarm;
	*alarm = NULL;
	spin_unlock_irqrestore(alarmLock, flags);
	spin_lock_irqsave(md5Lock, flags);
	char *m = *md5;
	*md5 = NULL;
	spin_unlock_irqrestore(md5Lock, flags);
	// Freed after the spinlocks are released because vfree may sleep. A callback that held a lock
	// has finished its copy by then, and a later one finds null. The two locks are taken one after
	// the other, never nested, so they need no order.
	vfree(a);
	vfree(m);
}

int PCIE_KACP_CreateBoardAlarmFile(void)
{
	mutex_lock(&g_alarmFileLock);
	if (g_ctrlBoardKobj != NULL) {
		// The pair made first stays as it is, texts included.
		mutex_unlock(&g_alarmFileLock);
		PCIEMGT_ERR("[Create ctrlboard folder fail in sys folder.]");
		return -ENOMEM;
	}
	if (PCIE_KACP_AllocAlarmBufs(&g_ctrlBoardAlarm, &g_ctrlBoardAlarmMd5) !=
	    0) {
		mutex_unlock(&g_alarmFileLock);
		return 1;
	}
	int ret = 0;
	// A null parent puts the directory directly under /sys. The buffers are already in place, so
	// the first read of a new file gives an empty text and no error.
	g_ctrlBoardKobj = kobject_create_and_add("ctrlboard", NULL);
	if (g_ctrlBoardKobj == NULL) {
		PCIEMGT_ERR("[Create ctrlboard folder fail in sys folder.]");
		ret = -ENOMEM;
		goto free_bufs;
	}
	if (PCIE_KACP_DeviceCreateFile(g_ctrlBoardKobj,
				       &g_ctrlBoardAlarmAttr.attr, true,
				       true) != 0) {
		PCIEMGT_ERR("[Create %s file in ctrlboard folder fail.]",
			    g_ctrlBoardAlarmAttr.attr.name);
		ret = 1;
		goto put_dir;
	}
	if (PCIE_KACP_DeviceCreateFile(g_ctrlBoardKobj,
				       &g_ctrlBoardAlarmMd5Attr.attr, true,
				       true) != 0) {
		PCIEMGT_ERR("[Create %s file in ctrlboard folder fail.]",
			    g_ctrlBoardAlarmMd5Attr.attr.name);
		ret = 1;
		goto remove_alarm;
	}
	mutex_unlock(&g_alarmFileLock);
	return 0;

// The labels undo in reverse order and fall through. A failed MD5 file enters here and undoes
// everything, a failed alarm file enters at put_dir, a failed directory at free_bufs. The file
// whose creation failed is not removed, as the name may belong to someone else.
remove_alarm:
	sysfs_remove_file(g_ctrlBoardKobj, &g_ctrlBoardAlarmAttr.attr);
put_dir:
	kobject_put(g_ctrlBoardKobj);
	g_ctrlBoardKobj = NULL;
free_bufs:
	PCIE_KACP_FreeAlarmBufs(&g_ctrlBoardAlarm, &g_ctrlBoardAlarmLock,
				&g_ctrlBoardAlarmMd5, &g_ctrlBoardAlarmMd5Lock);
	mutex_unlock(&g_alarmFileLock);
	return ret;
}

u32 PCIE_KACP_RemoveBoardAlarmFile(void)
{
	mutex_lock(&g_alarmFileLock);
	if (g_ctrlBoardKobj != NULL) {
		// Removing a sysfs file waits for its running callbacks to end, and g_alarmFileLock is
		// held meanwhile. The show and store callbacks must therefore never take that mutex, or
		// removal would deadlock. The files go before the buffers so that no new access starts on
		// a text about to be freed.
		sysfs_remove_file(g_ctrlBoardKobj, &g_ctrlBoardAlarmAttr.attr);
		sysfs_remove_file(g_ctrlBoardKobj,
				  &g_ctrlBoardAlarmMd5Attr.attr);
		kobject_put(g_ctrlBoardKobj);
		g_ctrlBoardKobj = NULL;
		PCIE_KACP_FreeAlarmBufs(&g_ctrlBoardAlarm,
					&g_ctrlBoardAlarmLock,
					&g_ctrlBoardAlarmMd5,
					&g_ctrlBoardAlarmMd5Lock);
	}
	mutex_unlock(&g_alarmFileLock);
	return 0;
}

/* Caller holds g_alarmFileLock; the function is managed and has no alarm files yet. */
static u32 PCIE_KACP_CreateIoExpandAlarmFileLocked(struct pci_dev *pdev,
						   PCIEMGT_DEV_INFO_S *dev,
						   u32 bdf)
{
	char *alarm = NULL;
	char *md5 = NULL;
	if (PCIE_KACP_AllocAlarmBufs(&alarm, &md5) != 0) {
		return 1;
	}
	// These locks live in the device record and are set up anew at each creation. That is sound
	// only because no file reaches them yet; once the files exist, initialising them again could
	// break a lock that is held.
	spin_lock_init(&dev->ioExpandAlarmLock);
	spin_lock_init(&dev->ioExpandAlarmMd5Lock);
	dev->ioExpandAlarm = alarm;
	dev->ioExpandAlarmMd5 = md5;
	// The kobject inside the device is its sysfs directory, so device_remove_file later finds
	// files that were created through it.
	struct kobject *kobj = &pdev->dev.kobj;
	if (PCIE_KACP_DeviceCreateFile(kobj, &g_ioExpandAlarmAttr.attr, true,
				       true) != 0) {
		PCIEMGT_ERR(
			"[Create %s file in io expand slot device(0x%x) fail.]",
			g_ioExpandAlarmAttr.attr.name, bdf);
		goto free_bufs;
	}
	if (PCIE_KACP_DeviceCreateFile(kobj, &g_ioExpandAlarmMd5Attr.attr, true,
				       true) != 0) {
		PCIEMGT_ERR(
			"[Create %s file in io expand slot device(0x%x) fail.]",
			g_ioExpandAlarmMd5Attr.attr.name, bdf);
		goto remove_alarm;
	}
	return 0;

remove_alarm:
	device_remove_file(&pdev->dev, &g_ioExpandAlarmAttr);
free_bufs:
	PCIE_KACP_FreeAlarmBufs(&dev->ioExpandAlarm, &dev->ioExpandAlarmLock,
				&dev->ioExpandAlarmMd5,
				&dev->ioExpandAlarmMd5Lock);
	return 1;
}

u32 PCIE_KACP_CreateIoExpandAlarmFile(u32 bdf)
{
	struct pci_dev *pdev = PCIE_KACP_GetBdfDevAt(bdf, __func__);
	if (pdev == NULL) {
		return 1;
	}
	// Stays 1 unless a creation is really tried, which covers both a function that is not managed
	// and one that already has its files.
	u32 ret = 1;
	// Only a record of the list is ours to use as driver data; asked before the alarm lock, since
	// the release at unload takes the list's mutex first.
	PCIEMGT_DEV_INFO_S *dev =
		PCIE_KACP_DevIsInList(bdf) != 0 ?
			(PCIEMGT_DEV_INFO_S *)pci_get_drvdata(pdev) :
			NULL;
	mutex_lock(&g_alarmFileLock);
	if (dev == NULL) {
		PCIEMGT_ERR("[Get dev(%x:%x.%x) fail.]", PCIEMGT_BDF_ARGS(bdf));
	} else if (dev->ioExpandAlarm == NULL) {
		ret = PCIE_KACP_CreateIoExpandAlarmFileLocked(pdev, dev, bdf);
	}
	// A function that has its files keeps them and their texts: the call fails.
	mutex_unlock(&g_alarmFileLock);
	pci_dev_put(pdev);
	return ret;
}

u32 PCIE_KACP_RemoveIoExpandAlarmFile(PCIEMGT_DEV_INFO_S *dev)
{
	struct pci_dev *pdev = dev->pciDev;
	if (pdev == NULL) {
		PCIEMGT_ERR("[Get device(%x:%x.%x) pci dev failed.]",
			    PCIEMGT_DEV_ARGS(dev));
		return 1;
	}
	mutex_lock(&g_alarmFileLock);
	// A non-null alarm buffer stands for the whole set, both files and both buffers, since
	// creation leaves either all of it or nothing. A second removal therefore finds null and still
	// returns 0.
	if (dev->ioExpandAlarm != NULL) {
		device_remove_file(&pdev->dev, &g_ioExpandAlarmAttr);
		device_remove_file(&pdev->dev, &g_ioExpandAlarmMd5Attr);
		PCIE_KACP_FreeAlarmBufs(&dev->ioExpandAlarm,
					&dev->ioExpandAlarmLock,
					&dev->ioExpandAlarmMd5,
					&dev->ioExpandAlarmMd5Lock);
	}
	mutex_unlock(&g_alarmFileLock);
	return 0;
}

int PCIE_KACP_CreateSysFile(unsigned long arg)
{
	PCIEMGT_SYS_FILE_S rec = {};
	if (PCIE_KACP_CopyRecord(__func__, &rec, sizeof(rec), arg) != 0) {
		return 1;
	}
	int ret = 0;
	if (rec.fileType == PCIE_KACP_FILE_TYPE_IO_EXPAND) {
		ret = (int)PCIE_KACP_CreateIoExpandAlarmFile(rec.bdf);
	} else if (rec.fileType == PCIE_KACP_FILE_TYPE_CTRL_BOARD) {
		ret = PCIE_KACP_CreateBoardAlarmFile();
	}
	// Creation can fail with 1 or -ENOMEM. The caller of the operation gets 1 for either, and the
	// original value appears only in the log.
	if (ret != 0) {
		PCIEMGT_ERR(
			"[Create file failed, type(0x%x) in device(%x:%x.%x), return %d.]",
			rec.fileType, PCIEMGT_BDF_ARGS(rec.bdf), ret);
		return 1;
	}
	PCIEMGT_INFO("[Create file success, type(0x%x) in device(%x:%x.%x).]",
		     rec.fileType, PCIEMGT_BDF_ARGS(rec.bdf));
	return 0;
}
