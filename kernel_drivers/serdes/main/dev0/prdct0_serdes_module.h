/* Module parameter shared with the tool device. */
#ifndef PRDCT0_SERDES_MODULE_H
#define PRDCT0_SERDES_MODULE_H

/* Number of chips (sockets) to initialise, 0 to 4. */
extern unsigned int chipn;

#endif
