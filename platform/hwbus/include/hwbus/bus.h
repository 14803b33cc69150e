// The one access seam between host layers and simulated hardware.
//
// The host kernel's readl/writel and the host firmware's MMIO, I/O-port and PCI-configuration
// accessors all end here. A Bus maps address ranges to Devices; an access is handed to the device
// that owns the address, with the offset inside its range and the access width in bytes. An
// address nobody owns reads as all ones and ignores writes. Windows may nest: the innermost
// (smallest) range that holds the address wins, so a block inside another reaches its own model.
//
// An access the owning device refuses (see Device::accepts) is a bus error: a read answers all
// ones, a write is dropped, and the bus records it for the test to see (errors()).
//
// Interceptors run before the device and may answer or fail an access instead (fault injection);
// an interceptor that returns false falls through.
#ifndef HWBUS_BUS_H
#define HWBUS_BUS_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hwbus {

class Device {
  public:
    virtual ~Device() = default;
    // width is 1, 2, 4 or 8; offset is relative to the start of the mapped range. The bus hands
    // over only accesses accepts() agreed to.
    virtual std::uint64_t read(std::uint64_t offset, unsigned width) = 0;
    virtual void write(std::uint64_t offset, unsigned width, std::uint64_t value) = 0;
    // Whether the device answers an access of this shape; one it refuses is a bus error.
    virtual bool accepts(std::uint64_t offset, unsigned width) const {
        (void)offset;
        (void)width;
        return true;
    }
};

struct Access {
    bool is_write;
    std::uint64_t addr;
    unsigned width;
    std::uint64_t value;  // written value, or the value read
    bool operator==(const Access &) const = default;
};

class Bus {
  public:
    // Returns true when it handled the access (for a read, *value holds the result).
    using Interceptor =
        std::function<bool(bool is_write, std::uint64_t addr, unsigned width, std::uint64_t *value)>;

    // What a fixed address range reaches, resolved once (route()). While the bus keeps its map
    // and interceptors, accesses through a fresh route skip the look-up; a stale or indirect one
    // takes the full path.
    struct Route {
        std::uint64_t generation = 0;
        bool direct = false;  // the whole range reaches dev (or nobody) with nothing to intercept
        Device *dev = nullptr;
        std::uint64_t dev_base = 0;
    };

    explicit Bus(std::string name);

    void map(std::uint64_t base, std::uint64_t size, Device *dev, std::string label = {});
    void unmap(Device *dev);

    std::uint64_t read(std::uint64_t addr, unsigned width);
    void write(std::uint64_t addr, unsigned width, std::uint64_t value);

    Route route(std::uint64_t base, std::uint64_t size) const;
    bool fresh(const Route &r) const { return r.generation == generation_.load(std::memory_order_acquire); }
    // false on a bus error (*value is then all ones / the write was dropped).
    bool read(const Route &r, std::uint64_t addr, unsigned width, std::uint64_t *value);
    bool write(const Route &r, std::uint64_t addr, unsigned width, std::uint64_t value);

    // Returns an id for remove_interceptor().
    int add_interceptor(Interceptor fn);
    void remove_interceptor(int id);

    // True when some device owns addr.
    bool claimed(std::uint64_t addr) const;

    // Bus errors in order: the refused access, with all ones as a read's value.
    std::vector<Access> errors() const;
    void clear_errors();

    const std::string &name() const { return name_; }

  private:
    struct Range {
        std::uint64_t base;
        std::uint64_t size;
        Device *dev;
        std::string label;
        bool has_inner = false;  // another range lies inside this one
    };
    // What an access at addr reaches: the interceptors to try, then the owning device.
    struct Target {
        std::vector<Interceptor> hooks;
        Device *dev = nullptr;
        std::uint64_t base = 0;
    };
    Target target(std::uint64_t addr) const;
    const Range *find(std::uint64_t addr) const;
    void changed_locked();
    bool access(bool is_write, std::uint64_t addr, unsigned width, std::uint64_t *value);
    bool reach(Device *dev, std::uint64_t base, bool is_write, std::uint64_t addr, unsigned width,
               std::uint64_t *value);

    std::string name_;
    mutable std::mutex mutex_;
    std::vector<Range> ranges_;
    std::map<int, Interceptor> interceptors_;
    int next_id_ = 1;
    mutable std::size_t last_ = 0;  // index of the range the previous access hit
    // Changes with every map, unmap and interceptor change; unique across all buses of the
    // process, so a route never matches a bus it was not made on.
    std::atomic<std::uint64_t> generation_;
    std::vector<Access> errors_;
};

}  // namespace hwbus

#endif
