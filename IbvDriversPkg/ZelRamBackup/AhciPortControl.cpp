// Port registers: waits, the command engine, FIS reception, set-up, COMRESET and error recovery.
#include "AhciRamBackup.h"

#include <Library/DebugLib.h>
#include <Library/IoLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/PciLib.h>
#include <Library/TimerLib.h>

// Drives one AHCI port through its registers by polling, with interrupts off. AhciPortCfg finds
// the controller's register base, quiets the port and programs the memory areas; StartCommand then
// brings up FIS reception and the engine for each command. Shutdown goes the other way round: the
// engine stops first, then FIS reception. After a failed command AhciCheckErrorAndRecover reads
// the latched error bits and resets the link if they call for it. Apart from the port context the
// state lives in the hardware, so the order of register writes matters.
#define AHCI_IDLE_CHECKS   30
#define AHCI_IDLE_CHECK_US 100000
#define AHCI_COMRESET_US   5000
#define AHCI_LINK_CHECKS   1000
#define AHCI_LINK_CHECK_US 1000

UINTN
AhciPortReg (IN AHCI_PORT_CONTEXT *Port, IN UINT32 Reg)
{
  return (UINTN)(Port->Abar + AHCI_PORT_BASE + (UINT64)Port->PortNum * AHCI_PORT_SIZE + Reg);
}

// Polls every 100 us, Timeout / 1000 times (so the "30 s" parameter gives 3 s).
EFI_STATUS
WaitSetting (IN UINTN Address, IN UINT32 Mask, IN UINT32 Value, IN UINT64 Timeout)
{
  // The register is read at least once, even when Timeout is below 1000 and Polls is 0, and no
  // delay follows the last read.
  UINT64 Polls = Timeout / 1000;
  for (UINT64 Poll = 0;; Poll++) {
    if ((MmioRead32 (Address) & Mask) == Value) {
      return EFI_SUCCESS;
    }
    if (Poll + 1 >= Polls) {
      return EFI_TIMEOUT;
    }
    MicroSecondDelay (AHCI_POLL_US);
  }
}

// Clears ST and waits for CR to drop. A timeout is logged but success is still returned, so
// callers learn of a running engine from DisableFisReceive, which checks both bits again.
EFI_STATUS
AhciStopCommand (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout)
{
  UINTN  Cmd = AhciPortReg (Port, AHCI_PxCMD);
  UINT32 Value = MmioRead32 (Cmd);
  if ((Value & (AHCI_CMD_ST | AHCI_CMD_CR)) == 0) {
    return EFI_SUCCESS;
  }
  if ((Value & AHCI_CMD_ST) != 0) {
    MmioWrite32 (Cmd, Value & ~AHCI_CMD_ST);
  }
  EFI_STATUS Status = WaitSetting (Cmd, AHCI_CMD_CR, 0, Timeout);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "WaitSetting Status = 0x%x\n", Status));
  }
  return EFI_SUCCESS;
}

EFI_STATUS
DisableFisReceive (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout)
{
  UINTN  Cmd = AhciPortReg (Port, AHCI_PxCMD);
  UINT32 Value = MmioRead32 (Cmd);
  // AHCI forbids clearing FRE while the command engine runs, so the call refuses instead of
  // forcing it.
  if ((Value & (AHCI_CMD_ST | AHCI_CMD_CR)) != 0) {
    DEBUG ((DEBUG_ERROR, "[%a] the command engine still runs: 0x%x\n", __FUNCTION__, Value));
    return EFI_UNSUPPORTED;
  }
  // FR is the controller's own report that reception is running; if it is clear there is nothing
  // to wait for.
  if ((Value & AHCI_CMD_FR) == 0) {
    return EFI_SUCCESS;
  }
  MmioWrite32 (Cmd, Value & ~AHCI_CMD_FRE);
  return WaitSetting (Cmd, AHCI_CMD_FR, 0, Timeout);
}

