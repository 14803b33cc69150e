// Netlink kernel sockets, socket buffers, and the user sockets that talk to them.
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "state.h"

#include <linux/capability.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/netlink.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <net/net_namespace.h>
#include <net/sock.h>

// Carries datagrams both ways between user sockets and per-unit kernel sockets, which meet in one
// process-wide registry. A user send finds the kernel socket by unit, binds the sender if it has
// no port id yet, wraps the bytes in a new buffer stamped with the sender's credentials, and runs
// the kernel socket's input callback before it returns. The way back is netlink_unicast, which
// copies a buffer into the queue of the user socket bound to that unit and port id. The registry
// is read and changed under the shared state mutex.
struct net init_net;

struct sock {
    int unit;
    netlink_kernel_cfg cfg;
};

namespace {

struct Registry {
    std::map<int, sock *> kernel;  // unit -> kernel socket
    // Keyed by unit and port id. The pointers are not owned, so a user socket must go through
    // netlink_release_user before it is destroyed, or netlink_unicast would write to a dead queue.
    std::map<std::pair<int, std::uint32_t>, hk::detail::NetlinkUserSocket *> bound;
};

Registry &registry() {
    static auto *r = new Registry;
    return *r;
}

}  // namespace

namespace hk::detail {

// Port id 0 in the socket means unbound. Binding again to the same id succeeds without a change,
// and to another id gives -EINVAL.
int netlink_bind_user(NetlinkUserSocket *s, std::uint32_t portid, int pid) {
    State &st = state();
    std::lock_guard<std::recursive_mutex> g(st.mutex);
    Registry &r = registry();
    if (s->portid != 0) {
        return s->portid == portid ? 0 : -EINVAL;
    }
    if (portid == 0) {
        // Autobind: the process id first, then negative ids counting down, as the kernel does.
        portid = static_cast<std::uint32_t>(pid);
        // The first pass tests the process id itself. If that is taken, 0xFFFFF000 (-4096 as a
        // signed number) is tried, then 0xFFFFEFFF, until a pair with this unit is free.
        for (std::uint32_t n = 0xFFFFF000u; r.bound.count({s->unit, portid}) != 0; --n) {
            portid = n;
        }
    }
    // Only an explicitly requested id can fail here, since the loop above ends on a free one and
    // the mutex is still held.
    if (r.bound.count({s->unit, portid}) != 0) {
        return -EADDRINUSE;
    }
    s->portid = portid;
    r.bound[{s->unit, portid}] = s;
    return 0;
}

void netlink_release_user(NetlinkUserSocket *s) {
    State &st = state();
    std::lock_guard<std::recursive_mutex> g(st.mutex);
    if (s->portid != 0) {
        registry().bound.erase({s->unit, s->portid});
        s->portid = 0;
    }
}

long netlink_send_user(NetlinkUserSocket *s, const std::vector<std::uint8_t> &bytes) {
    sock *ksk = nullptr;
    {
        State &st = state();
        std::lock_guard<std::recursive_mutex> g(st.mutex);
        auto it = registry().kernel.find(s->unit);
        if (it == registry().kernel.end()) {
            return -ECONNREFUSED;
        }
        // The lock ends with this block, so allocation and the input callback below run without
        // this function holding it.
        ksk = it->second;
    }
    if (s->portid == 0) {
        int ret = netlink_bind_user(s, 0, current->tgid);
        if (ret != 0) {
            return ret;
        }
    }
    // As the kernel's own buffers, this one has room after the datagram, and what is there is not
    // the datagram's: a reader that runs past skb->len sees stale bytes, not a terminating zero.
    constexpr unsigned int kTailroom = 64;
    constexpr unsigned char kStale = 0x5A;
    const auto len = static_cast<unsigned int>(bytes.size());
    struct sk_buff *skb = alloc_skb(len + kTailroom, GFP_KERNEL);
    if (skb == nullptr) {
        return -ENOBUFS;
    }
    // alloc_skb returns zeroed memory, so the tail has to be filled by hand. A 20-byte datagram
    // gets an 84-byte buffer with bytes 20 to 83 stale.
    std::memset(skb->data + len, kStale, kTailroom);
    if (len != 0) {
        std::memcpy(skb_put(skb, len), bytes.data(), len);
    }
    task_struct *me = current;
    NETLINK_CB(skb).portid = s->portid;
    NETLINK_CB(skb).creds.pid = me->tgid;
    NETLINK_CB(skb).creds.uid = me->uid;
    NETLINK_CB(skb).creds.gid = me->gid;
    // A snapshot of the sender's capabilities, which netlink_capable tests later instead of those
    // of the task then running.
    NETLINK_CB(skb).hk_caps = me->hk_cap_effective;
    NETLINK_CB(skb).sk = ksk;
    // The kernel socket's input runs in the sender's context, then the buffer is consumed.
    if (ksk->cfg.input != nullptr) {
        ksk->cfg.input(skb);
    }
    // Buffers carry no reference count, so this frees at once: the input callback may neither free
    // the buffer nor keep a pointer to it.
    kfree_skb(skb);
    return static_cast<long>(bytes.size());
}

}  // namespace hk::detail

