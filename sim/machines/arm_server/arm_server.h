// arm-server's name, which starts every line it prints.
#ifndef ARM_SERVER_ARM_SERVER_H
#define ARM_SERVER_ARM_SERVER_H

inline constexpr const char *kArmServer = "arm-server";
// What the failure line of the firmware's part of a run names.
inline constexpr const char *kFirmwareStep = "firmware step";

#endif
