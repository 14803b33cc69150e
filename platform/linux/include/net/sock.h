#ifndef _SOCK_H
#define _SOCK_H

#include <linux/skbuff.h>

/* A socket; its contents are the host kernel's own. */
struct sock;

#endif
