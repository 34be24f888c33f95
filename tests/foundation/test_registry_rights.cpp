// The kit's registry class and routines against keys whose access list
// grants only some rights. Wine checks a key's access list when a handle is
// opened, as Windows does, but neither the right to create subkeys nor the
// right to delete a key: a failed creation or a key that may not be deleted
// cannot be shown here.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include "cmp_THnwlRegistry.h"
#include "exceptions_Harnwell.h"
#include "routines_Registry.h"

namespace {

const char* const TestKey = "Software\\fnd_test_registry_rights";   // unique to this test program
const DWORD WritingRights = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// Gives everyone exactly Rights on the key (no inherited entries). The key's
// owner may always change the list again, which the clean-up relies on.
void RestrictKey(HKEY Root, const String& Key, DWORD Rights) {
    HKEY H;
    ASSERT_EQ(RegOpenKeyExA(Root, Key.c_str(), 0, WRITE_DAC, &H), ERROR_SUCCESS);
    SID_IDENTIFIER_AUTHORITY World = SECURITY_WORLD_SID_AUTHORITY;
    PSID Everyone = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&World, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &Everyone));
    EXPLICIT_ACCESSA Entry{};
    Entry.grfAccessPermissions = Rights;
    Entry.grfAccessMode = SET_ACCESS;
    Entry.grfInheritance = NO_INHERITANCE;
    Entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    Entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    Entry.Trustee.ptstrName = static_cast<LPSTR>(Everyone);
    PACL Acl = nullptr;
    ASSERT_EQ(SetEntriesInAclA(1, &Entry, nullptr, &Acl), DWORD(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR Sd;
    InitializeSecurityDescriptor(&Sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&Sd, TRUE, Acl, FALSE);
    EXPECT_EQ(RegSetKeySecurity(H, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, &Sd),
              ERROR_SUCCESS);
    LocalFree(Acl);
    FreeSid(Everyone);
    RegCloseKey(H);
}

// Removes any access list (everyone may do everything) so that the key can go.
void UnrestrictKey(HKEY Root, const String& Key) {
    HKEY H;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, WRITE_DAC, &H) != ERROR_SUCCESS) return;
    SECURITY_DESCRIPTOR Sd;
    InitializeSecurityDescriptor(&Sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&Sd, TRUE, nullptr, FALSE);
    RegSetKeySecurity(H, DACL_SECURITY_INFORMATION, &Sd);
    RegCloseKey(H);
}

void RawDeleteTree(HKEY Root, const String& Key) {
    UnrestrictKey(Root, Key);
    HKEY H;
    if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_ALL_ACCESS, &H) != ERROR_SUCCESS) return;
    char Name[256];
    for (;;) {
        DWORD Len = sizeof(Name);
        if (RegEnumKeyExA(H, 0, Name, &Len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        RawDeleteTree(H, Name);
    }
    RegCloseKey(H);
    RegDeleteKeyA(Root, Key.c_str());
}

void RawCreate(HKEY Root, const String& Key) {
    HKEY H;
    ASSERT_EQ(RegCreateKeyExA(Root, Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &H, nullptr), ERROR_SUCCESS);
    RegCloseKey(H);
}

void RawSetValues(HKEY Root, const String& Key) {
    HKEY H;
    ASSERT_EQ(RegOpenKeyExA(Root, Key.c_str(), 0, KEY_SET_VALUE, &H), ERROR_SUCCESS);
    const DWORD Number = 42;
    RegSetValueExA(H, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4);
    RegSetValueExA(H, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Number), sizeof(Number));
    RegCloseKey(H);
}

class RegistryRightsTest : public testing::Test {
protected:
    void SetUp() override {
        TearDown();
        RawCreate(HKEY_CURRENT_USER, TestKey);
    }
    void TearDown() override { RawDeleteTree(HKEY_CURRENT_USER, TestKey); }
    static String Sub(const String& Path) { return String(TestKey) + "\\" + Path; }
};

// A key with two values, restricted to the given rights.
struct RightsCase {
    const char* Name;
    DWORD Rights;
    bool Opens;   // ThnwlRegistry::OpenKey with or without creation, and so the reads and writes
};

const RightsCase RightsCases[] = {
    {"read only", KEY_READ, false},
    {"read and write, no delete", WritingRights, true},
    {"all", KEY_ALL_ACCESS, true},
};

TEST_F(RegistryRightsTest, OpensAndReadsNeedTheWritingRightsAndNothingMore) {
    for (const auto& C : RightsCases) {
        SCOPED_TRACE(C.Name);
        const String Key = Sub(C.Name);
        const String AbsKey = "\\" + Key;
        RawCreate(HKEY_CURRENT_USER, Key);
        RawSetValues(HKEY_CURRENT_USER, Key);
        RestrictKey(HKEY_CURRENT_USER, Key, C.Rights);

        for (bool CanCreate : {false, true}) {
            ThnwlRegistry R;
            EXPECT_EQ(R.OpenKey(AbsKey, CanCreate), C.Opens) << CanCreate;
            EXPECT_TRUE(R.KeyExists(AbsKey));
        }
        EXPECT_EQ(ReadRegistryString(rrCurrentUser, AbsKey, "Text", "dflt"), C.Opens ? "abc" : "dflt");
        EXPECT_EQ(ReadRegistryInteger(rrCurrentUser, AbsKey, "Number", -1), C.Opens ? 42 : -1);
        // The class library's object, and GetKey, ask for all rights.
        TRegistry Plain;
        EXPECT_EQ(Plain.OpenKey(AbsKey, false), C.Rights == DWORD(KEY_ALL_ACCESS));
        const HKEY Full = ThnwlRegistry().GetKey(AbsKey);
        EXPECT_EQ(Full != nullptr, C.Rights == DWORD(KEY_ALL_ACCESS));
        if (Full) RegCloseKey(Full);

        // Writing through the routines needs the writing rights too.
        bool Wrote = true;
        try {
            WriteRegistryString(rrCurrentUser, AbsKey, "Written", "x");
        } catch (EIRCannotWriteValue& E) {
            Wrote = false;
            EXPECT_EQ(E.Message, "Cannot install into registry. Key: " + AbsKey + " Ident: Written Value x");
        }
        EXPECT_EQ(Wrote, C.Opens);
    }
}

}  // namespace
