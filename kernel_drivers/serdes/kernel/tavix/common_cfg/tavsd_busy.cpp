/* Per-macro busy words: the only serialisation of the module. The macro word is taken before the
 * eye word and released after it; taking sleeps in 2 ms steps with no limit and is not re-entrant. */
#include <linux/atomic.h>

#include "tavsd_save.h"

#define TAVSD_BUSY_RETRY_MS 2

static void tavsd_busy_word_take(void *word)
{
	while (atomic_cmpxchg((atomic_t *)word, 0, 1) != 0) {
		osal_msleep(TAVSD_BUSY_RETRY_MS);
	}
}

/* A full-barrier exchange, so the holder's writes are visible to the next taker. */
static void tavsd_busy_word_give(void *word)
{
	(void)atomic_xchg((atomic_t *)word, 0);
}

static CHIP_MACRO_USE_S *
tavsd_busy_record(const CHIP_SERDES_INFO_ALL_S *chip_info)
{
	CHIP_MACRO_USE_S *macro_use_info = NULL;

	if (chip_info->chip_info->glb_process_ptr((void **)&macro_use_info,
						  chip_info->chip_id,
						  chip_info->macro_id) != 0) {
		return NULL;
	}
	return macro_use_info;
}

void tavsd_eye_mutex_take(const CHIP_SERDES_INFO_ALL_S *chip_info,
			  void **handle, void **eye_lock)
{
	CHIP_MACRO_USE_S *macro_use_info = tavsd_busy_record(chip_info);

	if (macro_use_info == NULL) {
		return;
	}
	if (macro_use_info->macro_handle != NULL) {
		*handle = macro_use_info->macro_handle;
		tavsd_busy_word_take(macro_use_info->macro_handle);
	}
	if (macro_use_info->p_mutex_eye != NULL) {
		*eye_lock = macro_use_info->p_mutex_eye;
		tavsd_busy_word_take(macro_use_info->p_mutex_eye);
	}
}

void tavsd_eye_mutex_give(const CHIP_SERDES_INFO_ALL_S *chip_info, void *handle,
			  void *eye_lock)
{
	if (tavsd_busy_record(chip_info) == NULL) {
		return;
	}
	if (eye_lock != NULL) {
		tavsd_busy_word_give(eye_lock);
	}
	if (handle != NULL) {
		tavsd_busy_word_give(handle);
	}
}
