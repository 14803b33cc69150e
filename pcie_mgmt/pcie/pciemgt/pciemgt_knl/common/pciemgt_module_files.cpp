// The module's event files: two kernel objects under the module's own sysfs directory, each with
// one 0640 file that queues records of up to 128 bytes (at most 256) and hands out up to ten per
// read. A commonapi record also releases the extern-API semaphore once.
#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/kobject.h>
#include <linux/module.h>
#include <linux/semaphore.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/vmalloc.h>

#include "pciemgt_log.h"
#include "pciemgt_module_files.h"
#include "safemem.h"

// One record. The node is allocated zeroed, so a text shorter than 128 bytes is padded with zeros
// and a reader can copy the full fixed length.
typedef struct tagPCIE_KNL_INFO_NODE {
	struct tagPCIE_KNL_INFO_NODE *next;
	char info[PCIE_KNL_INFO_LEN];
	char zero[1]; /* the text is always terminated */
} PCIE_KNL_INFO_NODE_S;

// The lock guards head, tail and count together. An empty queue has both pointers NULL and count
// 0, and count equals the number of linked nodes whenever the lock is free.
typedef struct tagPCIE_KNL_INFO_QUEUE {
	PCIE_KNL_INFO_NODE_S *head; /* oldest first */
	PCIE_KNL_INFO_NODE_S *tail;
	u32 count;
	spinlock_t lock;
} PCIE_KNL_INFO_QUEUE_S;

// Counts commonapi records announced but not yet waited for. Reading the file does not lower it,
// so a woken waiter may find that its record has already been read.
struct semaphore g_pcieExternApiIntupSema;

static PCIE_KNL_INFO_QUEUE_S g_chiperrQueue;
static PCIE_KNL_INFO_QUEUE_S g_commonApiQueue;
static struct kobject *g_errhandleKobj;
static struct kobject *g_externhandleKobj;
// Set only once the errhandle object exists. It makes a repeated create or destroy return at once.
static u32 g_chiperrFilleCreated;

// Runs when the last reference goes. It frees with kfree because PCIE_KNL_CreatModuleSysFile
// allocates the object, so a static kobject must not use these types.
static void PCIE_KNL_KobjRelease(struct kobject *kobj)
{
	kfree(kobj);
}

static ssize_t PCIE_KNL_CommonApiAttrShow(struct kobject *kobj,
					  struct kobj_attribute *attr,
					  char *page)
{
	(void)kobj;
	(void)attr;
	return PCIE_KACP_GetAndDelCommonApiNode(page);
}

static ssize_t PCIE_KNL_CommonApiAttrStore(struct kobject *kobj,
					   struct kobj_attribute *attr,
					   const char *buf, size_t count)
{
	(void)kobj;
	(void)attr;
	// Returning the full count tells the writer that everything was consumed; a smaller value
	// would make it send the rest as a second record. Each kind of refusal, a full queue included,
	// becomes -EINVAL.
	return PCIE_KACP_AddCommonApiNode(buf, count) == 0 ? (ssize_t)count :
							     -EINVAL;
}

static struct attribute g_chiperrAttr = { "chiperrinfo", 0640 };
static struct attribute *g_chiperrAttrs[] = { &g_chiperrAttr, NULL };
// sysfs calls these two directly for any attribute of the type, and they ignore attr. A second
// file in g_chiperrAttrs would therefore share the chip-error queue.
static const struct sysfs_ops g_chiperrSysfsOps = { PCIE_KNL_ChiperrAttrShow,
						    PCIE_KNL_ChiperrAttrStore };
static struct kobj_type g_pcieChiperrObjType = { PCIE_KNL_KobjRelease,
						 &g_chiperrSysfsOps,
						 g_chiperrAttrs };

// kobj_sysfs_ops steps from the plain attribute back to the kobj_attribute around it to find show
// and store, so g_commonApiAttrs may list only attributes embedded this way.
static struct kobj_attribute g_commonApiAttr =
	__ATTR(commonapi, 0640, PCIE_KNL_CommonApiAttrShow,
	       PCIE_KNL_CommonApiAttrStore);
