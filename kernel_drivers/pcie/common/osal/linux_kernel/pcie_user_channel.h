/* The user channels of the module: the UIO device with its shared memory, and netlink unit 29. */
#ifndef PCIE_USER_CHANNEL_H
#define PCIE_USER_CHANNEL_H

#include <linux/types.h>

#define PCIE_NETLINK_UNIT 29
#define PCIE_NETLINK_MSG_TYPE 29

#ifdef __cplusplus
extern "C" {
#endif
int uio_kpart_init(void);
void uio_kpart_exit(void);
int pcie_get_uio_probe_flag(void);
int pcie_uio_mem_start_addr(u8 **addr);
/* Word 0 of the shared memory: the port id user space registered for netlink messages. */
u32 pcie_uio_netlink_portid(void);
int pcie_netlink_init(void);
void pcie_netlink_exit(void);
int send_usrmsg(char *pbuf, u32 len);
#ifdef __cplusplus
}
#endif

#endif
