/*
 * Gives a log level its short name; levels past PCXEP_DBG become "CRI".
 */
#include "pcxep_log.h"

const char *PCXEP_GetTraceLevelString(u32 level)
{
	static const char *const names[] = { "CRI", "ERR", "WARN", "INFO",
					     "DBG" };
	return level <= PCXEP_DBG ? names[level] : names[PCXEP_CRI];
}
