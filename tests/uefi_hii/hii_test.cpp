// The host HII layer: packages and strings by language, form updates between labels, the browser's
// rows, gotos and callbacks, and the dialog protocol's key script.
#include "ifr_builder.h"

#include <Guid/GlobalVariable.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/H2ODialog.h>
#include <Protocol/HiiConfigAccess.h>
#include <uefi_host/hii.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace hii_test;
using ::testing::ElementsAre;

// The form package, HiiAddPackages, the browser's open and HiiUpdateForm all name the form set by
// this GUID, so a change here reaches each of them.
const EFI_GUID kFormSet = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// Form 1: gotos 0x500 (to 0x100) and 0x600 (to 0x101); form 0x100: labels 0x1000 and 0x1FFF; form
// 0x101: labels, then a disable-if TRUE hiding a goto.
Bytes Forms() {
    // Scopes nest: a form set, a form and a disable-if each stay open until their own End. The
    // last three End() calls therefore close the disable-if, form 0x101 and the form set, in that
    // order; dropping one would leave the package unbalanced.
    return Package(EFI_HII_PACKAGE_FORMS,
                   Cat({FormSet(kFormSet, 2, 3), Form(1, 2), Goto(0x500, 4, 5, 0x100),
                        Goto(0x600, 6, 7, 0x101), End(), Form(0x100, 4), Label(0x1000), Label(0x1FFF), End(),
                        Form(0x101, 6), Label(0x1000), Label(0x1FFF), Op(EFI_IFR_DISABLE_IF_OP, {}, true),
                        Op(EFI_IFR_TRUE_OP, {}), Goto(0x700, 4, 5, 1), End(), End(), End()}));
}

Bytes Strings() {
    // Ids follow the position in the list, from 1: "Manager" is 2, "Import" 4, "Delete" 6,
    // "Delete." 7. The forms refer to strings by these numbers, so a string inserted in the middle
    // shifts every prompt after it. Chinese stops at id 2 on purpose of the fallback test, which
    // asks for id 5.
    return Cat({StringPackage(
                    "en-US", {u"English", u"Manager", u"Help", u"Import", u"Import.", u"Delete", u"Delete."}),
                StringPackage("zh-CN", {u"\u4E2D\u6587", u"\u7BA1\u7406"})});
}

struct CallbackRecord {
    EFI_BROWSER_ACTION action;
    EFI_QUESTION_ID question;
    UINT8 type;
};
// The callback is a plain C function with no test object at hand, so its record and the status it
// answers with live in globals.
std::vector<CallbackRecord> gCallbacks;
EFI_STATUS gCallbackStatus = EFI_SUCCESS;

EFI_STATUS EFIAPI Callback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, IN EFI_BROWSER_ACTION Action,
                           IN EFI_QUESTION_ID QuestionId, IN UINT8 Type, IN OUT EFI_IFR_TYPE_VALUE *,
                           OUT EFI_BROWSER_ACTION_REQUEST *) {
    // Recorded before the status is returned, so a call that is made to fail is in the list as
    // well.
    gCallbacks.push_back({Action, QuestionId, Type});
    return gCallbackStatus;
}

// Only the callback slot is filled; the extract and route members are null, so a test must not
// take a path that calls them.
EFI_HII_CONFIG_ACCESS_PROTOCOL gAccess = {nullptr, nullptr, Callback};

class HiiTest : public ::testing::Test {
  protected:
    // Binds a reference into the platform, which works because platform is declared before hii and
    // so is constructed first.
    HiiTest() : hii(uefi_host::AttachHii(platform)) {
        // The globals outlive the fixture; without this reset a test would see the calls and the
        // failure status of the one before.
        gCallbacks.clear();
        gCallbackStatus = EFI_SUCCESS;
    }

    EFI_HII_HANDLE Add() {
        // Boot services are used from the next statement on, so the phase has to be entered first.
        platform.enter_phase(uefi_host::Phase::Dxe);
        // device is still null here, which makes the call create a new handle and store it there.
        // The packages are then added on that same handle, which ties the forms to the callback in
        // gAccess.
        EXPECT_EQ(gBS->InstallProtocolInterface(&device, &gEfiHiiConfigAccessProtocolGuid,
                                                EFI_NATIVE_INTERFACE, &gAccess),
                  EFI_SUCCESS);
        forms = Array(Forms());
        strings = Array(Strings());
        // The package arguments are a variable list that the final nullptr ends.
        return HiiAddPackages(&kFormSet, device, forms.data(), strings.data(), nullptr);
    }

