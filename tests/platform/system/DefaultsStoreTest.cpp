/*
 * Tests DefaultsStore. Typed values written to a file survive a reload with their types. Reads of
 * missing keys, or keys holding another type, give zero, false or an empty optional. A file that
 * does not parse is set aside intact while a fresh store takes its place.
 */
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "system/DefaultsStore.h"

using namespace velmarin::platform;
using velmarin::testing::TempFolder;
using velmarin::testing::readText;
using velmarin::testing::writeText;

TEST(DefaultsStore, ValuesSurviveAReloadWithTheirTypes) {
    TempFolder folder;
    // The config folder does not exist yet; the reload below finds the file, so the store creates
    // it.
    auto file = folder / "config/defaults.json";
    {
        // The store in this block is dropped at its end, which writes the values before the
        // reopening.
        auto store = DefaultsStore::atFile(file);
        store->setBoolean("velmarin_passive_enabled", true);
        store->setInteger("velmarin_daily_goal", 20);
        store->setNumber("velmarin_rapid_tempo", 3.0);
        store->setString("velmarin_gloss_lang", "vi");
        // set takes a JSON value, which is how nested documents are stored.
        store->set("velmarin_passive_config", {{"interval", 30}, {"quiet", {22, 7}}});
    }
    auto store = DefaultsStore::atFile(file);
    EXPECT_TRUE(store->boolean("velmarin_passive_enabled"));
    EXPECT_EQ(store->integer("velmarin_daily_goal"), 20);
    EXPECT_DOUBLE_EQ(store->number("velmarin_rapid_tempo"), 3.0);
    EXPECT_TRUE(store->value("velmarin_rapid_tempo")->is_number_float()) << "a whole double stays a double";
    EXPECT_EQ(store->string("velmarin_gloss_lang"), "vi");
    EXPECT_EQ((*store->document("velmarin_passive_config"))["quiet"][1], 7);
}

TEST(DefaultsStore, MissingOrOtherTypedKeysReadAsThePlatformDefaults) {
    auto store = DefaultsStore::inMemory();
    store->setString("velmarin_daily_goal", "twenty");
    // A string is not converted: reading it as an integer gives 0.
    EXPECT_EQ(store->integer("velmarin_daily_goal"), 0);
    EXPECT_FALSE(store->boolean("velmarin_absent"));
    EXPECT_DOUBLE_EQ(store->number("velmarin_absent"), 0.0);
    EXPECT_FALSE(store->string("velmarin_absent"));
    store->setInteger("velmarin_count", 7);
    // An integer value can also be read as a number.
    EXPECT_DOUBLE_EQ(store->number("velmarin_count"), 7.0);
    store->remove("velmarin_count");
    EXPECT_FALSE(store->contains("velmarin_count"));
}

TEST(DefaultsStore, UnreadableFileIsMovedAsideNotOverwritten) {
    TempFolder folder;
    auto file = folder / "defaults.json";
    writeText(file, "{\"velmarin_gloss_lang\": \"vi\"");  // cut short
    {
        auto store = DefaultsStore::atFile(file);
        // The truncated JSON loads as an empty store.
        EXPECT_FALSE(store->contains("velmarin_gloss_lang"));
        store->setString("velmarin_selected_level", "N4");
    }
    // The cut-short text must survive in some file of the folder; its new name is not fixed, so
    // every entry is checked.
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        keptAside |= readText(entry.path()) == "{\"velmarin_gloss_lang\": \"vi\"";
    EXPECT_TRUE(keptAside);
    EXPECT_EQ(DefaultsStore::atFile(file)->string("velmarin_selected_level"), "N4");
}