static struct attribute *g_commonApiAttrs[] = { &g_commonApiAttr.attr, NULL };
/* The attribute's own show and store answer; -EIO for an attribute without one. */
static struct kobj_type g_pcieExternApiObjType = { PCIE_KNL_KobjRelease,
						   &kobj_sysfs_ops,
						   g_commonApiAttrs };

void PCIE_KACP_InitExternApi(void)
{
	// Starts at 0, so a waiter blocks until the first record. Running this again while someone
	// waits would lose that waiter.
	sema_init(&g_pcieExternApiIntupSema, 0);
}

static void PCIE_KNL_InitQueue(PCIE_KNL_INFO_QUEUE_S *queue)
{
	queue->head = NULL;
	queue->tail = NULL;
	queue->count = 0;
	spin_lock_init(&queue->lock);
}

/* Every queued node, freed after the lock is released. */
static void PCIE_KNL_DrainQueue(PCIE_KNL_INFO_QUEUE_S *queue)
{
	unsigned long flags;
	spin_lock_irqsave(&queue->lock, flags);
	// The whole list is detached in one step, so the lock is held briefly and vfree, which may
	// sleep, runs with interrupts enabled again.
	PCIE_KNL_INFO_NODE_S *node = queue->head;
	queue->head = NULL;
	queue->tail = NULL;
	queue->count = 0;
	spin_unlock_irqrestore(&queue->lock, flags);
	while (node != NULL) {
		PCIE_KNL_INFO_NODE_S *next = node->next;
		vfree(node);
		node = next;
	}
}

/* Steps 2 and 3 of a store: a node with the count bytes, appended unless the queue is full.
 * 0, or 1 when refused (logged). text receives the record as stored, for the caller's line. */
static u32 PCIE_KNL_QueueAdd(PCIE_KNL_INFO_QUEUE_S *queue, const char *buf,
			     size_t count, bool chiperr,
			     char (&text)[PCIE_KNL_INFO_LEN + 1])
{
	// Allocated before the lock is taken because vzalloc may sleep. This also limits the function
	// to process context.
	PCIE_KNL_INFO_NODE_S *node =
		(PCIE_KNL_INFO_NODE_S *)vzalloc(sizeof(*node));
	if (node == NULL) {
		PCIEMGT_ERR("[Malloc mem failed.]");
		return 1;
	}
	int err = memcpy_s(node->info, sizeof(node->info), buf, count);
	if (err != 0) {
		PCIEMGT_ERR("[memcpy_s failed, err = %d.]", err);
		vfree(node);
		return 1;
	}
	(void)memcpy_s(text, sizeof(text), node->info, sizeof(node->info));
	text[PCIE_KNL_INFO_LEN] = '\0';
	unsigned long flags;
	spin_lock_irqsave(&queue->lock, flags);
	// At 256 records the new one is refused and the oldest are kept.
	if (queue->count >= PCIE_KNL_INFO_MAX_NODES) {
		spin_unlock_irqrestore(&queue->lock, flags);
		if (chiperr) {
			PCIEMGT_INFO("[Chiperr info node reached max %d.]",
				     PCIE_KNL_INFO_MAX_NODES);
		} else {
			PCIEMGT_INFO("[commonapi info node reached max %d.]",
				     PCIE_KNL_INFO_MAX_NODES);
		}
		vfree(node);
		return 1;
	}
	// The node's next is already NULL from vzalloc, so linking it is enough to end the list.
	if (queue->tail == NULL) {
		queue->head = node;
	} else {
		queue->tail->next = node;
	}
	queue->tail = node;
	queue->count++;
	spin_unlock_irqrestore(&queue->lock, flags);
	return 0;
}

/* Up to ten records from the oldest into the page, 129 bytes each: their byte count, or -EINVAL
 * when a copy fails (the records taken before it are gone). */