    // Returns a copy and frees the pool string that HiiGetString allocated. A missing string
    // becomes "<null>", so a comparison fails with readable text instead of reading through a null
    // pointer.
    std::u16string Get(EFI_HII_HANDLE handle, EFI_STRING_ID id, const char *language) {
        CHAR16 *text = HiiGetString(handle, id, language);
        if (text == nullptr) {
            return u"<null>";
        }
        std::u16string out(reinterpret_cast<const char16_t *>(text));
        FreePool(text);
        return out;
    }

    uefi_host::Platform platform;
    uefi_host::HiiHost &hii;
    EFI_HANDLE device = nullptr;
    Bytes forms, strings;
};

TEST_F(HiiTest, StringsFollowPlatformLangAndFallBackToTheFirstLanguage) {
    EFI_HII_HANDLE handle = Add();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Get(handle, 2, nullptr), u"Manager");
    platform.variables().put(u"PlatformLang", gEfiGlobalVariableGuid, 7, {'z', 'h', '-', 'C', 'N', 0});
    EXPECT_EQ(Get(handle, 2, nullptr), u"\u7BA1\u7406");
    EXPECT_EQ(Get(handle, 5, nullptr), u"Import.");  // not translated
    // A language passed by the caller wins over PlatformLang, which is still zh-CN here.
    EXPECT_EQ(Get(handle, 2, "en-US"), u"Manager");
    EXPECT_EQ(Get(handle, 99, nullptr), u"<null>");

    // A new string goes into every language under the next free id; an existing one is replaced.
    EXPECT_EQ(
        HiiSetString(handle, 0, const_cast<CHAR16 *>(reinterpret_cast<const CHAR16 *>(u"Row")), nullptr), 8);
    // Id 0 asked for a new string, and ids 1 to 7 were taken by the English list, hence 8. Chinese
    // has it under the same id although its own list ended at 2.
    EXPECT_EQ(Get(handle, 8, "zh-CN"), u"Row");
    EXPECT_EQ(
        HiiSetString(handle, 8, const_cast<CHAR16 *>(reinterpret_cast<const CHAR16 *>(u"Row 2")), "en-US"),
        8);
    EXPECT_EQ(Get(handle, 8, "en-US"), u"Row 2");
    // The replacement named en-US alone, so the Chinese text keeps its first value.
    EXPECT_EQ(Get(handle, 8, "zh-CN"), u"Row");
}

TEST_F(HiiTest, MalformedPackagesAreRefused) {
    platform.enter_phase(uefi_host::Phase::Dxe);
    Bytes bad = Array(Forms());
    // The array starts with a four-byte total length, so bytes 4 and 5 are the low bytes of the
    // first package's 24-bit length. With both at 0xFF that length is at least 65535.
    bad[4] = 0xFF;  // package length past the array
    bad[5] = 0xFF;
    EXPECT_EQ(HiiAddPackages(&kFormSet, nullptr, bad.data(), nullptr), nullptr);
    EXPECT_TRUE(hii.handles().empty());
}

TEST_F(HiiTest, BrowserListsRowsFollowsGotosAndCallsBack) {
    ASSERT_NE(Add(), nullptr);
    uefi_host::FormBrowser browser(hii);
    ASSERT_TRUE(browser.open(kFormSet));
    EXPECT_EQ(browser.form(), 1);
    EXPECT_THAT(browser.prompts(), ElementsAre(u"Import", u"Delete"));
    EXPECT_EQ(browser.select(0x600), EFI_SUCCESS);
    EXPECT_EQ(browser.form(), 0x101);
    ASSERT_EQ(gCallbacks.size(), 1u);
    EXPECT_EQ(gCallbacks[0].action, static_cast<EFI_BROWSER_ACTION>(EFI_BROWSER_ACTION_CHANGING));
    EXPECT_EQ(gCallbacks[0].question, 0x600);
    EXPECT_EQ(gCallbacks[0].type, EFI_IFR_TYPE_REF);
    // The disable-if TRUE hides its goto.
    EXPECT_TRUE(browser.rows().empty());
    EXPECT_EQ(browser.select(0x700), EFI_NOT_FOUND);

    // A failed callback keeps the browser on its form.
    ASSERT_TRUE(browser.open(kFormSet));
    // Set after the form set is reopened, which is needed because the browser was left on form
    // 0x101, where 0x500 is not a row.
    gCallbackStatus = EFI_ABORTED;
    EXPECT_EQ(browser.select(0x500), EFI_ABORTED);
    EXPECT_EQ(browser.form(), 1);
}