EFI_STATUS
EnableFisReceive (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout)
{
  UINTN Cmd = AhciPortReg (Port, AHCI_PxCMD);
  MmioWrite32 (Cmd, MmioRead32 (Cmd) | AHCI_CMD_FRE);
  return WaitSetting (Cmd, AHCI_CMD_FR, AHCI_CMD_FR, Timeout);
}

// These registers clear the bits written as 1, so writing back the value just read clears what was
// pending. The port's status goes before the controller-wide one, because a cause still set in the
// port would raise the global bit again.
VOID
AhciClearPortErrors (IN AHCI_PORT_CONTEXT *Port)
{
  MmioWrite32 (AhciPortReg (Port, AHCI_PxSERR), MmioRead32 (AhciPortReg (Port, AHCI_PxSERR)));
  MmioWrite32 (AhciPortReg (Port, AHCI_PxIS), MmioRead32 (AhciPortReg (Port, AHCI_PxIS)));
  MmioWrite32 ((UINTN)(Port->Abar + AHCI_IS), MmioRead32 ((UINTN)(Port->Abar + AHCI_IS)));
}

EFI_STATUS
StartCommand (IN AHCI_PORT_CONTEXT *Port, IN UINT64 Timeout)
{
  UINT32 Capability = MmioRead32 ((UINTN)(Port->Abar + AHCI_CAP));
  AhciClearPortErrors (Port);
  EFI_STATUS Status = EnableFisReceive (Port, Timeout);
  if (EFI_ERROR (Status)) {
    DEBUG ((DEBUG_ERROR, "EnableFisReceive Status = 0x%x\n", Status));
    DEBUG ((DEBUG_ERROR, "EnableFisReceive Status = 0x%x", Status));
    return Status;
  }
  UINTN  Cmd = AhciPortReg (Port, AHCI_PxCMD);
  UINT32 PortCmd = 0;
  UINT32 Value = MmioRead32 (Cmd);
  // On a port with cold presence detection, the value prepared here asks for the active interface
  // state; it is merged in the same write that sets ST.
  if ((Value & AHCI_CMD_CPD) != 0) {
    PortCmd = (Value & 0x0FFFFFFFu) | 0x10000000u; // ICC := active
  }
  UINT32 TaskFile = MmioRead32 (AhciPortReg (Port, AHCI_PxTFD));
  // The engine must not be started while BSY or DRQ is set. Command list override clears both, but
  // only controllers that report SCLO support it. If it times out, that is logged and the start
  // goes on.
  if ((TaskFile & AHCI_TFD_BSY_DRQ) != 0 && (Capability & AHCI_CAP_SCLO) != 0) {
    MmioWrite32 (Cmd, MmioRead32 (Cmd) | AHCI_CMD_CLO);
    Status = WaitSetting (Cmd, AHCI_CMD_CLO, 0, Timeout);
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "WaitSetting Status = 0x%x\n", Status));
    }
  }
  MmioWrite32 (Cmd, MmioRead32 (Cmd) | AHCI_CMD_ST | PortCmd);
  // Bit 0 issues slot 0, the only slot BuildCommand fills. It must follow the ST write, as the
  // controller accepts command issue bits only while ST is set.
  MmioWrite32 (AhciPortReg (Port, AHCI_PxCI), 1u << 0);
  return EFI_SUCCESS;
}

