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
// Slot Status is the high half of kSlotCtrlStatus: its change bits are write-1-to-clear.
constexpr std::uint32_t kSlotStatusW1c = (PCI_EXP_SLTSTA_ABP | PCI_EXP_SLTSTA_PFD | PCI_EXP_SLTSTA_MRLSC |
                                          PCI_EXP_SLTSTA_PDC | PCI_EXP_SLTSTA_CC | PCI_EXP_SLTSTA_DLLSC)
                                         << 16;
// DPC Control is the high half of kDpcCtrl.
constexpr std::uint32_t kDpcIntEnable = PCI_EXP_DPC_CTL_INT_EN << 16;
constexpr std::uint32_t kRootErrStatusW1c = PCI_ERR_ROOT_COR_RCV | PCI_ERR_ROOT_MULTI_COR_RCV |
                                            PCI_ERR_ROOT_UNCOR_RCV | PCI_ERR_ROOT_MULTI_UNCOR_RCV |
                                            PCI_ERR_ROOT_FIRST_FATAL | PCI_ERR_ROOT_NONFATAL_RCV |
                                            PCI_ERR_ROOT_FATAL_RCV;
// MSI Message Control is the high half of the capability's first dword.
constexpr std::uint32_t kMsiEnable = PCI_MSI_FLAGS_ENABLE << 16;

}  // namespace

// Both card functions exist from the start but are not on the bus until insert_card maps them. The
// port is held by reference and must outlive this object.
HotplugRootPort::HotplugRootPort(hwbus::Bus &bus, std::uint64_t ecam, PciFunction &port)
    : bus_(bus), ecam_(ecam), port_(port) {
    port_.set_reset(kSlotCap, kSlotCapValue);
    port_.poke(kSlotCap, kSlotCapValue);
    port_.set_write_1_to_clear(kSlotCtrlStatus, kSlotStatusW1c);
    port_.set_write_1_to_clear(kDpcStatus, PCI_EXP_DPC_STATUS_TRIGGER | PCI_EXP_DPC_STATUS_INTERRUPT);
    port_.set_write_1_to_clear(kRootErrStatus, kRootErrStatusW1c);
    for (unsigned fn = 0; fn < 2; ++fn) {
        card_[fn] = std::make_unique<PciFunction>("card-0000:01:00." + std::to_string(fn), kSocVendor,
                                                  kCardDevice, kCardClass);
    }
    // Function 0 says the card has more functions.
    const std::uint32_t mfd = PCI_HEADER_TYPE_MFD << (8 * (PCI_HEADER_TYPE - PciFunction::kHeaderType));
    // The multi-function bit goes into the reset value, and insert_card resets the function before
    // mapping it, so the bit is there when software first probes the card.
    card_[0]->set_reset(PciFunction::kHeaderType, card_[0]->peek(PciFunction::kHeaderType) | mfd);
}

HotplugRootPort::~HotplugRootPort() {
    std::lock_guard<std::mutex> g(mutex_);
    // The bus was given raw pointers to the card functions, so they must be unmapped before card_
    // is destroyed.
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
    return (port_.peek(kRootPortMsi) & kMsiEnable) != 0;
}

// Must be called without mutex_ held, because it takes the lock itself. The sink is copied under
// the lock and called outside it, so a sink may call back into this object without deadlock.
void HotplugRootPort::send_msi() {
    std::function<void(std::uint64_t, std::uint32_t)> sink;
    {
        std::lock_guard<std::mutex> g(mutex_);
        sink = sink_;
    }
    // With MSI disabled the message is dropped: it is neither counted nor kept for later.
    if (!msi_enabled()) {
        return;
    }
    std::uint64_t address = port_.peek(kRootPortMsi + PCI_MSI_ADDRESS_LO);
    // The port's Message Control does not advertise 64-bit addresses, so the data follows the low
    // address word directly.
    std::uint32_t data = port_.peek(kRootPortMsi + PCI_MSI_DATA_32) & 0xFFFF;
    ++msis_;
    if (sink) {
        sink(address, data);
    }
}

// The bits are set even when enabled is false. An event that arrives while disabled therefore
// sends nothing later, and a repeat is not new until software clears the status. With several
// bits, one clear bit is enough: if software cleared only the interrupt bit of a DPC trigger, the
// next trigger counts as new.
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

// Inserting a card that is already in does nothing and raises no event.
void HotplugRootPort::insert_card() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (present_) {
            return;
        }
        for (unsigned fn = 0; fn < 2; ++fn) {
            card_[fn]->reset();
            // Mapping comes before the presence bit is set, so software that sees the card present
            // can already reach it. Function 1 lands at ecam_ + 0x101000.
            bus_.map(ecam_ + PciFunction::address(1, 0, fn), PciFunction::kConfigSize, card_[fn].get(),
                     card_[fn]->name());
        }
        present_ = true;
        port_.update(kSlotCtrlStatus, 0, kPresenceState);
    }
    // Slot Control is the low half of this dword, so its enable bits are tested unshifted, while
    // the status bits passed to raise are shifted by 16. The lock is released first because raise
    // takes it again.
    std::uint32_t ctrl = port_.peek(kSlotCtrlStatus);
    raise(kSlotCtrlStatus, kPresenceChanged,
          (ctrl & PCI_EXP_SLTCTL_HPIE) != 0 && (ctrl & PCI_EXP_SLTCTL_PDCE) != 0);
}

// Removal reports through the same change bit as insertion. If software has not cleared that bit
// since the card went in, no second MSI is sent, and the removal shows only in Presence Detect
// State.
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
    raise(kDpcStatus, PCI_EXP_DPC_STATUS_TRIGGER | PCI_EXP_DPC_STATUS_INTERRUPT,
          (port_.peek(kDpcCtrl) & kDpcIntEnable) != 0);
}

// This does not go through raise because the bit to set depends on the old status. Two correctable
// errors in a row set 0x1, then 0x2, and only the first can send an MSI. Two fatal ones give 0x44,
// then 0x4C. The two kinds are tracked separately, so a pending correctable error does not hold
// back the MSI for a fatal one.
void HotplugRootPort::receive_error(ErrorMessage m) {
    std::uint32_t cmd = port_.peek(kRootErrCmd);
    bool cor = m == ErrorMessage::Correctable;
    std::uint32_t received = cor ? PCI_ERR_ROOT_COR_RCV : PCI_ERR_ROOT_UNCOR_RCV;
    bool fresh;
    {
        // The test and the update share one lock, so two errors arriving together cannot both
        // count as the first.
        std::lock_guard<std::mutex> g(mutex_);
        std::uint32_t status = port_.peek(kRootErrStatus);
        fresh = (status & received) == 0;
        // A second message of a kind not yet cleared only marks "multiple".
        std::uint32_t set =
            fresh ? received : (cor ? PCI_ERR_ROOT_MULTI_COR_RCV : PCI_ERR_ROOT_MULTI_UNCOR_RCV);
        if (!cor) {
            set |= PCI_ERR_ROOT_FATAL_RCV;
        }
        port_.update(kRootErrStatus, 0, set);
    }
    if (fresh && (cmd & (cor ? PCI_ERR_ROOT_CMD_COR_EN : PCI_ERR_ROOT_CMD_FATAL_EN)) != 0) {
        send_msi();
    }
}

void HotplugRootPort::spurious_msi() {
    send_msi();
}

// Works whether or not the card is in. Only the lowest bit of the number counts, so 2 gives
// function 0.
PciFunction &HotplugRootPort::card(unsigned function) {
    return *card_[function & 1];
}

}  // namespace sim
