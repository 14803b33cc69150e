// Configuration reads through the PCI core (the ECAM window on the bus), and the first touch of
// every page of a 256-page vmalloc_user block mapped page by page through a fault handler.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/mm.h>
#include <linux/pci.h>
#include <linux/vmalloc.h>

namespace {

void BM_ConfigRead(benchmark::State &state) {
    sim::ArmSoc soc(sim::ChipVersion::Cs, 1);
    sim::PciTopology pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci());
    // No module is loaded in this benchmark, so the module directory need not exist.
    hk::Kernel kernel(soc.bus(), "/nonexistent");
    hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
    pci_dev *dev = pci_get_domain_bus_and_slot(0, 0, 0x08);
    u32 v = 0;
    for (auto _ : state) {
        pci_user_read_config_dword(dev, 0, &v);
        // Keeps the compiler from discarding the value that was read.
        benchmark::DoNotOptimize(v);
    }
    pci_dev_put(dev);
}
BENCHMARK(BM_ConfigRead);

// Global because the fault handler gets only the vm_fault. It is set before the first mapping and
// freed after the process is gone.
void *g_block;

vm_fault_t bench_fault(vm_fault *vmf) {
    page *p = vmalloc_to_page(static_cast<char *>(g_block) + vmf->pgoff * PAGE_SIZE);
    // The mapping owns a reference to each page it is given and drops it on unmapping. Without
    // this one, munmap would take away the block's own reference.
    get_page(p);
    vmf->page = p;
    return 0;
}

const vm_operations_struct g_ops = {nullptr, nullptr, bench_fault};

int bench_mmap(file *, vm_area_struct *vma) {
    // Only installs the handler and maps no page, so the first load from each page has to go
    // through bench_fault.
    vma->vm_ops = &g_ops;
    return 0;
}

void BM_FirstTouchOf256Pages(benchmark::State &state) {
    sim::ArmSoc soc(sim::ChipVersion::Cs, 1);
    hk::Kernel kernel(soc.bus(), "/nonexistent");
    g_block = vmalloc_user(256 * PAGE_SIZE);
    file_operations fops{};
    fops.mmap = bench_mmap;
    dev_t devt = 0;
    alloc_chrdev_region(&devt, 0, 1, "bench");
    cdev cd{};
    cdev_init(&cd, &fops);
    cdev_add(&cd, devt, 1);
    device_class *cls = class_create(nullptr, "bench");
    device_create(cls, nullptr, devt, nullptr, "bench");
    {
        // The scope ends the process before the device, its class and the block are torn down.
        hk::UserProcess proc;
        int fd = proc.open("/dev/bench", O_RDWR);
        for (auto _ : state) {
            // A fresh mapping in each iteration makes all 256 loads first touches again. The mmap
            // and munmap calls are part of the measured time.
            std::int64_t a = proc.mmap(fd, 256 * PAGE_SIZE, 0);
            for (std::uint64_t p = 0; p < 256; ++p) {
                benchmark::DoNotOptimize(proc.load(static_cast<std::uint64_t>(a) + p * PAGE_SIZE, 4));
            }
            proc.munmap(static_cast<std::uint64_t>(a));
        }
        proc.close(fd);
    }
    device_destroy(cls, devt);
    class_destroy(cls);
    cdev_del(&cd);
    unregister_chrdev_region(devt, 1);
    vfree(g_block);
}
BENCHMARK(BM_FirstTouchOf256Pages);

}  // namespace

BENCHMARK_MAIN();
