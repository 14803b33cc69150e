/* Registration and removal of the tool character device. */
#include "serdestool_dev.h"

int register_tool_dev(void) {
    return 0;
}

void unregister_tool_dev(const char *func, int line) {
    (void)func;
    (void)line;
}