static ssize_t PCIE_KNL_QueueTake(PCIE_KNL_INFO_QUEUE_S *queue, char *page,
				  bool chiperr)
{
	if (!PCIEMGT_ASSERT(page != NULL)) {
		return -EINVAL;
	}
	PCIE_KNL_INFO_NODE_S *taken = NULL;
	// Points at the link to fill next, so taken nodes keep their order on a private list that is
	// freed after the unlock.
	PCIE_KNL_INFO_NODE_S **takenTail = &taken;
	u32 num = 0;
	int err = 0;
	unsigned long flags;
	spin_lock_irqsave(&queue->lock, flags);
	// Ten records of 129 bytes are 1290 bytes, which fits in one 4096-byte page.
	while (queue->head != NULL && num < PCIE_KNL_INFO_READ_NODES) {
		PCIE_KNL_INFO_NODE_S *node = queue->head;
		// Worked example: the record with num = 3 starts at byte 387 and its zero byte is at 515.
		char *rec = page + (size_t)num * PCIE_KNL_INFO_REC_LEN;
		err = memcpy_s(rec,
			       PAGE_SIZE - (size_t)num * PCIE_KNL_INFO_REC_LEN,
			       node->info, PCIE_KNL_INFO_LEN);
		// The failing record has not been unlinked yet, so it stays at the head of the queue for a
		// later read.
		if (err != 0) {
			break;
		}
		rec[PCIE_KNL_INFO_LEN] = '\0';
		queue->head = node->next;
		if (queue->head == NULL) {
			queue->tail = NULL;
		}
		queue->count--;
		// Cuts the node off from those still queued; otherwise the freeing loop below would run on
		// into the live queue.
		node->next = NULL;
		*takenTail = node;
		takenTail = &node->next;
		num++;
	}
	spin_unlock_irqrestore(&queue->lock, flags);
	while (taken != NULL) {
		PCIE_KNL_INFO_NODE_S *next = taken->next;
		vfree(taken);
		taken = next;
	}
	if (err != 0) {
		PCIEMGT_ERR("[memcpy_s failed, err = %d.]", err);
		return -EINVAL;
	}
	// An empty queue reads as end of file; the reader is not blocked.
	if (num == 0) {
		return 0;
	}
	if (chiperr) {
		PCIEMGT_INFO("[read node cout:0x%x,]", num);
	} else {
		PCIEMGT_INFO("[read commonapi node cout:0x%x,]", num);
	}
	return (ssize_t)num * PCIE_KNL_INFO_REC_LEN;
}

ssize_t PCIE_KNL_ChiperrAttrShow(struct kobject *kobj, struct attribute *attr,
				 char *page)
{
	(void)kobj;
	(void)attr;
	return PCIE_KNL_QueueTake(&g_chiperrQueue, page, true);
}

ssize_t PCIE_KNL_ChiperrAttrStore(struct kobject *kobj, struct attribute *attr,
				  const char *buf, size_t count)
{
	(void)kobj;
	(void)attr;
	// Exactly 128 bytes are accepted, since the terminator has its own byte in the node. Nothing
	// is stripped, so a trailing newline counts as part of the record.
	if (count > PCIE_KNL_INFO_LEN) {
		PCIEMGT_ERR("[size(0x%zx) is too long, max lenth is 0x%x.]",
			    count, PCIE_KNL_INFO_LEN);
		return -EINVAL;
	}
	char text[PCIE_KNL_INFO_LEN + 1];
	if (PCIE_KNL_QueueAdd(&g_chiperrQueue, buf, count, true, text) != 0) {
		return -EINVAL;
	}
	// The line shows the kept copy: a reader may free the node as soon as it is queued.
	PCIEMGT_INFO("[Write chiperr info success,size:0x%x,chiperr info[%s].]",
		     (u32)count, text);
	return (ssize_t)count;
}

