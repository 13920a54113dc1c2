/*
 * Exercises RegistryKey over the process-wide RegistryStore: the tests plant keys and values in
 * the store, then open, list and read them through RegistryKey handles. The fixture clears the
 * store before and after each test, since the shared instance would otherwise carry keys from one
 * test into the next. Failed opens are caught and their Windows error codes compared, so a missing
 * key and a closed handle stay distinguishable.
 */
#include "terminal/core/Registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestra::RegistryStore;
using Root = RegistryKey::Root;

class Registry : public ::testing::Test {
protected:
    void SetUp() override { RegistryStore::Instance().Clear(); }
    void TearDown() override { RegistryStore::Instance().Clear(); }
};

std::vector<std::string> Names(const RegistryKey& key)
{
    std::vector<std::string> out;
    for (const std::string& name : key)
        out.push_back(name);
    return out;
}

TEST_F(Registry, EmptyStoreThrowsFileNotFound)
{
    try {
        RegistryKey::LocalMachine().OpenForRead("SOFTWARE\\Missing");
        // FAIL also returns from the test, so an open that wrongly succeeds cannot pass unnoticed.
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_EQ(e.GetCode(), ERROR_FILE_NOT_FOUND);
    }
    // The roots are there and have no subkeys.
    EXPECT_EQ(RegistryKey::CurrentUser().begin(), RegistryKey::CurrentUser().end());
}

TEST_F(Registry, EnumeratesDirectSubkeysInNameOrder)
{
    auto& store = RegistryStore::Instance();
    // Writing a value brings the whole path into being: v4 is listed below although only v4\Full
    // is named here.
    store.SetValue(Root::LocalMachine, "SOFTWARE\\Ndp\\v4\\Full", "Version", "4.8.1");
    store.SetValue(Root::LocalMachine, "SOFTWARE\\Ndp\\v2.0.50727", "Version", "2.0.50727.4927");
    store.CreateKey(Root::LocalMachine, "SOFTWARE\\Ndp\\v3.5");
    // The same path under the other root: "other" must not turn up in the LocalMachine listing.
    store.CreateKey(Root::CurrentUser, "SOFTWARE\\Ndp\\other");

    const RegistryKey ndp = RegistryKey::LocalMachine().OpenForRead("software\\NDP");  // any case
    EXPECT_TRUE(ndp.IsOwned());
    EXPECT_EQ(Names(ndp), (std::vector<std::string>{"v2.0.50727", "v3.5", "v4"}));
    const RegistryKey v2 = ndp.OpenForRead("V2.0.50727");
    EXPECT_EQ(v2.GetValue("version"), "2.0.50727.4927");
    EXPECT_EQ(v2.GetValue("Missing"), std::nullopt);
    EXPECT_FALSE(RegistryKey::LocalMachine().IsOwned());

    const RegistryKey leaf = ndp.OpenForRead("v3.5");
    EXPECT_EQ(leaf.begin(), leaf.end());  // no subkeys: empty range at once
}

TEST_F(Registry, MovedFromKeyIsClosed)
{
    RegistryStore::Instance().CreateKey(Root::CurrentUser, "A\\B");
    RegistryKey a = RegistryKey::CurrentUser().OpenForRead("A");
    RegistryKey moved = std::move(a);
    EXPECT_EQ(Names(moved), (std::vector<std::string>{"B"}));
    try {
        a.OpenForRead("B");  // NOLINT(bugprone-use-after-move): closed on purpose
        FAIL() << "no exception";
    } catch (const RegistryException& e) {
        EXPECT_EQ(e.GetCode(), ERROR_INVALID_HANDLE);
    }
}

}  // namespace