// Controller packs bus, device and function into one byte each: 0x00001700 is bus 0, device 0x17,
// function 0. The port's Registers must already be allocated, since their addresses are programmed
// at the end.
EFI_STATUS
AhciPortCfg (IN UINT32 Controller, IN UINT8 PortIndex)
{
  UINT8 Bus = (UINT8)(Controller >> 16);
  UINT8 Dev = (UINT8)(Controller >> 8);
  UINT8 Func = (UINT8)Controller;
  DEBUG ((DEBUG_INFO, "BusNum:0x%x DevNum:0x%x FuncNum:0x%x\n", Bus, Dev, Func));
  // Offset 0x0A reads the subclass in the low byte and the class in the high byte: 0x0106 is mass
  // storage, SATA. A controller in RAID mode reports another subclass and is refused.
  if (PciRead16 (PCI_LIB_ADDRESS (Bus, Dev, Func, 0x0A)) != 0x0106) {
    DEBUG ((DEBUG_ERROR, "Bus 0x%x,Dev 0x%x,Fun 0x%x is not AHCI Ctrl.\n", Bus, Dev, Func));
    return EFI_UNSUPPORTED;
  }
  UINT32 Bar5 = PciRead32 (PCI_LIB_ADDRESS (Bus, Dev, Func, 0x24));
  if (Bar5 == 0 || Bar5 == 0xFFFFFFFF) {
    DEBUG ((DEBUG_ERROR, "[%a][%d]Invalid ABAR5:0x%x\n", __FUNCTION__, __LINE__, Bar5));
    return EFI_NOT_FOUND;
  }
  AHCI_PORT_CONTEXT *Port = AhciPortContext (PortIndex);
  Port->Abar = Bar5 & ~0x1FFFu;
  Port->PortNum = mRamBackupDisks.PortNum[PortIndex];
  Port->PortMultiplier = 0;
  MmioWrite32 (AhciPortReg (Port, AHCI_PxIE), 0);
  // Gives commands left in flight time to finish: 30 checks with 29 pauses of 100 ms, so 2.9 s at
  // most.
  for (UINTN Check = 1; Check <= AHCI_IDLE_CHECKS; Check++) {
    if (MmioRead32 (AhciPortReg (Port, AHCI_PxSACT)) == 0 && MmioRead32 (AhciPortReg (Port, AHCI_PxCI)) == 0) {
      break;
    }
    if (Check == AHCI_IDLE_CHECKS) {
      // Reported, and the port is used anyway: the backup has no other disk to go to.
      IpmiLibSendBbuOperationLog ("There are something wrong at device side!");
      break;
    }
    MicroSecondDelay (AHCI_IDLE_CHECK_US);
  }
  // The base addresses below may change only while the engine and FIS reception are stopped, hence
  // both calls first.
  AhciStopCommand (Port, AHCI_TIMEOUT_30S);
  EFI_STATUS           Status = DisableFisReceive (Port, AHCI_TIMEOUT_30S);
  AHCI_REGISTERS_AREA *Registers = Port->Registers;
  MmioWrite32 (AhciPortReg (Port, AHCI_PxFB), (UINT32)Registers->RFis);
  MmioWrite32 (AhciPortReg (Port, AHCI_PxFBU), (UINT32)(Registers->RFis >> 32));
  MmioWrite32 (AhciPortReg (Port, AHCI_PxCLB), (UINT32)Registers->CmdList);
  MmioWrite32 (AhciPortReg (Port, AHCI_PxCLBU), (UINT32)(Registers->CmdList >> 32));
  return Status;
}