TEST_F(HiiTest, UpdateFormReplacesWhatLiesBetweenTheLabels) {
    EFI_HII_HANDLE handle = Add();
    ASSERT_NE(handle, nullptr);
    // Builds two opcode buffers: one with label 0x1000 followed by the new rows, the other with
    // label 0x1FFF alone. HiiUpdateForm looks for these labels in form 0x100 and puts the rows
    // between them.
    auto update = [&](std::initializer_list<EFI_QUESTION_ID> questions) {
        VOID *start = HiiAllocateOpCodeHandle();
        VOID *end = HiiAllocateOpCodeHandle();
        EFI_GUID tiano = EFI_IFR_TIANO_GUID;
        EFI_IFR_GUID_LABEL label{};
        label.ExtendOpCode = EFI_IFR_EXTEND_OP_LABEL;
        label.Number = 0x1000;
        EXPECT_NE(HiiCreateGuidOpCode(start, &tiano, &label, sizeof(label)), nullptr);
        label.Number = 0x1FFF;
        EXPECT_NE(HiiCreateGuidOpCode(end, &tiano, &label, sizeof(label)), nullptr);
        for (EFI_QUESTION_ID q : questions) {
            // The callback flag is what makes selecting the row reach Callback, which the end of
            // this test relies on.
            EXPECT_NE(HiiCreateActionOpCode(start, q, 4, 9, EFI_IFR_FLAG_CALLBACK, 0), nullptr);
        }
        // The library takes a pointer to a non-const GUID, so it gets a local copy of the
        // constant.
        EFI_GUID formset = kFormSet;
        EFI_STATUS status = HiiUpdateForm(handle, &formset, 0x100, start, end);
        HiiFreeOpCodeHandle(start);
        HiiFreeOpCodeHandle(end);
        return status;
    };
    ASSERT_EQ(update({0x5000, 0x5001}), EFI_SUCCESS);
    auto questions = [&] {
        std::vector<EFI_QUESTION_ID> out;
        for (const auto &row : hii.rows(handle, 0x100)) {
            out.push_back(row.question);
        }
        return out;
    };
    EXPECT_THAT(questions(), ElementsAre(0x5000, 0x5001));
    // A rebuild replaces the rows rather than adding to them; other forms stay as they were.
    ASSERT_EQ(update({0x5002}), EFI_SUCCESS);
    EXPECT_THAT(questions(), ElementsAre(0x5002));
    // Form 1 still has its two gotos.
    EXPECT_EQ(hii.rows(handle, 1).size(), 2u);

    uefi_host::FormBrowser browser(hii);
    ASSERT_TRUE(browser.open(kFormSet));
    ASSERT_EQ(browser.select(0x500), EFI_SUCCESS);
    EXPECT_EQ(browser.select(0x5002), EFI_SUCCESS);
    // The goto 0x500 called back too, so only the last record belongs to the action row.
    EXPECT_EQ(gCallbacks.back().question, 0x5002);
    EXPECT_EQ(gCallbacks.back().type, EFI_IFR_TYPE_ACTION);
    EXPECT_EQ(browser.form(), 0x100);
}

TEST_F(HiiTest, DialogsAnswerFromTheKeyScriptThenWithEnter) {
    platform.enter_phase(uefi_host::Phase::Dxe);
    H2O_DIALOG_PROTOCOL *dialog = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&gH2ODialogProtocolGuid, nullptr, reinterpret_cast<VOID **>(&dialog)),
              EFI_SUCCESS);
    // One key for two dialogs: the first takes 'n', the second finds the script empty and gets a
    // carriage return.
    hii.script_keys(u"n");
    EFI_INPUT_KEY key{};
    CHAR16 text[] = u"Confirm?";
    ASSERT_EQ(dialog->ConfirmDialog(DlgYesNo, FALSE, 0, nullptr, &key, text), EFI_SUCCESS);
    EXPECT_EQ(key.UnicodeChar, u'n');
    ASSERT_EQ(dialog->ConfirmDialog(DlgOk, FALSE, 0, nullptr, &key, text), EFI_SUCCESS);
    EXPECT_EQ(key.UnicodeChar, CHAR_CARRIAGE_RETURN);
    ASSERT_EQ(hii.dialogs().size(), 2u);
    EXPECT_EQ(hii.dialogs()[0].operation, static_cast<std::uint32_t>(DlgYesNo));
    EXPECT_EQ(hii.dialogs()[0].text, u"Confirm?");
    EXPECT_EQ(hii.dialogs()[1].key, u'\r');
}

TEST_F(HiiTest, EachBootStartsWithAnEmptyDatabase) {
    ASSERT_NE(Add(), nullptr);
    EXPECT_EQ(hii.handles().size(), 1u);
    platform.reboot();
    platform.power_on();
    EXPECT_TRUE(hii.handles().empty());
}

}  // namespace
