/*
 * Declares the network namespace type and its one global instance.
 */
#ifndef __NET_NET_NAMESPACE_H
#define __NET_NET_NAMESPACE_H

struct net {
    int hk_id;
};

#ifdef __cplusplus
extern "C" {
#endif
extern struct net init_net;
#ifdef __cplusplus
}
#endif

#endif
