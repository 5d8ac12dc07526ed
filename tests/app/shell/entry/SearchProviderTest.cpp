// The saved items in the desktop's search, over a private session bus: GNOME Shell's calls
// (org.gnome.Shell.SearchProvider2) and KRunner's (org.kde.krunner1) answered from the index
// `velmarin search` reads, read afresh for every search; a chosen item opens through `velmarin search
// --open`, the overview's "more results" through the saved section's link.
#include "shell/entry/SearchProviderCommand.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "BusClient.h"
#include "NotificationBus.h"
#include "TempFolder.h"
#include "spotlight/SpotlightIndexer.h"
#include "system/search/FileSearchIndex.h"

namespace velmarin::testing {
namespace {

using Kind = SavedItemsStore::Kind;
using Provider = platform::DesktopSearchProvider;

// Unpacks an "(as)" reply into strings and releases the reply, so callers can pass a call's result
// straight in; a null reply gives an empty list. The "&s" pointers borrow from the reply, which is
// why each one is copied before the unref.
std::vector<std::string> strings(GVariant* reply) {
    std::vector<std::string> out;
    if (!reply) return out;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* text = nullptr;
    while (g_variant_iter_next(iter, "&s", &text)) out.emplace_back(text);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return out;
}

// g_variant_builder_end returns a floating reference, which the "@as" in the callers'
// g_variant_new format takes over.
GVariant* terms(std::initializer_list<const char*> words) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const char* word : words) g_variant_builder_add(&builder, "s", word);
    return g_variant_builder_end(&builder);
}

// Each test gets a private bus and an index holding two vocab items, with the provider serving
// both desktop interfaces from that file. The launcher callback records each argument list instead
// of starting a program.
struct SearchProviderOnABus : ::testing::Test {
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        index({SpotlightIndexer::searchableItem({Kind::vocab, "42", "猫", "ねこ", "con mèo", "N5", std::nullopt, {}}),
               SpotlightIndexer::searchableItem({Kind::vocab, "43", "犬", "いぬ", "con chó", "N5", std::nullopt, {}})});
        // The callback may run on the provider's side, so it appends under the mutex that
        // programs() also takes.
        auto served = Provider::serve(bus.address(), searchProviderHandlers(file, [this](const std::vector<std::string>& arguments) {
            std::lock_guard lock(mutex);
            started.push_back(arguments);
        }));
        ASSERT_TRUE(served) << served.error().message;
        provider = std::move(*served);
    }
    // Deleting the "vocab" domain first means each call replaces the vocab items written before
    // it.
    void index(std::vector<platform::SearchableItem> items) {
        platform::FileSearchIndex writer(file);
        writer.deleteItems({"vocab"});
        writer.indexItems(std::move(items));
    }
    GVariant* shell(const char* method, GVariant* parameters, const char* reply) {
        return client.call(Provider::kBusName, Provider::kShellPath, "org.gnome.Shell.SearchProvider2", method, parameters, reply);
    }
    std::vector<std::vector<std::string>> programs() {
        std::lock_guard lock(mutex);
        return started;
    }

    // Members are built in declaration order: the bus must exist before client reads its address,
    // and the folder must exist before file is joined to it.
    PrivateBus bus;
    TempFolder folder;
    std::filesystem::path file = folder / "search_index.json";
    std::unique_ptr<Provider> provider;
    BusClient client{bus.address()};
    std::mutex mutex;
    std::vector<std::vector<std::string>> started;
};

