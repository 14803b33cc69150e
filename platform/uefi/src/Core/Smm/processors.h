// The SMM processors (Core/Smm/processors.cpp): a job runs on a thread of its own; the start
// returns once the job has reached its first step (a delay or a halt) or its end, so no virtual
// time passes. Private to platform/uefi.
#ifndef UEFI_HOST_CORE_SMM_PROCESSORS_H
#define UEFI_HOST_CORE_SMM_PROCESSORS_H

#include <PiSmm.h>

#include <functional>

namespace uefi_host {

// Number of the processor running the caller: 0 unless inside a procedure started on an AP.
UINTN CurrentProcessor();
void SetCurrentProcessor(UINTN cpu);

EFI_STATUS StartupThisAp(EFI_AP_PROCEDURE procedure, UINTN cpu, VOID *arg);
// Runs an SMI on the executing processor's thread and waits for its end and its jobs' (halted
// processors aside), then the SMIs raised meanwhile; after() runs on the raiser's thread once the
// SMI ended, unless the machine went off. An SMI raised during another (or while the SMM drivers
// run, which run_smm runs the same way) is queued.
void RunSmi(std::function<void()> dispatch, std::function<void()> after = {});
// A processor's step (the delay services call it): lets its starter go on; unwinds a stopped one.
void ProcessorStep();
bool OnSmmProcessor();
// At the end of a boot: stops the processors, waits for their threads, forgets their state.
void ResetProcessors();

}  // namespace uefi_host

#endif