u32 PCIE_KACP_AddCommonApiNode(const char *buf, size_t count)
{
	if (count > PCIE_KNL_INFO_LEN) {
		PCIEMGT_ERR("[size(0x%x) is too long, max lenth is 0x%x.]",
			    (u32)count, PCIE_KNL_INFO_LEN);
		return 1;
	}
	char text[PCIE_KNL_INFO_LEN + 1];
	// The record is queued before the semaphore is raised, and a refused record returns here, so
	// it wakes nobody.
	if (PCIE_KNL_QueueAdd(&g_commonApiQueue, buf, count, false, text) !=
	    0) {
		return 1;
	}
	// Each record wakes one waiter of operation 0x31.
	up(&g_pcieExternApiIntupSema);
	PCIEMGT_INFO("[Write commonapi info[%s] success,size:0x%x.]", text,
		     (u32)count);
	return 0;
}

ssize_t PCIE_KACP_GetAndDelCommonApiNode(char *page)
{
	return PCIE_KNL_QueueTake(&g_commonApiQueue, page, false);
}

u32 PCIE_KNL_CreatModuleSysFile(struct kobject **where, struct kobj_type *type,
				const char *name)
{
	// The memory must be zeroed, because kobject_init complains about an object whose state says
	// it is already initialised.
	struct kobject *kobj =
		(struct kobject *)kzalloc(sizeof(*kobj), GFP_KERNEL);
	if (kobj == NULL) {
		PCIEMGT_ERR("[Malloc mem failed.]");
		return 1;
	}
	// The caller's pointer is written only after this succeeds, so a failure leaves it as it was.
	if (kobject_init_and_add(kobj, type, &THIS_MODULE->mkobj.kobj, "%s",
				 name) != 0) {
		PCIEMGT_ERR("[Creat moudle sys file failed.]");
		kobject_put(kobj); /* the type's release frees it */
		return 1;
	}
	*where = kobj;
	PCIEMGT_INFO("[Creat moudle sys file sucess.]");
	return 0;
}

void PCIE_KNL_CreatChiperrSysFile(void)
{
	if (g_chiperrFilleCreated != 0) {
		return;
	}
	// The queue and its lock must be ready first, because a store can arrive as soon as the object
	// is added.
	PCIE_KNL_InitQueue(&g_chiperrQueue);
	if (PCIE_KNL_CreatModuleSysFile(&g_errhandleKobj, &g_pcieChiperrObjType,
					"errhandle") != 0) {
		PCIEMGT_ERR("[Creat chiperr moudle sys file failed.]");
		return;
	}
	g_chiperrFilleCreated = 1;
	PCIEMGT_INFO("[Creat chiperr moudle sys file sucess.]");
}

void PCIE_KNL_CreatExternHandleSysFile(void)
{
	// This resets the queue and there is no created flag here, so call it once for each
	// PCIE_KNL_DestroyExternHandleSysFile.
	PCIE_KNL_InitQueue(&g_commonApiQueue);
	if (PCIE_KNL_CreatModuleSysFile(&g_externhandleKobj,
					&g_pcieExternApiObjType,
					"externhandle") != 0) {
		PCIEMGT_ERR("[Creat extern handle moudle sys file failed.]");
		return;
	}
	PCIEMGT_INFO("[Creat extern handle moudle sys file sucess.]");
}

void PCIE_KNL_DestroyChiperrSysFile(void)
{
	if (g_chiperrFilleCreated == 0) {
		return;
	}
	// Dropping the last reference removes the file and waits for running show and store calls, so
	// a write through the file cannot add a node after the drain.
	kobject_put(g_errhandleKobj);
	g_errhandleKobj = NULL;
	PCIE_KNL_DrainQueue(&g_chiperrQueue);
	g_chiperrFilleCreated = 0;
	PCIEMGT_INFO("[Destroy chiperr sys file and del data sucess.]");
}

void PCIE_KNL_DestroyExternHandleSysFile(void)
{
	// The pointer takes the place of a created flag and is NULL if creation failed. The drain runs
	// in either case and needs the lock that the create function set up.
	if (g_externhandleKobj != NULL) {
		kobject_put(g_externhandleKobj);
		g_externhandleKobj = NULL;
	}
	PCIE_KNL_DrainQueue(&g_commonApiQueue);
	PCIEMGT_INFO(
		"[Destroy extern handle module sys file and del data sucess.]");
}