TEST_F(SearchProviderOnABus, TheOverviewFindsShowsAndOpensSavedItems) {
    // "con" appears in both meanings, and the results come back in index order.
    EXPECT_EQ(strings(shell("GetInitialResultSet", g_variant_new("(@as)", terms({"con"})), "(as)")),
              (std::vector<std::string>{"vocab:42", "vocab:43"}));
    EXPECT_EQ(strings(shell("GetInitialResultSet", g_variant_new("(@as)", terms({"Con", "meo"})), "(as)")),
              (std::vector<std::string>{"vocab:42"}))
        << "every term, case and accents aside";
    EXPECT_EQ(strings(shell("GetInitialResultSet", g_variant_new("(@as)", terms({"ねこ"})), "(as)")),
              (std::vector<std::string>{"vocab:42"}));
    // No item holds both "con" and "cá" yet, so the result is empty.
    EXPECT_TRUE(strings(shell("GetInitialResultSet", g_variant_new("(@as)", terms({"con", "cá"})), "(as)")).empty());
    // The subsearch looks only within the earlier identifiers passed to it: "c" would match both
    // items, but only vocab:43 was given.
    EXPECT_EQ(strings(shell("GetSubsearchResultSet", g_variant_new("(@as@as)", terms({"vocab:43"}), terms({"con", "c"})), "(as)")),
              (std::vector<std::string>{"vocab:43"}))
        << "narrowed within the earlier results";

    GVariant* metas = shell("GetResultMetas", g_variant_new("(@as)", terms({"vocab:42", "vocab:gone"})), "(aa{sv})");
    ASSERT_TRUE(metas);
    GVariant* list = g_variant_get_child_value(metas, 0);
    ASSERT_EQ(g_variant_n_children(list), 1u) << "an identifier no longer in the index has no meta";
    GVariant* meta = g_variant_get_child_value(list, 0);
    // These pointers borrow from meta and stay valid only until it is unreffed below, so the
    // comparisons come first.
    const gchar *id = nullptr, *name = nullptr, *description = nullptr;
    EXPECT_TRUE(g_variant_lookup(meta, "id", "&s", &id));
    EXPECT_TRUE(g_variant_lookup(meta, "name", "&s", &name));
    EXPECT_TRUE(g_variant_lookup(meta, "description", "&s", &description));
    EXPECT_STREQ(id, "vocab:42");
    EXPECT_STREQ(name, "猫");
    EXPECT_STREQ(description, "ねこ · con mèo");
    g_variant_unref(meta);
    g_variant_unref(list);
    g_variant_unref(metas);

    // Activating a result starts "search --open" with its identifier; LaunchSearch opens the saved
    // section's link. The recorded order below follows the order of these two calls.
    GVariant* activated = shell("ActivateResult", g_variant_new("(s@asu)", "vocab:42", terms({"meo"}), 0u), "()");
    ASSERT_TRUE(activated);
    g_variant_unref(activated);
    GVariant* launched = shell("LaunchSearch", g_variant_new("(@asu)", terms({"meo"}), 0u), "()");
    ASSERT_TRUE(launched);
    g_variant_unref(launched);
    EXPECT_EQ(programs(), (std::vector<std::vector<std::string>>{{"search", "--open", "vocab:42"}, {"open", "velmarin://saved"}}));

    // An item saved since: the next search reads the index again.
    index({SpotlightIndexer::searchableItem({Kind::vocab, "44", "魚", "さかな", "con cá", "N5", std::nullopt, {}})});
    // After the replacement only vocab:44 remains, and the unaccented "ca" still matches "cá".
    EXPECT_EQ(strings(shell("GetInitialResultSet", g_variant_new("(@as)", terms({"con", "ca"})), "(as)")),
              (std::vector<std::string>{"vocab:44"}));
}

TEST_F(SearchProviderOnABus, KRunnerMatchesAndRunsSavedItems) {
    // KRunner's Match takes the whole query as one string and returns (id, text, icon, type,
    // relevance, properties) tuples, with the reading and meaning under "subtext".
    GVariant* reply = client.call(Provider::kBusName, Provider::kRunnerPath, "org.kde.krunner1", "Match",
                                  g_variant_new("(s)", "con meo"), "(a(sssida{sv}))");
    ASSERT_TRUE(reply);
    GVariant* matches = g_variant_get_child_value(reply, 0);
    ASSERT_EQ(g_variant_n_children(matches), 1u);
    const gchar *id = nullptr, *text = nullptr, *icon = nullptr;
    gint32 type = 0;
    gdouble relevance = 0;
    GVariant* properties = nullptr;
    g_variant_get_child(matches, 0, "(&s&s&sid@a{sv})", &id, &text, &icon, &type, &relevance, &properties);
    EXPECT_STREQ(id, "vocab:42");
    EXPECT_STREQ(text, "猫");
    const gchar* subtext = nullptr;
    EXPECT_TRUE(g_variant_lookup(properties, "subtext", "&s", &subtext));
    EXPECT_STREQ(subtext, "ねこ · con mèo");
    g_variant_unref(properties);
    g_variant_unref(matches);
    g_variant_unref(reply);

    GVariant* ran = client.call(Provider::kBusName, Provider::kRunnerPath, "org.kde.krunner1", "Run",
                                g_variant_new("(ss)", "vocab:43", ""), "()");
    ASSERT_TRUE(ran);
    g_variant_unref(ran);
    EXPECT_EQ(programs(), (std::vector<std::vector<std::string>>{{"search", "--open", "vocab:43"}}));
}

TEST_F(SearchProviderOnABus, TheNameIsServedOnceAndNeedsABus) {
    // The fixture's provider already owns the name on this bus, so a second serve fails with the
    // code "owned".
    auto second = Provider::serve(bus.address(), searchProviderHandlers(file, [](const std::vector<std::string>&) {}));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, "owned");
    // An empty bus address is refused as well.
    EXPECT_FALSE(Provider::serve("", searchProviderHandlers(file, [](const std::vector<std::string>&) {})));
    std::ostringstream err;
    EXPECT_EQ(runSearchProvider(file, "velmarin", err), 1);
    EXPECT_NE(err.str().find("velmarin search-provider: không phục vụ được tìm kiếm của màn hình nền"), std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace velmarin::testing
