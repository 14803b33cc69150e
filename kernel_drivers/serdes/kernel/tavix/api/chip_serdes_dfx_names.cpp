/* Names the tool texts give to PRBS patterns and lane use modes. */
#include <safemem.h>

#include "chip_serdes_dfx.h"

// Turns PRBS pattern numbers and lane use modes into the names shown in tool texts. Patterns index
// an array directly, so its order must follow the pattern numbers, while use modes are searched in
// a list of value and name pairs and copied into the caller's buffer.
static const char *const g_prbs_name[SERDES_PRBS_END] = {
	"disable", "prbs7",  "prbs9",  "prbs10", "prbs11",
	"prbs15",  "prbs20", "prbs23", "prbs31", "userdefine",
};

const char *chip_serdes_prbs_name(u32 prbs_type)
{
	return (prbs_type < ARRAY_SIZE(g_prbs_name)) ? g_prbs_name[prbs_type] :
						       "unknown";
}

/* The use modes that have a name; every other value below TAVIX_USE_MODE_END has none. */
typedef struct {
	u32 usemode;
	const char *name;
} TAVIX_USE_MODE_NAME_S;

static const TAVIX_USE_MODE_NAME_S g_usemode_name[] = {
	{ TAVIX_USE_MODE_NORMAL, "default" },
	{ TAVIX_USE_MODE_PCIE, "pcie" },
	{ TAVIX_USE_MODE_SATA, "sata" },
	{ TAVIX_USE_MODE_SAS, "sas" },
	{ TAVIX_USE_MODE_PCIE | TAVIX_USE_MODE_SSC, "pcie,ssc" },
	{ TAVIX_USE_MODE_SATA | TAVIX_USE_MODE_SSC, "sata,ssc" },
	{ TAVIX_USE_MODE_SAS | TAVIX_USE_MODE_SSC, "sas,ssc" },
	{ TAVIX_USE_MODE_QOLX, "qolx" },
	{ TAVIX_USE_MODE_ETH, "eth" },
};

u32 chip_serdes_usemode_string(u32 usemode, char *out_str, u32 out_len)
{
	u32 i;

	if ((out_str == NULL) || (out_len <= 1) ||
	    (usemode >= TAVIX_USE_MODE_END)) {
		SERDES_PARA_ERR(
			"(out_str == NULL) || (out_len <= 1) || (usemode >= TAVIX_USE_MODE_END)");
		return 1;
	}
	for (i = 0; i < ARRAY_SIZE(g_usemode_name); i++) {
		// The whole value must match, so each combination with TAVIX_USE_MODE_SSC needs its own
		// row.
		if (g_usemode_name[i].usemode != usemode) {
			continue;
		}
		// The limit is one less than the buffer: 32 bytes take a name of at most 30 characters
		// plus its terminator.
		if (strcpy_s(out_str, out_len - 1, g_usemode_name[i].name) !=
		    EOK) {
			SERDES_PARA_ERR("ret != EOK");
			return 2;
		}
		return 0;
	}
	// No row matched: out_str is left as it was and nothing is logged.
	return 2;
}
