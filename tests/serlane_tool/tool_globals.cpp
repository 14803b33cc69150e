// What the module entry would define: the chip count parameter and the module record the device
// registers under.
#include <linux/module.h>

#include "prdct0_serdes_module.h"

unsigned int chipn = 1;
struct module __this_module;
