// The hot-plug side of the AArch64 server's root port 0000:00:00.0: a slot (physical slot 5, with
// an attention button, a power controller and an attention indicator) that a two-function card
// (01:00.0 and 01:00.1) can be put into and taken out of, DPC and root-port error reporting.
//
// Bus face: the root port's configuration space (the PciTopology's function), where Slot Status,
// DPC Status and Root Error Status bits are write-1-to-clear and Presence Detect State follows the
// card; the card's functions answer on bus 1 only while the card is in. Every new event (a status
// bit going from 0 to 1) sends one MSI while MSI is enabled and the event's enables are on:
// presence change (Slot Control HPIE and PDCE), button (HPIE and ABPE), DPC trigger (DPC Interrupt
// Enable), ERR_COR (Root Error Command bit 0), ERR_FATAL (Root Error Command bit 2).
//
// Test face: insert_card, remove_card, press_button, trigger_dpc, receive_error, spurious_msi;
// the MSI sink (wired to the host's interrupt delivery) and how many MSIs were sent.
#ifndef SIM_HOTPLUG_ROOT_PORT_H
#define SIM_HOTPLUG_ROOT_PORT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <linux/pci_ids.h>
#include <linux/pci_regs.h>

#include "hwbus/bus.h"
#include "sim/pci_function.h"
#include "sim/pci_topology.h"

namespace sim {

class HotplugRootPort {
  public:
    static constexpr std::uint32_t kSlotNumber = 5;
    // Register dwords of the root port (offsets in its configuration space).
    static constexpr std::uint32_t kSlotCap = kRootPortExp + PCI_EXP_SLTCAP;
    // Slot Control in the low half, Slot Status in the high half.
    static constexpr std::uint32_t kSlotCtrlStatus = kRootPortExp + PCI_EXP_SLTCTL;
    // DPC Control in the high half.
    static constexpr std::uint32_t kDpcCtrl = kRootPortDpc + PCI_EXP_DPC_CAP;
    static constexpr std::uint32_t kDpcStatus = kRootPortDpc + PCI_EXP_DPC_STATUS;
    static constexpr std::uint32_t kRootErrCmd = kRootPortAer + PCI_ERR_ROOT_COMMAND;
    static constexpr std::uint32_t kRootErrStatus = kRootPortAer + PCI_ERR_ROOT_STATUS;
    // Slot Status bits as they sit in kSlotCtrlStatus.
    static constexpr std::uint32_t kButtonPressed = PCI_EXP_SLTSTA_ABP << 16;
    static constexpr std::uint32_t kPresenceChanged = PCI_EXP_SLTSTA_PDC << 16;
    static constexpr std::uint32_t kPresenceState = PCI_EXP_SLTSTA_PDS << 16;
    // Card function IDs.
    static constexpr std::uint16_t kCardDevice = 0x5e30;
    static constexpr std::uint32_t kCardClass = PCI_CLASS_NETWORK_ETHERNET << 8;

    enum class ErrorMessage { Correctable, Fatal };

    // port is the root port's function in a topology mapped at ecam on bus.
    HotplugRootPort(hwbus::Bus &bus, std::uint64_t ecam, PciFunction &port);
    ~HotplugRootPort();
    HotplugRootPort(const HotplugRootPort &) = delete;
    HotplugRootPort &operator=(const HotplugRootPort &) = delete;

    // Where MSIs go: (message address, message data).
    void set_msi_sink(std::function<void(std::uint64_t, std::uint32_t)> sink);

    void insert_card();
    void remove_card();
    void press_button();
    void trigger_dpc();
    void receive_error(ErrorMessage m);
    // One MSI with no status bit set (sent while MSI is enabled).
    void spurious_msi();

    unsigned msis_sent() const { return msis_.load(); }
    // A card function (0 or 1), for tests to look at.
    PciFunction &card(unsigned function);

  private:
    // Sets bits of a status dword; sends an MSI when any was clear and enabled() says so.
    void raise(std::uint32_t dword, std::uint32_t bits, bool enabled);
    bool msi_enabled() const;
    void send_msi();

    hwbus::Bus &bus_;
    std::uint64_t ecam_;
    PciFunction &port_;
    std::unique_ptr<PciFunction> card_[2];
    bool present_ = false;
    mutable std::mutex mutex_;  // card state and read-then-set of status bits
    std::function<void(std::uint64_t, std::uint32_t)> sink_;
    std::atomic<unsigned> msis_{0};
};

}  // namespace sim

#endif
