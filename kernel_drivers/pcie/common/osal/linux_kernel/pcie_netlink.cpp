/* Netlink unit 29: text from user space is logged; send_usrmsg sends to the registered port id. */
#include <linux/capability.h>
#include <linux/module.h>
#include <linux/netlink.h>
#include <linux/printk.h>
#include <net/net_namespace.h>
#include <net/netlink.h>
#include <net/sock.h>

#include "pcie_user_channel.h"
#include "safemem.h"

// Carries text between user space and the module over one kernel socket in the initial network
// namespace. What arrives goes to the input callback and ends in the log; what leaves is built in
// send_usrmsg and unicast to the port id that user space wrote into the UIO shared memory. g_nlsk
// is NULL while there is no socket, so sending needs a successful pcie_netlink_init first.
static struct sock *g_nlsk;

/* Only an administrator may talk to the driver; the text printed never goes past the bytes that
 * arrived, whatever the header claims. */
static void netlink_rcv_msg(struct sk_buff *skb)
{
	struct nlmsghdr *nlh;
	int len;

	if (!netlink_capable(skb, CAP_NET_ADMIN)) {
		return;
	}
	// A shorter buffer holds no complete header, so this must come before any header field is
	// read.
	if (skb->len < (unsigned int)NLMSG_HDRLEN) {
		printk(KERN_ERR "PCX Base skb->len %u\n", skb->len);
		return;
	}
	nlh = nlmsg_hdr(skb);
	len = nlmsg_len(nlh);
	// The claimed length counts only up to what arrived: with 36 bytes in the buffer and a 16-byte
	// header, a claim of 1000 becomes 20.
	if (len > (int)(skb->len - NLMSG_HDRLEN)) {
		len = (int)(skb->len - NLMSG_HDRLEN);
	}
	// A header that claims less than its own size gives a negative length, which is logged as
	// empty text.
	if (len < 0) {
		len = 0;
	}
	printk(KERN_ERR "PCX Base kernel recv from user: %.*s\n", len,
	       (const char *)nlmsg_data(nlh));
}

int pcie_netlink_init(void)
{
	struct netlink_kernel_cfg cfg = {
		.groups = 0,
		.flags = 0,
		.input = netlink_rcv_msg,
	};

	g_nlsk = netlink_kernel_create(&init_net, PCIE_NETLINK_UNIT, &cfg);
	if (g_nlsk == NULL) {
		printk(KERN_ERR "PCX Base netlink_kernel_create error !\n");
		return -1;
	}
	return 0;
}

void pcie_netlink_exit(void)
{
	if (g_nlsk != NULL) {
		netlink_kernel_release(g_nlsk);
		// With the pointer cleared, a second exit does nothing and send_usrmsg refuses.
		g_nlsk = NULL;
	}
}

int send_usrmsg(char *pbuf, u32 len)
{
	struct sk_buff *nl_skb;
	struct nlmsghdr *nlh;
	u32 portid;
	int ret;

	if (g_nlsk == NULL) {
		printk(KERN_ERR "PCX Base netlink init failed channel %d\n",
		       PCIE_NETLINK_UNIT);
		return -1;
	}
	// GFP_ATOMIC keeps the allocation from sleeping.
	nl_skb = nlmsg_new(len, GFP_ATOMIC);
	if (nl_skb == NULL) {
		printk(KERN_ERR "PCX Base netlink alloc failed!!\n");
		return -1;
	}
	nlh = nlmsg_put(nl_skb, 0, 0, PCIE_NETLINK_MSG_TYPE, (int)len, 0);
	if (nlh == NULL) {
		printk(KERN_ERR "PCX Base nlmsg_put failed!!\n");
		// Until netlink_unicast is called the buffer belongs to this function, so the earlier
		// failure paths free it.
		nlmsg_free(nl_skb);
		return -1;
	}
	ret = memcpy_s(nlmsg_data(nlh), len, pbuf, len);
	if (ret != 0) {
		nlmsg_free(nl_skb);
		printk(KERN_ERR "PCX Base send_usrmsg memcpy_s failed %d!!\n",
		       ret);
		return ret;
	}
	portid = pcie_uio_netlink_portid();
	printk(KERN_INFO "PCX Base socket PID %u\n", portid);
	// netlink_unicast consumes the buffer whether it succeeds or fails, so nothing is freed after
	// it. MSG_DONTWAIT makes a full receiver an error instead of a wait.
	ret = netlink_unicast(g_nlsk, nl_skb, portid, MSG_DONTWAIT);
	if (ret < 0) {
		printk(KERN_ERR "PCX Base netlink_unicast err %d", ret);
		return ret;
	}
	// A result that is not negative is the number of bytes sent; callers get plain 0 for it.
	printk(KERN_INFO "PCX Base netlink_unicast length %d", ret);
	return 0;
}
EXPORT_SYMBOL(send_usrmsg);
