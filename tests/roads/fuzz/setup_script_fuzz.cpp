// libFuzzer target: x86-server's --setup script, read as the runner reads it before the first boot.
// The input is the script file. A script the reader takes holds only steps it can run: a select or
// choose after a form set, a question number that fits, a key it can press, a prompt to look for.
#include "setup_script.h"

#include <cstdint>
#include <cstdlib>

#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string path = (roads_fuzz::Scratch() / "script").string();
    roads_fuzz::WriteFile(path, data, size);
    x86_server::SetupScript script;
    if (!x86_server::read_setup_script(path, script).ok()) {
        return 0;
    }
    using Kind = x86_server::SetupStep::Kind;
    bool open = false;
    unsigned line = 0;
    for (const x86_server::SetupStep &step : script.steps) {
        if (step.line <= line || step.line > size) {
            std::abort();  // one step a line, in order
        }
        line = step.line;
        switch (step.kind) {
            case Kind::FormSet:
                open = true;
                break;
            case Kind::Key:
                if (step.key != u'\r' && step.key != 0x1B && (step.key <= u' ' || step.key > u'~')) {
                    std::abort();
                }
                break;
            case Kind::Select:
            case Kind::Choose:
                if (!open || step.question > 0xFFFF || (step.kind == Kind::Choose && step.text.empty())) {
                    std::abort();
                }
                break;
        }
    }
    return 0;
}
