/* The UIO device pcie_uio: maps 0-3 are the chips' controller windows, map 4 the shared memory
 * (word 0: the user's netlink port id; the port records from byte 4096). */
#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/module.h>
#include <linux/platform_device.h>
#include <linux/uio_driver.h>

#include "pcie_port_record.h"
#include "pcie_user_channel.h"
#include "safemem.h"
#include "zorv_log.h"

// Lets user space map the chips' register windows and one block of kernel pages through a single
// UIO device. uio_kpart_init registers a dummy platform device and its driver, whose match runs
// the probe; the probe fills the map table, allocates the pages and registers with UIO. The
// accessors at the end hand parts of those pages to the rest of the module and refuse or give 0
// while the pages do not exist. The file-level pointers are set in the probe and cleared on its
// failure paths and on removal.
#define PCIE_UIO_NAME "pcie_uio"
#define PCIE_UIO_MASTER "pcie_uio_master"
#define PCIE_UIO_CHIP_MAP_PHY 0x148070000ULL
#define PCIE_UIO_CHIP_MAP_SIZE 0x390000
// Two to the power of 5 is 32 pages, 131072 bytes with 4 KiB pages. Allocation and every free must
// use the same order.
#define PCIE_UIO_SHM_ORDER 5
#define PCIE_UIO_SHM_MAP 4

static struct uio_info g_pcie_uio_info;
static u8 *g_pcie_uio_mem;
static u8 *g_pcie_uio_socket_region;
// Stays 0 until a probe fails, then holds -1. Registering a platform driver succeeds even when its
// probe fails, so uio_kpart_init can return 0 and only this flag tells.
static int g_pcie_uio_probe_flag;

// Goes with each free of the pages, so that the accessors cannot hand out a stale address.
static void pcie_uio_shm_forget(void)
{
	g_pcie_uio_mem = NULL;
	g_pcie_uio_socket_region = NULL;
}

static int pcie_uio_probe(struct platform_device *pdev)
{
	unsigned long pages;
	u32 chip;
	int ret;

	for (chip = 0; chip < MAX_CHIPS; chip++) {
		// The windows lie 1 << 45 apart: chip 1 starts at 0x200148070000. The chip number is
		// widened first because a 32-bit value cannot be shifted by 45.
		g_pcie_uio_info.mem[chip].addr =
			PCIE_UIO_CHIP_MAP_PHY + ((u64)chip << 45);
		g_pcie_uio_info.mem[chip].size = PCIE_UIO_CHIP_MAP_SIZE;
		g_pcie_uio_info.mem[chip].memtype = UIO_MEM_PHYS;
	}
	pages = __get_free_pages(GFP_KERNEL | __GFP_ZERO, PCIE_UIO_SHM_ORDER);
	if (pages == 0) {
		PCIE_ERR("__get_free_pages failed !!\n");
		pcie_uio_shm_forget();
		g_pcie_uio_probe_flag = -1;
		return -ENOMEM;
	}
	g_pcie_uio_mem = (u8 *)pages;
	ret = memset_s(g_pcie_uio_mem, PCIE_UIO_SHM_SIZE, 0, PCIE_UIO_SHM_SIZE);
	if (ret != 0) {
		free_pages(pages, PCIE_UIO_SHM_ORDER);
		PCIE_ERR("memset_s failed %d!!\n", ret);
		pcie_uio_shm_forget();
		g_pcie_uio_probe_flag = -1;
		return -ret;
	}
	*(u32 *)(void *)g_pcie_uio_mem = PCIE_UIO_SHM_PORTID_DEFAULT;
	g_pcie_uio_socket_region = g_pcie_uio_mem;
	// For UIO_MEM_LOGICAL this field takes a kernel virtual address, while the chip windows above
	// give physical ones.
	g_pcie_uio_info.mem[PCIE_UIO_SHM_MAP].addr =
		(phys_addr_t)(uintptr_t)g_pcie_uio_mem;
	g_pcie_uio_info.mem[PCIE_UIO_SHM_MAP].size = PCIE_UIO_SHM_SIZE;
	g_pcie_uio_info.mem[PCIE_UIO_SHM_MAP].memtype = UIO_MEM_LOGICAL;
	g_pcie_uio_info.name = PCIE_UIO_NAME;
	g_pcie_uio_info.version = "1.0";
	g_pcie_uio_info.irq = UIO_IRQ_NONE;
	// Registration comes last because user space can open and map the device as soon as it
	// succeeds; the map table and the default port id must be in place by then.
	if (uio_register_device(&pdev->dev, &g_pcie_uio_info) != 0) {
		PCIE_ERR("uio_register_device failed !!\n");
		free_pages(pages, PCIE_UIO_SHM_ORDER);
		pcie_uio_shm_forget();
		g_pcie_uio_probe_flag = -1;
		return -ENODEV;
	}
	return 0;
}

/* The device goes first, so no new mapping can reach the pages while they are freed; mappings
 * already made keep their own page references. */
static int pcie_uio_remove(struct platform_device *pdev)
{
	(void)pdev;
	uio_unregister_device(&g_pcie_uio_info);
	free_pages((unsigned long)g_pcie_uio_mem, PCIE_UIO_SHM_ORDER);
	pcie_uio_shm_forget();
	return 0;
}

static struct platform_device g_uio_dummy_device = {
	.name = PCIE_UIO_MASTER,
	.id = PLATFORM_DEVID_NONE,
};

static struct platform_driver g_uio_dummy_driver = {
	.probe = pcie_uio_probe,
	.remove = pcie_uio_remove,
	.driver = { .name = PCIE_UIO_MASTER, .owner = THIS_MODULE },
};

int uio_kpart_init(void)
{
	// Device and driver carry the same name, which is how the platform bus pairs them. If the
	// driver is refused, the device is taken back so that nothing stays registered.
	if (platform_device_register(&g_uio_dummy_device) != 0) {
		PCIE_ERR("g_uio_dummy_device register failed !!\n");
		return -1;
	}
	if (platform_driver_register(&g_uio_dummy_driver) != 0) {
		PCIE_ERR("g_uio_dummy_driver register failed !!\n");
		platform_device_unregister(&g_uio_dummy_device);
		return -1;
	}
	return 0;
}

void uio_kpart_exit(void)
{
	// Unregistering the device unbinds it from the driver, which runs pcie_uio_remove.
	platform_device_unregister(&g_uio_dummy_device);
	platform_driver_unregister(&g_uio_dummy_driver);
}

int pcie_get_uio_probe_flag(void)
{
	return g_pcie_uio_probe_flag;
}

// Gives the start of the port records, past the area that holds the port id. The pages stay owned
// by this device, so the address must not be used after removal.
int pcie_uio_mem_start_addr(u8 **addr)
{
	if (addr == NULL || g_pcie_uio_mem == NULL) {
		return -EINVAL;
	}
	*addr = g_pcie_uio_mem + PCIE_UIO_SHM_RECORDS;
	return 0;
}

// User space may change the word at any time through its mapping, so volatile forces a fresh read
// on each call.
u32 pcie_uio_netlink_portid(void)
{
	return g_pcie_uio_socket_region != NULL ?
		       *(volatile u32 *)(void *)g_pcie_uio_socket_region :
		       0;
}
