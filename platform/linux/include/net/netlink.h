/*
 * Sizes, allocates and fills netlink messages in a socket buffer. nlmsg_new reserves header,
 * payload and padding for one message, nlmsg_put then writes the header, and the caller fills the
 * payload through nlmsg_data.
 */
#ifndef __NET_NETLINK_H
#define __NET_NETLINK_H

#include <linux/netlink.h>
#include <linux/string.h>

static inline int nlmsg_msg_size(int payload) {
    return NLMSG_HDRLEN + payload;
}
static inline int nlmsg_total_size(int payload) {
    return NLMSG_ALIGN(nlmsg_msg_size(payload));
}
static inline void *nlmsg_data(const struct nlmsghdr *nlh) {
    return (unsigned char *)nlh + NLMSG_HDRLEN;
}
static inline int nlmsg_len(const struct nlmsghdr *nlh) {
    return (int)(nlh->nlmsg_len - (u32)NLMSG_HDRLEN);
}

static inline struct sk_buff *nlmsg_new(size_t payload, gfp_t flags) {
    return alloc_skb((unsigned int)nlmsg_total_size((int)payload), flags);
}

static inline void nlmsg_free(struct sk_buff *skb) {
    kfree_skb(skb);
}

/* Adds a message header with room for payload bytes (the padding zeroed); null when short of room. */
static inline struct nlmsghdr *nlmsg_put(struct sk_buff *skb, u32 portid, u32 seq, int type, int payload,
                                         int flags) {
    int size = nlmsg_msg_size(payload);
    struct nlmsghdr *nlh;

    /* Tests the padded size, because skb_put treats a lack of room as a bug rather than an error. */
    if (skb_tailroom(skb) < (unsigned int)nlmsg_total_size(payload)) {
        return NULL;
    }
    nlh = (struct nlmsghdr *)skb_put(skb, (unsigned int)NLMSG_ALIGN(size));
    nlh->nlmsg_type = (u16)type;
    nlh->nlmsg_len = (u32)size;
    nlh->nlmsg_flags = (u16)flags;
    nlh->nlmsg_pid = portid;
    nlh->nlmsg_seq = seq;
    /* nlmsg_len keeps the unpadded size: a payload of 5 gives 21, padded to 24, and the last 3
       bytes are cleared here so no stale memory is sent. */
    if (NLMSG_ALIGN(size) - size != 0) {
        memset((unsigned char *)nlmsg_data(nlh) + payload, 0, NLMSG_ALIGN(size) - size);
    }
    return nlh;
}

#endif
