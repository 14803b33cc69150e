// PCI functions placed on the board's configuration bus by data: a test or machine says which
// function sits at which bus/device/function, and the slots own and map the models.
#ifndef X86_BOARD_PCI_SLOTS_H
#define X86_BOARD_PCI_SLOTS_H

#include <hwbus/bus.h>
#include <sim/pci_function.h>

#include "x86_board/board.h"

#include <cstdint>
#include <deque>

namespace x86_board {

class PciSlots {
  public:
    explicit PciSlots(hwbus::Bus &pci) : pci_(pci) {}
    ~PciSlots();
    PciSlots(const PciSlots &) = delete;
    PciSlots &operator=(const PciSlots &) = delete;

    // A function of the given identity mapped at bus/device/function; lives as long as the slots.
    sim::PciFunction &add(unsigned bus, unsigned device, unsigned function, std::uint16_t vendor,
                          std::uint16_t device_id, std::uint32_t class_code);
    std::size_t size() const { return functions_.size(); }

  private:
    hwbus::Bus &pci_;
    std::deque<sim::PciFunction> functions_;
};

// An IIO root port (a PCI-to-PCI bridge with one 1 MiB memory window) at devices 2 to 5 of every
// present stack of every socket of the board, as the host data describes them.
void PopulateIioRootPorts(PciSlots &slots, const BoardConfig &config);

}  // namespace x86_board

#endif
