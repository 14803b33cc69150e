// The debug commands: CPLD registers and RAM, SPI flash and I2C, each carried out by one
// board-support function, each answering in text.
#include <linux/kstrtox.h>
#include <linux/string.h>
#include <linux/vmalloc.h>

#include "brdagent_log.h"
#include "brdagent_types.h"
#include "safemem.h"

/* Answers of the flash and I2C reads are "0x%x " per byte; more than 1023 bytes cannot fit. */
#define BSP_MAX_READ_SIZE 1023

/* Word n of the record, read within its own 20-byte slot (the last byte forced to 0 in the copy). */
static void BSP_GetWord(const BSP_IOC_COM_CMD_S *rec, u32 n,
			char word[BSP_ARG_LEN])
{
	(void)memcpy_s(word, BSP_ARG_LEN,
		       (const char *)rec + BSP_WORD_OFFSET(n), BSP_ARG_LEN);
	word[BSP_ARG_LEN - 1] = '\0';
}

/* Word n as an unsigned number with automatic base; 0, or non-zero with word holding its text. */
static int BSP_ParseWord(const BSP_IOC_COM_CMD_S *rec, u32 n,
			 char word[BSP_ARG_LEN], u32 *value)
{
	// Done before the conversion, so word holds printable text for the caller's log line even when
	// the number is bad.
	BSP_GetWord(rec, n, word);
	// Stays 0 when the conversion fails, which is what *value then receives. Base 0 goes by the
	// prefix: "0x1F" is 31, "010" is 8 and "10" is 10.
	unsigned int v = 0;
	int ret = kstrtouint(word, 0, &v);
	*value = v;
	return ret;
}

// The format attribute lets the compiler check the arguments against the format string, here the
// third parameter.
static int BSP_Answer(char **out, u32 *remain, const char *fmt, ...)
	__attribute__((format(printf, 3, 4)));
// Appends text at *out, then moves *out forward and lowers *remain by the characters written, so
// the next call carries on over the terminating zero. On failure neither is moved.
static int BSP_Answer(char **out, u32 *remain, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	// With nothing left, *remain - 1 would wrap round to a huge count, so that case fails before
	// formatting.
	int ret = *remain == 0 ?
			  -1 :
			  vsnprintf_s(*out, *remain, *remain - 1, fmt, ap);
	va_end(ap);
	if (ret < 0) {
		BSP_LOG(USRBSP_ERR, "Snprintf failed, ret is %d.", ret);
		return -1;
	}
	*out += ret;
	*remain -= (u32)ret;
	return 0;
}

// A byte takes 4 characters below 0x10 and 5 from there on. The 4095 bytes the ioctl handler
// offers hold 1023 short ones (4092 characters) but not 1023 long ones (5115), so a read within
// the size limit can still fail here.
static int BSP_AnswerBytes(char **out, u32 *remain, const u8 *data, u32 size)
{
	for (u32 i = 0; i < size; ++i) {
		if (BSP_Answer(out, remain, "0x%x ", data[i]) != 0) {
			return -1;
		}
	}
	return 0;
}

/* What the CPLD register commands and the CPLD RAM commands differ in. */
typedef struct tagBSP_LOGIC_AREA {
	const char *name; /* "reg" or "ram", in answers and failure lines */
	int (*read)(u32 addr, u8 *value);
	int (*write)(u32 addr, u8 value);
	/* Around the address word when a write cannot convert it. */
	const char *addrOpen;
	const char *addrClose;
} BSP_LOGIC_AREA_S;

// These values index g_bspLogicArea, so its rows must stay in the same order.
enum {
	BSP_LOGIC_REG,
	BSP_LOGIC_RAM
};

