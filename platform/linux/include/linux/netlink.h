#ifndef _LINUX_NETLINK_H
#define _LINUX_NETLINK_H

#include <linux/skbuff.h>
#include <linux/socket.h>
#include <linux/types.h>

struct net;
struct sock;

#define NETLINK_ROUTE 0
#define NETLINK_USERSOCK 2
#define NETLINK_GENERIC 16
#define MAX_LINKS 32

struct nlmsghdr {
    __u32 nlmsg_len; /* header and payload */
    __u16 nlmsg_type;
    __u16 nlmsg_flags;
    __u32 nlmsg_seq;
    __u32 nlmsg_pid; /* sending port id */
};

#define NLMSG_ALIGNTO 4U
#define NLMSG_ALIGN(len) (((len) + NLMSG_ALIGNTO - 1) & ~(NLMSG_ALIGNTO - 1))
#define NLMSG_HDRLEN ((int)NLMSG_ALIGN(sizeof(struct nlmsghdr)))
#define NLMSG_LENGTH(len) ((len) + NLMSG_HDRLEN)
#define NLMSG_SPACE(len) NLMSG_ALIGN(NLMSG_LENGTH(len))
#define NLMSG_DATA(nlh) ((void *)(((char *)(nlh)) + NLMSG_LENGTH(0)))

#define NETLINK_CB(skb) (*(struct netlink_skb_parms *)(void *)&((skb)->cb))

struct netlink_kernel_cfg {
    unsigned int groups;
    unsigned int flags;
    void (*input)(struct sk_buff *skb);
};

static inline struct nlmsghdr *nlmsg_hdr(const struct sk_buff *skb) {
    return (struct nlmsghdr *)(void *)skb->data;
}

#ifdef __cplusplus
extern "C" {
#endif
/* A kernel socket of a netlink unit; a message a user socket sends to port 0 of the unit runs
 * cfg->input in the sender's context. Null when the unit is taken or creation fails. */
struct sock *netlink_kernel_create(struct net *net, int unit, struct netlink_kernel_cfg *cfg);
void netlink_kernel_release(struct sock *sk);
/* Queues skb on the socket bound to portid; consumes skb in every case. The length delivered, or
 * -ECONNREFUSED when no socket of the unit is bound to portid. */
int netlink_unicast(struct sock *ssk, struct sk_buff *skb, u32 portid, int nonblock);
/* Whether the sender of skb had cap. */
bool netlink_capable(const struct sk_buff *skb, int cap);
#ifdef __cplusplus
}
#endif

#endif
