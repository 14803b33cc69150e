// The root port's slot, card, DPC and root error reporting, with one MSI per new event.
#include "sim/hotplug_root_port.h"

#include <string>

#include "sim/pci_topology.h"

namespace sim {

namespace {

// The physical slot number sits in bits 31:19 (PCI_EXP_SLTCAP_PSN).
constexpr std::uint32_t kSlotCapValue = (HotplugRootPort::kSlotNumber << 19) | PCI_EXP_SLTCAP_ABP |
                                        PCI_EXP_SLTCAP_PCP | PCI_EXP_SLTCAP_AIP | PCI_EXP_SLTCAP_PIP |
                                        PCI_EXP_SLTCAP_HPC;
// Slot Status: button, power fault, MRL change, presence change, command completed, link change.
constexpr std::uint32_t kSlotStatusW1c = 0x011F0000;
constexpr std::uint32_t kDpcTriggerStatus = 0x1;
constexpr std::uint32_t kDpcIntStatus = 0x8;
constexpr std::uint32_t kDpcIntEnable = 1u << (16 + 3);
constexpr std::uint32_t kRootErrStatusW1c = 0x7F;
constexpr std::uint32_t kErrCorReceived = 0x1;
constexpr std::uint32_t kErrCorMultiple = 0x2;
constexpr std::uint32_t kErrFatalReceived = 0x4;
constexpr std::uint32_t kErrFatalMultiple = 0x8;
constexpr std::uint32_t kFatalMessages = 0x40;

}  // namespace

HotplugRootPort::HotplugRootPort(hwbus::Bus &bus, std::uint64_t ecam, PciFunction &port)
    : bus_(bus), ecam_(ecam), port_(port) {
    port_.set_reset(kSlotCap, kSlotCapValue);
    port_.poke(kSlotCap, kSlotCapValue);
    port_.set_write_1_to_clear(kSlotCtrlStatus, kSlotStatusW1c);
    port_.set_write_1_to_clear(kDpcStatus, kDpcTriggerStatus | kDpcIntStatus);
    port_.set_write_1_to_clear(kRootErrStatus, kRootErrStatusW1c);
    for (unsigned fn = 0; fn < 2; ++fn) {
        card_[fn] = std::make_unique<PciFunction>("card-0000:01:00." + std::to_string(fn), kSocVendor,
                                                  kCardDevice, kCardClass);
    }
    // Function 0 says the card has more functions.
    card_[0]->set_reset(PciFunction::kHeaderType, card_[0]->peek(PciFunction::kHeaderType) | 0x00800000);
}

HotplugRootPort::~HotplugRootPort() {
    std::lock_guard<std::mutex> g(mutex_);
    if (present_) {
        for (auto &c : card_) {
            bus_.unmap(c.get());
        }
    }
}

void HotplugRootPort::set_msi_sink(std::function<void(std::uint64_t, std::uint32_t)> sink) {
    std::lock_guard<std::mutex> g(mutex_);
    sink_ = std::move(sink);
}

bool HotplugRootPort::msi_enabled() const {
    return (port_.peek(kRootPortMsi) & 0x00010000) != 0;
}

void HotplugRootPort::send_msi() {
    std::function<void(std::uint64_t, std::uint32_t)> sink;
    {
        std::lock_guard<std::mutex> g(mutex_);
        sink = sink_;
    }
    if (!msi_enabled()) {
        return;
    }
    std::uint64_t address = port_.peek(kRootPortMsi + 4);
    std::uint32_t data = port_.peek(kRootPortMsi + 8) & 0xFFFF;
    ++msis_;
    if (sink) {
        sink(address, data);
    }
}

void HotplugRootPort::raise(std::uint32_t dword, std::uint32_t bits, bool enabled) {
    bool fresh;
    {
        std::lock_guard<std::mutex> g(mutex_);
        fresh = (port_.peek(dword) & bits) != bits;
        port_.update(dword, 0, bits);
    }
    if (fresh && enabled) {
        send_msi();
    }
}

void HotplugRootPort::insert_card() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (present_) {
            return;
        }
        for (unsigned fn = 0; fn < 2; ++fn) {
            card_[fn]->reset();
            bus_.map(ecam_ + PciFunction::address(1, 0, fn), PciFunction::kConfigSize, card_[fn].get(),
                     card_[fn]->name());
        }
        present_ = true;
        port_.update(kSlotCtrlStatus, 0, kPresenceState);
    }
    std::uint32_t ctrl = port_.peek(kSlotCtrlStatus);
    raise(kSlotCtrlStatus, kPresenceChanged,
          (ctrl & PCI_EXP_SLTCTL_HPIE) != 0 && (ctrl & PCI_EXP_SLTCTL_PDCE) != 0);
}

void HotplugRootPort::remove_card() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (!present_) {
            return;
        }
        for (auto &c : card_) {
            bus_.unmap(c.get());
        }
        present_ = false;
        port_.update(kSlotCtrlStatus, kPresenceState, 0);
    }
    std::uint32_t ctrl = port_.peek(kSlotCtrlStatus);
    raise(kSlotCtrlStatus, kPresenceChanged,
          (ctrl & PCI_EXP_SLTCTL_HPIE) != 0 && (ctrl & PCI_EXP_SLTCTL_PDCE) != 0);
}

void HotplugRootPort::press_button() {
    std::uint32_t ctrl = port_.peek(kSlotCtrlStatus);
    raise(kSlotCtrlStatus, kButtonPressed,
          (ctrl & PCI_EXP_SLTCTL_HPIE) != 0 && (ctrl & PCI_EXP_SLTCTL_ABPE) != 0);
}

void HotplugRootPort::trigger_dpc() {
    raise(kDpcStatus, kDpcTriggerStatus | kDpcIntStatus, (port_.peek(kDpcCtrl) & kDpcIntEnable) != 0);
}

void HotplugRootPort::receive_error(ErrorMessage m) {
    std::uint32_t cmd = port_.peek(kRootErrCmd);
    bool cor = m == ErrorMessage::Correctable;
    std::uint32_t received = cor ? kErrCorReceived : kErrFatalReceived;
    bool fresh;
    {
        std::lock_guard<std::mutex> g(mutex_);
        std::uint32_t status = port_.peek(kRootErrStatus);
        fresh = (status & received) == 0;
        // A second message of a kind not yet cleared only marks "multiple".
        std::uint32_t set = fresh ? received : (cor ? kErrCorMultiple : kErrFatalMultiple);
        if (!cor) {
            set |= kFatalMessages;
        }
        port_.update(kRootErrStatus, 0, set);
    }
    if (fresh && (cmd & (cor ? 0x1u : 0x4u)) != 0) {
        send_msi();
    }
}

void HotplugRootPort::spurious_msi() {
    send_msi();
}

PciFunction &HotplugRootPort::card(unsigned function) {
    return *card_[function & 1];
}

}  // namespace sim