static const BSP_LOGIC_AREA_S g_bspLogicArea[] = {
	{
		.name = "reg",
		.read = BSP_ReadLogicReg,
		.write = BSP_WriteLogicReg,
		.addrOpen = "addr(",
		.addrClose = ")",
	},
	{
		.name = "ram",
		.read = BSP_ReadLogicRam,
		.write = BSP_WriteLogicRam,
		.addrOpen = "",
		.addrClose = "",
	},
};

// Takes the address from word 1. Reading register 0x10 that holds 5 answers "cpldreg addr 0x10
// value 0x5".
static int BSP_ReadLogic(const BSP_IOC_COM_CMD_S *rec, char **out, u32 *remain,
			 const BSP_LOGIC_AREA_S *area)
{
	char word[BSP_ARG_LEN];
	u32 addr = 0;
	if (BSP_ParseWord(rec, 1, word, &addr) != 0) {
		BSP_LOG(USRBSP_ERR, "Convert %s to integer failed.", word);
		return -1;
	}
	u8 value = 0;
	if (area->read(addr, &value) != 0) {
		BSP_LOG(USRBSP_ERR, "Read data from cpld %s failed.",
			area->name);
		return -1;
	}
	return BSP_Answer(out, remain, "cpld%s addr 0x%x value 0x%x",
			  area->name, addr, value);
}

// Converts both the address (word 1) and the data (word 2) before touching the CPLD, so a bad word
// leaves the hardware unchanged.
static int BSP_WriteLogic(const BSP_IOC_COM_CMD_S *rec, char **out, u32 *remain,
			  const BSP_LOGIC_AREA_S *area)
{
	char word[BSP_ARG_LEN];
	u32 addr = 0;
	u32 data = 0;
	if (BSP_ParseWord(rec, 1, word, &addr) != 0) {
		BSP_LOG(USRBSP_ERR, "Convert %s%s%s to integer failed.",
			area->addrOpen, word, area->addrClose);
		return -1;
	}
	if (BSP_ParseWord(rec, 2, word, &data) != 0) {
		BSP_LOG(USRBSP_ERR, "Convert data(%s) to integer failed.",
			word);
		return -1;
	}
	if (area->write(addr, (u8)data) != 0) {
		BSP_LOG(USRBSP_ERR, "Write data to cpld %s failed.",
			area->name);
		return -1;
	}
	// Echoes the words as parsed; the value is not read back from the CPLD.
	return BSP_Answer(out, remain, "cpld%s addr 0x%x value 0x%x",
			  area->name, addr, data);
}

/* A CPLD command: one of the logic operations on one area; the word count is not looked at. */
#define BSP_LOGIC_CMD(name, op, area)                                         \
	static int name(int argNum, const BSP_IOC_COM_CMD_S *rec, char **out, \
			u32 *remain)                                          \
	{                                                                     \
		(void)argNum;                                                 \
		return op(rec, out, remain, &g_bspLogicArea[area]);           \
	}

// Each line expands to a handler with the signature the command table needs, with its operation
// and area fixed.
BSP_LOGIC_CMD(BSP_CmdReadCpldReg, BSP_ReadLogic, BSP_LOGIC_REG)
BSP_LOGIC_CMD(BSP_CmdReadCpldRam, BSP_ReadLogic, BSP_LOGIC_RAM)
BSP_LOGIC_CMD(BSP_CmdWriteCpldReg, BSP_WriteLogic, BSP_LOGIC_REG)
BSP_LOGIC_CMD(BSP_CmdWriteCpldRam, BSP_WriteLogic, BSP_LOGIC_RAM)