using namespace hk::detail;

extern "C" {

struct sk_buff *alloc_skb(unsigned int size, gfp_t priority) {
    if ((priority & __GFP_DIRECT_RECLAIM) != 0) {
        might_sleep();
    }
    if (consume_fault(hk::FaultSite::AllocSkb)) {
        return nullptr;
    }
    auto *skb = static_cast<sk_buff *>(kzalloc(sizeof(sk_buff), priority));
    if (skb == nullptr) {
        return nullptr;
    }
    // A size of 0 still gets one byte of storage, but truesize stays 0, so skb_put refuses even
    // that byte.
    skb->head = static_cast<unsigned char *>(kzalloc(size == 0 ? 1 : size, priority));
    if (skb->head == nullptr) {
        kfree(skb);
        return nullptr;
    }
    skb->data = skb->head;
    skb->truesize = size;
    return skb;
}

void kfree_skb(struct sk_buff *skb) {
    if (skb == nullptr) {
        return;
    }
    kfree(skb->head);
    kfree(skb);
}

void consume_skb(struct sk_buff *skb) {
    kfree_skb(skb);
}

void *skb_put(struct sk_buff *skb, unsigned int len) {
    // truesize is the capacity and skb->len never passes it, so the subtraction cannot wrap. With
    // 84 and 20, a put of 64 fits and one of 65 does not.
    if (len > skb->truesize - skb->len) {
        hk_bug(__FILE__, __LINE__, "skb_put past the end of the buffer (skb_over_panic)");
    }
    void *at = skb->data + skb->len;
    skb->len += len;
    return at;
}

struct sock *netlink_kernel_create(struct net *net, int unit, struct netlink_kernel_cfg *cfg) {
    (void)net;
    if (unit < 0 || unit >= MAX_LINKS) {
        return nullptr;
    }
    if (consume_fault(hk::FaultSite::NetlinkKernelCreate)) {
        return nullptr;
    }
    State &st = state();
    std::lock_guard<std::recursive_mutex> g(st.mutex);
    if (registry().kernel.count(unit) != 0) {
        return nullptr;
    }
    // The configuration is copied, so the caller's may go out of scope. Without one there is no
    // input callback, and sends to the unit are dropped yet report their full length.
    auto *sk = new sock{unit, cfg != nullptr ? *cfg : netlink_kernel_cfg{}};
    registry().kernel[unit] = sk;
    return sk;
}

void netlink_kernel_release(struct sock *sk) {
    if (sk == nullptr) {
        return;
    }
    State &st = state();
    std::lock_guard<std::recursive_mutex> g(st.mutex);
    registry().kernel.erase(sk->unit);
    delete sk;
}

// Takes over the buffer on success and on failure alike, so the caller must not touch it
// afterwards. The receiver gets its own copy of the bytes.
int netlink_unicast(struct sock *ssk, struct sk_buff *skb, u32 portid, int nonblock) {
    (void)nonblock;
    int ret = -ECONNREFUSED;
    {
        State &st = state();
        std::lock_guard<std::recursive_mutex> g(st.mutex);
        auto it = registry().bound.find({ssk->unit, portid});
        if (it != registry().bound.end()) {
            it->second->queue.emplace_back(skb->data, skb->data + skb->len);
            ret = static_cast<int>(skb->len);
        }
    }
    kfree_skb(skb);
    return ret;
}

bool netlink_capable(const struct sk_buff *skb, int cap) {
    // The range is tested first because shifting a 64-bit value by a negative count or by 64 and
    // more is undefined.
    return cap >= 0 && cap < 64 && ((NETLINK_CB(skb).hk_caps >> cap) & 1) != 0;
}

bool capable(int cap) {
    return cap >= 0 && cap < 64 && ((current->hk_cap_effective >> cap) & 1) != 0;
}

}  // extern "C"
