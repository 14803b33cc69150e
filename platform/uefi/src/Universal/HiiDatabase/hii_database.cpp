// The host HII database: package lists, their strings by language, and the parsing of a form's
// rows out of its IFR.
#include <uefi_host/hii.h>

#include <Guid/GlobalVariable.h>
#include <Protocol/H2ODialog.h>

#include <algorithm>
#include <cstring>

namespace uefi_host {
namespace {

// Keyed by the platform and its state, so that a later platform at the same address (a test
// process that runs several machines in turn) never finds an earlier one's host.
using HostKey = std::pair<Platform *, Platform::Impl *>;

// The map is a function-local static, built on the first call, and owns the hosts. AttachHii fills
// it, HiiOf looks in it and HostGuard erases from it.
std::map<HostKey, std::unique_ptr<HiiHost>> &Hosts() {
    static std::map<HostKey, std::unique_ptr<HiiHost>> hosts;
    return hosts;
}

// Assembles the value bytewise, so p needs no alignment: 78 56 34 12 gives 0x12345678. The casts
// come before the shifts because a top byte of 0x80 or more would not fit a signed int once
// shifted by 24.
std::uint32_t Le32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Le16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Strings of one string package into list; false when the package is malformed.
bool AddStrings(HiiPackageList &list, const std::uint8_t *pkg, std::size_t length) {
    // The language name starts at this byte of the package and runs to a NUL. The string blocks
    // start at the offset held in bytes 8 to 11, read into info below.
    constexpr std::size_t kLanguageAt = 46;
    if (length < kLanguageAt + 1) {
        return false;
    }
    const std::uint32_t info = Le32(pkg + 8);
    std::string language;
    for (std::size_t i = kLanguageAt; i < length && pkg[i] != 0; ++i) {
        language.push_back(static_cast<char>(pkg[i]));
    }
    auto &table = list.strings[language];
    list.languages.push_back(language);
    // Ids are not stored but follow from order, starting at 1: a string takes the next id and a
    // skip block leaves a gap. A string, a skip of 3 and another string get ids 1 and 5.
    EFI_STRING_ID id = 1;
    for (std::size_t at = info; at < length;) {
        const std::uint8_t type = pkg[at++];
        if (type == EFI_HII_SIBT_END) {
            return true;
        }
        if (type == EFI_HII_SIBT_SKIP1) {
            if (at >= length) {
                return false;
            }
            id = static_cast<EFI_STRING_ID>(id + pkg[at++]);
            continue;
        }
        // The size of any other block type is not known here, so the walk could not step over it
        // and the package is refused.
        if (type != EFI_HII_SIBT_STRING_UCS2) {
            return false;
        }
        std::u16string text;
        for (; at + 1 < length; at += 2) {
            const char16_t c = Le16(pkg + at);
            if (c == 0) {
                break;
            }
            text.push_back(c);
        }
        // Steps over the terminator. If the data ran out before one, this puts at beyond length,
        // and the outer loop ends in the false below.
        at += 2;
        table[id++] = std::move(text);
    }
    // Reached when the blocks run out with no END block, so a truncated package counts as
    // malformed.
    return false;
}

// Answers a dialog without showing it: the next queued key becomes the user's reply, and
// operation, text and key are recorded for later inspection. Of the strings passed, String alone
// is kept; a null one is recorded as empty text.
EFI_STATUS EFIAPI HostConfirmDialog(IN UINT32 DialogOperation, IN BOOLEAN, IN UINT32, IN OUT CHAR16 *,
                                    OUT EFI_INPUT_KEY *KeyValue, IN CHAR16 *String, ...) {
    HiiHost *hii = HiiOf(Platform::current());
    if (hii == nullptr || KeyValue == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    std::u16string text;
    for (const CHAR16 *p = String; p != nullptr && *p != 0; ++p) {
        text.push_back(*p);
    }
    const char16_t key = hii->next_key();
    KeyValue->ScanCode = 0;
    KeyValue->UnicodeChar = key;
    hii->record_dialog({DialogOperation, std::move(text), key});
    return EFI_SUCCESS;
}

H2O_DIALOG_PROTOCOL gHostDialog = {HostConfirmDialog};

}  // namespace

HiiHost::HiiHost(Platform &platform) : platform_(platform) {}

// The list is registered only after all arrays have parsed, so a malformed package returns null
// and leaves the database as it was. The handle returned is the address of the list, which the
// lookups compare against.
EFI_HII_HANDLE HiiHost::add(const EFI_GUID &guid, EFI_HANDLE device,
                            const std::vector<const std::uint8_t *> &arrays) {
    auto list = std::make_unique<HiiPackageList>();
    list->guid = guid;
    list->device = device;
    for (const std::uint8_t *array : arrays) {
        // An array opens with its total size, which includes these four bytes; the packages follow
        // from offset 4.
        const std::uint32_t total = Le32(array);
        for (std::size_t at = 4; at + 4 <= total;) {
            // The low 24 bits are the package length, header included, and the top 8 the type:
            // 0x04000020 is type 4 with 0x20 bytes.
            const std::uint32_t header = Le32(array + at);
            const std::size_t length = header & 0xFFFFFF;
            const std::uint8_t type = static_cast<std::uint8_t>(header >> 24);
            // A length under 4 cannot hold the header, and 0 would keep the loop on the same
            // package forever.
            if (length < 4 || at + length > total) {
                return nullptr;
            }
            if (type == EFI_HII_PACKAGE_FORMS) {
                // Form packages are joined without their headers into one opcode stream, which
                // find_formset and rows walk from start to end.
                list->ifr.insert(list->ifr.end(), array + at + 4, array + at + length);
            } else if (type == EFI_HII_PACKAGE_STRINGS && !AddStrings(*list, array + at, length)) {
                return nullptr;
            }
            at += length;
        }
    }
    lists_.push_back(std::move(list));
    return lists_.back().get();
}

// A handle that matches no list removes nothing. After a removal the handle must not be used as a
// pointer again.
void HiiHost::remove(EFI_HII_HANDLE handle) {
    std::erase_if(lists_, [handle](const auto &l) { return l.get() == handle; });
}

HiiPackageList *HiiHost::list(EFI_HII_HANDLE handle) {
    for (auto &l : lists_) {
        if (l.get() == handle) {
            return l.get();
        }
    }
    return nullptr;
}

std::vector<EFI_HII_HANDLE> HiiHost::handles() const {
    std::vector<EFI_HII_HANDLE> out;
    for (const auto &l : lists_) {
        out.push_back(l.get());
    }
    return out;
}

EFI_HII_HANDLE HiiHost::find_formset(const EFI_GUID &guid) const {
    for (const auto &l : lists_) {
        for (std::size_t at = 0; at + 2 <= l->ifr.size();) {
            const std::uint8_t op = l->ifr[at];
            // The second opcode byte packs the length into its low seven bits and the scope flag
            // into the top one: 0xA7 is length 0x27 with a scope opened.
            const std::size_t length = l->ifr[at + 1] & 0x7F;
            if (length < 2 || at + length > l->ifr.size()) {
                break;
            }
            // The GUID follows the two header bytes, so the opcode needs at least 2 + 16 = 18
            // bytes.
            if (op == EFI_IFR_FORM_SET_OP && length >= 18 && std::memcmp(&l->ifr[at + 2], &guid, 16) == 0) {
                return l.get();
            }
            at += length;
        }
    }
    return nullptr;
}

// Reads PlatformLang up to its first NUL or the end of its data, as the variable need not be
// terminated; en-US applies when no such variable exists.
std::string HiiHost::platform_language() const {
    for (const auto &v : platform_.variables().records()) {
        if (v.name == u"PlatformLang" && guid_equal(v.guid, gEfiGlobalVariableGuid)) {
            std::string out;
            for (std::uint8_t c : v.data) {
                if (c == 0) {
                    break;
                }
                out.push_back(static_cast<char>(c));
            }
            return out;
        }
    }
    return "en-US";
}

// Tries the requested language, or the platform's when none is given, then the first language the
// list was given. An id found in neither, or an unknown handle, yields an empty string.
std::u16string HiiHost::string(EFI_HII_HANDLE handle, EFI_STRING_ID id, const std::string &language) const {
    for (const auto &l : lists_) {
        if (l.get() != handle) {
            continue;
        }
        std::vector<std::string> order = {language.empty() ? platform_language() : language};
        if (!l->languages.empty()) {
            order.push_back(l->languages.front());
        }
        for (const auto &lang : order) {
            auto table = l->strings.find(lang);
            if (table != l->strings.end()) {
                auto text = table->second.find(id);
                if (text != table->second.end()) {
                    return text->second;
                }
            }
        }
    }
    return {};
}

// Walks the whole opcode stream while tracking scope depth, and collects rows between the wanted
// form's opcode and its END. A form at depth 1 sets form_depth to 1 and its scope raises depth to
// 2; the matching END lowers it to 1 again, which closes the form. Hidden scopes work the same way
// through hidden_depth. An unknown handle gives no rows, and a malformed opcode ends the walk with
// the rows found so far.
std::vector<HiiRow> HiiHost::rows(EFI_HII_HANDLE handle, EFI_FORM_ID form) const {
    std::vector<HiiRow> out;
    const HiiPackageList *l = nullptr;
    for (const auto &p : lists_) {
        if (p.get() == handle) {
            l = p.get();
        }
    }
    if (l == nullptr) {
        return out;
    }
    const auto &ifr = l->ifr;
    int depth = 0;
    int form_depth = -1;    // depth inside the wanted form, -1 outside
    int hidden_depth = -1;  // depth of an always-true disable-if or suppress-if
    for (std::size_t at = 0; at + 2 <= ifr.size();) {
        const std::uint8_t op = ifr[at];
        const std::size_t length = ifr[at + 1] & 0x7F;
        const bool scope = (ifr[at + 1] & 0x80) != 0;
        if (length < 2 || at + length > ifr.size()) {
            break;
        }
        if (op == EFI_IFR_END_OP) {
            --depth;
            if (depth == hidden_depth) {
                hidden_depth = -1;
            }
            if (depth == form_depth) {
                form_depth = -1;
            }
        } else {
            if (op == EFI_IFR_FORM_OP && length >= 6 && Le16(&ifr[at + 2]) == form) {
                form_depth = depth;
            } else if (form_depth >= 0 && hidden_depth < 0) {
                const bool condition = op == EFI_IFR_DISABLE_IF_OP || op == EFI_IFR_SUPPRESS_IF_OP;
                // Only a condition whose expression starts with the literal TRUE hides its rows.
                // Other expressions are not evaluated, so the rows under them are listed.
                if (condition && at + length + 2 <= ifr.size() && ifr[at + length] == EFI_IFR_TRUE_OP) {
                    // While this is set, nested conditions are not examined, so the outermost one
                    // stays in force until its own END.
                    hidden_depth = depth;
                } else if (op == EFI_IFR_REF_OP || op == EFI_IFR_ACTION_OP || op == EFI_IFR_ONE_OF_OP ||
                           op == EFI_IFR_CHECKBOX_OP || op == EFI_IFR_NUMERIC_OP ||
                           op == EFI_IFR_SUBTITLE_OP) {
                    HiiRow row;
                    row.opcode = op;
                    row.prompt = Le16(&ifr[at + 2]);
                    row.help = Le16(&ifr[at + 4]);
                    if (op != EFI_IFR_SUBTITLE_OP && length >= 11) {
                        row.question = Le16(&ifr[at + 6]);
                        row.flags = ifr[at + 12];
                    }
                    // The target form id takes bytes 13 and 14, hence the minimum of 15.
                    if (op == EFI_IFR_REF_OP && length >= 15) {
                        row.target = Le16(&ifr[at + 13]);
                    }
                    out.push_back(row);
                }
            }
            // Scopes count for every opcode, also hidden ones and those outside the form;
            // otherwise their END opcodes would upset the depth.
            if (scope) {
                ++depth;
            }
        }
        at += length;
    }
    return out;
}

void HiiHost::add_storage(const EFI_GUID &guid, const std::u16string &name, std::vector<std::uint8_t> data) {
    // One storage exists per GUID and name: adding it again replaces the data in place.
    if (auto *existing = storage(guid, name)) {
        *existing = std::move(data);
        return;
    }
    storages_.push_back({guid, name, std::move(data)});
}

// Returns the live data, not a copy, so edits made through the pointer are what save_storages
// later compares and writes.
std::vector<std::uint8_t> *HiiHost::storage(const EFI_GUID &guid, const std::u16string &name) {
    for (auto &s : storages_) {
        if (guid_equal(s.guid, guid) && s.name == name) {
            return &s.data;
        }
    }
    return nullptr;
}

void HiiHost::save_storages() {
    const auto variables = platform_.variables().records();
    for (const auto &s : storages_) {
        // Like the browser, only what the user changed is written.
        bool changed = std::any_of(s.data.begin(), s.data.end(), [](std::uint8_t b) { return b != 0; });
        // An existing variable overrides the first guess: the storage is written only if its bytes
        // differ. Without a variable, it is written only if some byte is nonzero.
        for (const auto &v : variables) {
            if (guid_equal(v.guid, s.guid) && v.name == s.name) {
                changed = v.data != s.data;
            }
        }
        if (changed) {
            platform_.variables().put(s.name, s.guid, 7, s.data);
        }
    }
}

void HiiHost::set_default(std::uint16_t store, const std::u16string &name, const EFI_GUID &guid,
                          std::vector<std::uint8_t> data) {
    defaults_.push_back({store, guid, name, std::move(data)});
}

const std::vector<std::uint8_t> *HiiHost::default_of(std::uint16_t store, const std::u16string &name,
                                                     const EFI_GUID &guid) const {
    // set_default appends without looking for duplicates, so the search runs from the back and the
    // latest default for a key wins.
    for (auto it = defaults_.rbegin(); it != defaults_.rend(); ++it) {
        if (it->store == store && it->name == name && guid_equal(it->guid, guid)) {
            return &it->data;
        }
    }
    return nullptr;
}

// Keys are consumed in the order they were queued. An empty queue answers Enter, so a dialog that
// no key was queued for still gets a reply.
char16_t HiiHost::next_key() {
    if (keys_.empty()) {
        return CHAR_CARRIAGE_RETURN;
    }
    char16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

namespace {

// Lives as long as the platform's hooks do, so the host goes with its platform.
struct HostGuard {
    HostKey key{};
    HiiHost *host = nullptr;
    // The pointer comparison matters when AttachHii has put a newer host under the same key: the
    // older guard then leaves that one alone.
    ~HostGuard() {
        auto it = Hosts().find(key);
        if (it != Hosts().end() && it->second.get() == host) {
            Hosts().erase(it);
        }
    }
};

}  // namespace

// Creates the platform's host, replacing one already attached, and ties its lifetime to the phase
// hook: the hook holds the guard, whose destructor erases the map entry.
HiiHost &AttachHii(Platform &platform) {
    const HostKey key(&platform, &platform.impl());
    auto &slot = Hosts()[key];
    slot = std::make_unique<HiiHost>(platform);
    HiiHost *hii = slot.get();
    auto guard = std::make_shared<HostGuard>();  // built in place: a copy's end would drop the host
    guard->key = key;
    guard->host = hii;
    platform.on_phase_entry([&platform, hii, guard](Phase phase) {
        // PEI entry empties the host but keeps the object, so the reference returned below still
        // names it on a later boot.
        if (phase == Phase::Pei) {
            hii->clear();
        } else if (phase == Phase::Dxe) {
            EFI_HANDLE handle = nullptr;
            platform.dxe().install_protocol(&handle, gH2ODialogProtocolGuid, &gHostDialog);
        }
    });
    return *slot;
}

// Returns null for a platform that AttachHii has not been called for; HostConfirmDialog relies on
// that to refuse the call.
HiiHost *HiiOf(Platform &platform) {
    auto it = Hosts().find(HostKey(&platform, &platform.impl()));
    return it == Hosts().end() ? nullptr : it->second.get();
}

}  // namespace uefi_host