static int BSP_CmdReadFlash(int argNum, const BSP_IOC_COM_CMD_S *rec,
			    char **out, u32 *remain)
{
	char word[BSP_ARG_LEN];
	u32 mtdId = 0;
	u32 startaddr = 0;
	u32 datasize = 0;
	// The count includes the command name itself: name, mtd id, address and size make 4.
	if (argNum != 4) {
		BSP_LOG(USRBSP_ERR, "Input param num is incorrect.");
		return -1;
	}
	if (BSP_ParseWord(rec, 1, word, &mtdId) != 0) {
		BSP_LOG(USRBSP_ERR, "Convert mtd(%s) to integer failed.", word);
		return -1;
	}
	if (BSP_ParseWord(rec, 2, word, &startaddr) != 0) {
		BSP_LOG(USRBSP_ERR, "Convert addr(%s) to integer failed.",
			word);
		return -1;
	}
	// One log line serves three cases: no number, zero, and a size above the limit. Checking here
	// also bounds the allocation below.
	if (BSP_ParseWord(rec, 3, word, &datasize) != 0 || datasize == 0 ||
	    datasize > BSP_MAX_READ_SIZE) {
		BSP_LOG(USRBSP_ERR,
			"Convert datasize(%s) to integer failed or datasize is zero.",
			word);
		return -1;
	}
	char *buf = (char *)vmalloc(datasize);
	if (buf == NULL) {
		BSP_LOG(USRBSP_ERR, "Alloc flash buf failed.");
		return -1;
	}
	// Stays -1 unless the whole answer is written, so both outcomes of the read can share the
	// vfree below.
	int ret = -1;
	if (BSP_SpiFlashRead(mtdId, startaddr, datasize, buf) != 0) {
		BSP_LOG(USRBSP_ERR, "Read data from flash failed.");
	} else {
		ret = BSP_AnswerBytes(out, remain, (const u8 *)buf, datasize);
	}
	vfree(buf);
	return ret;
}

/* The five request words (bus, chip address, offset, offset length, data size) from word 1 on. */
static int BSP_IOCTL_ConvertI2cParam(const BSP_IOC_COM_CMD_S *rec,
				     BSP_I2C_RW_OPERATE_S *op)
{
	// The order is that of the words in the request: fields[i] is filled from word i + 1.
	u32 *fields[] = { &op->bus, &op->chipAddr, &op->offset, &op->offsetLen,
			  &op->datasize };
	char word[BSP_ARG_LEN];
	for (u32 i = 0; i < 5; ++i) {
		if (BSP_ParseWord(rec, i + 1, word, fields[i]) != 0) {
			BSP_LOG(USRBSP_ERR, "Convert %s to integer failed.",
				word);
			return -1;
		}
	}
	return 0;
}

static int BSP_CmdReadIic(int argNum, const BSP_IOC_COM_CMD_S *rec, char **out,
			  u32 *remain)
{
	BSP_I2C_RW_OPERATE_S op = {};
	// The command name plus the five request words.
	if (argNum != 6) {
		BSP_LOG(USRBSP_ERR, "Input param num is incorrect.");
		return -1;
	}
	if (BSP_IOCTL_ConvertI2cParam(rec, &op) != 0) {
		return -1;
	}
	// The size is word 5, fetched again here just for the log line.
	if (op.datasize > BSP_MAX_READ_SIZE) {
		char word[BSP_ARG_LEN];
		BSP_GetWord(rec, 5, word);
		BSP_LOG(USRBSP_ERR, "Convert %s to integer failed.", word);
		return -1;
	}
	op.data = (u8 *)vmalloc(op.datasize);
	if (op.data == NULL) {
		BSP_LOG(USRBSP_ERR, "Alloc data buff failed.");
		return -1;
	}
	int ret = -1;
	// The board function gets the buffer through op.data and must fill op.datasize bytes of it.
	if (BSP_ReadI2c(&op) == 0) {
		ret = BSP_AnswerBytes(out, remain, op.data, op.datasize);
	}
	vfree(op.data);
	return ret;
}

