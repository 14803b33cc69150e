#ifndef _LINUX_SKBUFF_H
#define _LINUX_SKBUFF_H

#include <linux/slab.h>
#include <linux/types.h>

struct sock;

/* Who sent a netlink message, as the receiving side sees it. */
struct netlink_skb_parms {
    u32 portid;
    u32 dst_group;
    struct {
        pid_t pid;
        uid_t uid;
        gid_t gid;
    } creds;
    u64 hk_caps; /* the sender's effective capabilities at the time of sending */
    struct sock *sk;
};

struct sk_buff {
    unsigned int len;      /* bytes of data in use */
    unsigned int truesize; /* bytes of room */
    unsigned char *head;
    unsigned char *data;
    struct sock *sk;
    char cb[48] __attribute__((aligned(8)));
};

#ifdef __cplusplus
extern "C" {
#endif
struct sk_buff *alloc_skb(unsigned int size, gfp_t priority);
void kfree_skb(struct sk_buff *skb);
void consume_skb(struct sk_buff *skb);
/* Extends the data by len bytes and returns where they start; a BUG when the room is short. */
void *skb_put(struct sk_buff *skb, unsigned int len);
static inline unsigned int skb_tailroom(const struct sk_buff *skb) {
    return skb->truesize - skb->len;
}
#ifdef __cplusplus
}
#endif

#endif
