/*
 * Supplies the flag that makes a single socket call non-blocking.
 */
#ifndef _LINUX_SOCKET_H
#define _LINUX_SOCKET_H

#define MSG_DONTWAIT 0x40

#endif
