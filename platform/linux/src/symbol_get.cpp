// symbol_get and symbol_put: a module's export looked up by name while holding a reference on the
// exporting module, so it cannot be unloaded while the caller keeps the address.
#include "state.h"

#include <linux/module.h>

extern "C" {

void *__symbol_get(const char *name) {
    using namespace hk::detail;
    void *addr = nullptr;
    std::function<void(const char *)> watch;
    {
        std::lock_guard<std::recursive_mutex> g(state().mutex);
        Module *owner = exporter_of(name, &addr);
        if (owner == nullptr || !try_module_get(owner->self)) {
            return nullptr;
        }
        watch = state().symbol_get_watch;
    }
    if (watch) {
        watch(name);  // the caller has its reference and not yet used the address
    }
    return addr;
}

void __symbol_put(const char *name) {
    using namespace hk::detail;
    std::lock_guard<std::recursive_mutex> g(state().mutex);
    void *addr = nullptr;
    Module *owner = exporter_of(name, &addr);
    if (owner == nullptr) {
        hk_bug(__FILE__, __LINE__, "symbol_put of a symbol no module exports");
    }
    module_put(owner->self);
}

}  // extern "C"

void hk::on_symbol_get(std::function<void(const char *name)> fn) {
    hk::detail::State &s = hk::detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.symbol_get_watch = std::move(fn);
}