// The data bytes follow the five request words, one per word from word 6 on. All of them are
// converted before the bus is touched, so a bad word means nothing is written.
static int BSP_CmdWriteIic(int argNum, const BSP_IOC_COM_CMD_S *rec, char **out,
			   u32 *remain)
{
	BSP_I2C_RW_OPERATE_S op = {};
	char word[BSP_ARG_LEN];
	u32 datasize = 0;
	// Words past slot 213 would lie outside the record.
	if (argNum < 7 || argNum > BSP_WORD_SLOTS) {
		BSP_LOG(USRBSP_ERR, "Input param num is incorrect.");
		return -1;
	}
	// The size must match the words supplied: 3 data bytes need a count of 9. A size near the top
	// of the u32 range wraps to at most 5 when 6 is added, which can't equal a count of 7 or more.
	if (BSP_ParseWord(rec, 5, word, &datasize) != 0 ||
	    (u32)argNum != datasize + 6) {
		BSP_LOG(USRBSP_ERR,
			"Convert %s to integer failed or input param num is incorrect.",
			word);
		return -1;
	}
	// Parses word 5 a second time, from the same kernel copy of the record, so op.datasize is the
	// size just checked.
	if (BSP_IOCTL_ConvertI2cParam(rec, &op) != 0) {
		return -1;
	}
	op.data = (u8 *)vmalloc(op.datasize);
	if (op.data == NULL) {
		BSP_LOG(USRBSP_ERR, "Alloc data buff failed.");
		return -1;
	}
	int ret = -1;
	// From i = 4 on the words lie past arg[]: word 10 starts at 4 + 20 x 10 = 204, the first byte
	// of data.
	for (u32 i = 0; i < op.datasize; ++i) {
		u32 v = 0;
		if (BSP_ParseWord(rec, 6 + i, word, &v) != 0) {
			BSP_LOG(USRBSP_ERR, "Convert %s to integer failed.",
				word);
			goto out;
		}
		// Keeps the low 8 bits of the word.
		op.data[i] = (u8)v;
	}
	if (BSP_WriteI2c(&op) == 0) {
		// The answer goes into the record's data area, where words 10 and up came from, so it must
		// not start before the loop above has finished.
		ret = BSP_AnswerBytes(out, remain, op.data, op.datasize);
	}
out:
	vfree(op.data);
	return ret;
}

// The search stops at the row whose name is NULL, so new commands belong above it.
static const BSP_DBG_CMD_S g_bspDbgCmd[] = {
	{ "readcpldreg", BSP_CmdReadCpldReg, "Read logic  reg.Para:[addr]." },
	{ "readcpldram", BSP_CmdReadCpldRam, "Read logic  ram.Para:[addr]." },
	{ "writecpldreg", BSP_CmdWriteCpldReg,
	  "Write logic reg.Para:[addr] [data]." },
	{ "writecpldram", BSP_CmdWriteCpldRam,
	  "Write logic ram.Para:[addr] [data]." },
	{ "readflash", BSP_CmdReadFlash,
	  "Read flash.Para:[mtdId] [startaddr] [datasize]." },
	{ "readiic", BSP_CmdReadIic,
	  "Read iic.Para:[bus] [chipaddr] [offset] [offsetLen] [datasize]." },
	{ "writeiic", BSP_CmdWriteIic,
	  "Write iic.Para:[bus] [chipaddr] [offset] [offsetLen] [datasize] [data]." },
	{ NULL, NULL, NULL },
};

// Looks up word 0 by exact, case-sensitive match and runs that row's handler. The handlers move
// pos and remain, both local here, so the caller learns only success or failure, not the answer's
// length. An unknown name gives -1.
int BSP_DbgCmdExec(int argNum, const BSP_IOC_COM_CMD_S *rec, char *output,
		   u32 remain)
{
	char name[BSP_ARG_LEN];
	BSP_GetWord(rec, 0, name);
	for (const BSP_DBG_CMD_S *row = g_bspDbgCmd; row->cmd != NULL; ++row) {
		if (row->func != NULL && strcmp(row->cmd, name) == 0) {
			char *pos = output;
			return row->func(argNum, rec, &pos, &remain);
		}
	}
	return -1;
}