// Restarts the link with a COMRESET. It needs the engine stopped, and it leaves FIS reception on
// when it succeeds.
EFI_STATUS
AhciPortReset (IN AHCI_PORT_CONTEXT *Port)
{
  AhciStopCommand (Port, AHCI_TIMEOUT_30S);
  AhciClearPortErrors (Port);
  EFI_STATUS Status = DisableFisReceive (Port, AHCI_TIMEOUT_30S);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // Reception has to be on before the reset, so that the first FIS the device sends afterwards has
  // a place to land.
  Status = EnableFisReceive (Port, AHCI_TIMEOUT_30S);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  UINTN Sctl = AhciPortReg (Port, AHCI_PxSCTL);
  // DET = 1 holds the link in reset until the second write returns it to 0; the delay between them
  // is 5 ms, above the 1 ms that COMRESET requires.
  MmioWrite32 (Sctl, (MmioRead32 (Sctl) & ~0xFu) | 0x1u);
  MicroSecondDelay (AHCI_COMRESET_US);
  MmioWrite32 (Sctl, MmioRead32 (Sctl) & ~0xFu);
  MicroSecondDelay (AHCI_COMRESET_US);
  for (UINTN Check = 0; Check < AHCI_LINK_CHECKS; Check++) {
    UINT32 Det = MmioRead32 (AhciPortReg (Port, AHCI_PxSSTS)) & 0xF;
    // 1 means a device is detected without an established link, 3 means the link is up too; either
    // ends the wait, which otherwise lasts about one second.
    if (Det == 1 || Det == 3) {
      // Read before the clear, which would wipe it. The mask covers bits 26 to 30, the error
      // causes raised since the earlier clear.
      UINT32 Is = MmioRead32 (AhciPortReg (Port, AHCI_PxIS));
      AhciClearPortErrors (Port);
      return (Is & 0x7C000000u) != 0 ? EFI_DEVICE_ERROR : EFI_SUCCESS;
    }
    MicroSecondDelay (AHCI_LINK_CHECK_US);
  }
  return EFI_DEVICE_ERROR;
}

// Works on the bits latched by the failed command, so it has to run before anything clears them. A
// plain timeout that left no error bit returns success without a reset.
EFI_STATUS
AhciCheckErrorAndRecover (IN AHCI_PORT_CONTEXT *Port)
{
  BOOLEAN Reset = FALSE;
  UINT32  IsVal = MmioRead32 (AhciPortReg (Port, AHCI_PxIS));
  if ((IsVal & (1u << 4)) != 0) {
    DEBUG ((DEBUG_ERROR, "unknown FIS error.\n"));
    Reset = TRUE;
  }
  if ((IsVal & (3u << 28)) != 0) {
    DEBUG ((DEBUG_ERROR, "host bus error.\n"));
    Reset = TRUE;
  }
  if ((IsVal & (1u << 30)) != 0) {
    DEBUG ((DEBUG_ERROR, "the task file status error.\n"));
    Reset = TRUE;
  }
  if ((IsVal & (1u << 27)) != 0) {
    DEBUG ((DEBUG_ERROR, "interface fatal error.\n"));
    Reset = TRUE;
  }
  // This group and the next are only logged; they do not lead to a reset by themselves.
  if ((IsVal & ((1u << 22) | (1u << 6))) != 0) {
    DEBUG ((DEBUG_ERROR, "connection status changed or PHY RDY changed.\n"));
  }
  if ((IsVal & ((1u << 26) | (1u << 24))) != 0) {
    DEBUG ((DEBUG_ERROR, "received more bytes from a device or encountered an Non-fatal error on the Serial ATA "
                         "interface.\n"));
  }
  UINT32 SerrVal = MmioRead32 (AhciPortReg (Port, AHCI_PxSERR));
  DEBUG ((DEBUG_ERROR, "IsVal = 0x%x  SerrVal = 0x%x", IsVal, SerrVal));
  if ((SerrVal & (3u << 8)) != 0) {
    DEBUG ((DEBUG_ERROR, "Persistent Communication or Data Integrity Error.\n"));
    Reset = TRUE;
  }
  if ((SerrVal & (1u << 10)) != 0) {
    DEBUG ((DEBUG_ERROR, "A violation of the Serial ATA protocol was detected.\n"));
    Reset = TRUE;
  }
  if ((SerrVal & (1u << 11)) != 0) {
    DEBUG ((DEBUG_ERROR, "an internal error.\n"));
    Reset = TRUE;
  }
  if (!Reset) {
    return EFI_SUCCESS;
  }
  EFI_STATUS Status = AhciPortReset (Port);
  DEBUG ((DEBUG_ERROR, "Generate PortReset Status:%r.\n", Status));
  return Status;
}
