#ifndef ARM_SERVER_PCXAGENT_HOTPLUG_ROAD_H
#define ARM_SERVER_PCXAGENT_HOTPLUG_ROAD_H

#include "runner/status.h"
#include "sim/hotplug_root_port.h"

// The hot-plug road, as the management service runs a slot: the root port 0000:00:00.0 taken under
// management with MSI through rc_uio and slot "5", presence-change interrupts enabled by
// configuration writes; a card inserted reaches the service through rc_uio, a power request through
// /sys/bus/pci/slots/5/power reaches it as a slot event, and the card's functions are found by a
// rescan and removed again. Prints one line per step; a failure names the failed step, after its lines.
runner::Status run_pcxagent_hotplug_road(sim::HotplugRootPort &port);

#endif
