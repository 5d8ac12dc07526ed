/*
 * Exposes the program's searchable items to GNOME Shell and KRunner over a D-Bus bus. serve()
 * fills a Bus with the handlers and starts a BusThread whose attach callback parses kIntrospection
 * and registers both object paths with onCall; only then does it claim the well-known name. Each
 * incoming call passes through onCall, which records lastCall and dispatches by method name in
 * answer(). find, metas and matches take a fresh snapshot from handlers.items() on every call.
 * lastCall and closed, guarded by the Bus mutex and signalled through changed, let waitUntilIdle
 * return once calls stop or the connection closes.
 */
#include "system/search/DesktopSearchProvider.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "system/Log.h"
#include "system/dbus/BusThread.h"
#include "system/search/SearchText.h"

namespace velmarin::platform {

namespace {

constexpr const char* kDesktopSearchProviderLog = "search";
constexpr const char* kIconName = "velmarin";
// These are RequestName's do-not-queue flag and its primary-owner reply from the D-Bus
// specification: the request fails at once rather than waiting in line for the name.
constexpr std::uint32_t kDoNotQueue = 4, kPrimaryOwner = 1;
constexpr std::int32_t kPossibleMatch = 30;  // KRunner's match types: 30 for an item the query may mean

// Interface 0 is SearchProvider2 and interface 1 is krunner1. attach() selects them by that index,
// so reordering them here would swap which path serves which.
constexpr const char* kIntrospection = R"xml(<node>
<interface name="org.gnome.Shell.SearchProvider2">
  <method name="GetInitialResultSet"><arg type="as" direction="in"/><arg type="as" direction="out"/></method>
  <method name="GetSubsearchResultSet"><arg type="as" direction="in"/><arg type="as" direction="in"/><arg type="as" direction="out"/></method>
  <method name="GetResultMetas"><arg type="as" direction="in"/><arg type="aa{sv}" direction="out"/></method>
  <method name="ActivateResult"><arg type="s" direction="in"/><arg type="as" direction="in"/><arg type="u" direction="in"/></method>
  <method name="LaunchSearch"><arg type="as" direction="in"/><arg type="u" direction="in"/></method>
</interface>
<interface name="org.kde.krunner1">
  <method name="Actions"><arg type="a(sss)" direction="out"/></method>
  <method name="Match"><arg type="s" direction="in"/><arg type="a(sssida{sv})" direction="out"/></method>
  <method name="Run"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
</interface>
</node>)xml";

// The "&s" format borrows each string from the variant, so each one is copied into the vector. The
// caller keeps its reference to array.
std::vector<std::string> strings(GVariant* array) {
    std::vector<std::string> out;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* text = nullptr;
    while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
    return out;
}

// Splits KRunner's single query string at whitespace: "green  tea " gives {"green", "tea"}, and an
// all-blank query gives no words.
std::vector<std::string> words(const std::string& query) {
    std::istringstream in(query);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

bool matchesAll(const SearchableItem& item, const std::vector<std::string>& terms) {
    // No terms match nothing, so an empty or blank query returns no results rather than the whole
    // index.
    if (terms.empty()) return false;
    for (const auto& term : terms)
        if (!matchesSearch(item, term)) return false;
    return true;
}

// The builder's result is a floating reference, which the enclosing g_variant_new("(@as)") in
// answer() sinks.
GVariant* stringArray(const std::vector<std::string>& values) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const auto& value : values) g_variant_builder_add(&builder, "s", value.c_str());
    return g_variant_builder_end(&builder);
}

}  // namespace

// State shared with the bus thread. Callbacks receive it as their user-data pointer, so it must
// outlive the thread, and ~Bus stops the thread first.
struct DesktopSearchProvider::Bus {
    SearchProviderHandlers handlers;
    // Set on the bus thread before serve() answers.
    const GioLibrary* gio = nullptr;
    // Parsed introspection data. Its interface infos are handed to registerObject, and it is
    // released only after the thread has stopped.
    GDBusNodeInfo* node = nullptr;
    // Registration ids, unregistered by the detach callback given in serve().
    std::vector<guint> registrations;

    std::mutex mutex;  // guards the rest
    std::condition_variable changed;
    bool closed = false;  // the bus went away: nobody can ask any more
    // Initialised at construction, so when no call ever arrives, waitUntilIdle counts idle time
    // from startup.
    std::chrono::steady_clock::time_point lastCall = std::chrono::steady_clock::now();

    std::unique_ptr<BusThread> thread;  // last: it stops first

    ~Bus() {
        // The thread is stopped explicitly before node is released, because callbacks still
        // running could reach node through this Bus.
        thread.reset();
        if (node) gio->releaseNodeInfo(node);
    }

    // The identifiers of the items that match, at most kMaxResults, among `within` when given.
    std::vector<std::string> find(const std::vector<std::string>& terms, const std::vector<std::string>* within) {
        // Items are scanned in index order, so the first kMaxResults matches win. For example,
        // with within = {a, b} and items a, b and c all matching, only a and b come back.
        std::vector<std::string> found;
        for (const auto& item : handlers.items()) {
            if (found.size() == kMaxResults) break;
            if (within && std::find(within->begin(), within->end(), item.uniqueIdentifier) == within->end()) continue;
            if (matchesAll(item, terms)) found.push_back(item.uniqueIdentifier);
        }
        return found;
    }

    // Produces one a{sv} per identifier, in the order requested. An identifier no longer in the
    // index is skipped, so the reply can be shorter than the request.
    GVariant* metas(const std::vector<std::string>& identifiers) {
        const auto items = handlers.items();
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("aa{sv}"));
        for (const auto& id : identifiers) {
            auto item = std::find_if(items.begin(), items.end(), [&](const SearchableItem& i) { return i.uniqueIdentifier == id; });
            if (item == items.end()) continue;
            GVariantBuilder meta;
            g_variant_builder_init(&meta, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&meta, "{sv}", "id", g_variant_new_string(id.c_str()));
            g_variant_builder_add(&meta, "{sv}", "name", g_variant_new_string(item->title.c_str()));
            g_variant_builder_add(&meta, "{sv}", "description", g_variant_new_string(item->contentDescription.c_str()));
            // The icon goes out as its name string.
            g_variant_builder_add(&meta, "{sv}", "gicon", g_variant_new_string(kIconName));
            g_variant_builder_add_value(&list, g_variant_builder_end(&meta));
        }
        return g_variant_new("(@aa{sv})", g_variant_builder_end(&list));
    }

    // Each KRunner tuple carries id, text, icon name, match type, relevance and properties. It
    // yields the first kMaxResults matches in index order, all with the same type and the same
    // relevance of 0.7.
    GVariant* matches(const std::string& query) {
        const auto items = handlers.items();
        const auto terms = words(query);
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(sssida{sv})"));
        std::size_t count = 0;
        for (const auto& item : items) {
            if (count == kMaxResults) break;
            if (!matchesAll(item, terms)) continue;
            // Only matched items are counted, so the cap limits results rather than items scanned.
            ++count;
            GVariantBuilder properties;
            g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&properties, "{sv}", "subtext", g_variant_new_string(item.contentDescription.c_str()));
            g_variant_builder_add(&list, "(sssid@a{sv})", item.uniqueIdentifier.c_str(), item.title.c_str(), kIconName,
                                  kPossibleMatch, 0.7, g_variant_builder_end(&properties));
        }
        return g_variant_new("(@a(sssida{sv}))", g_variant_builder_end(&list));
    }

    // One call, answered; nullptr answers it with no values.
    GVariant* answer(const std::string& method, GVariant* parameters) {
        // Each branch releases the children taken with g_variant_get_child_value, since those are
        // full references; strings() only reads them.
        if (method == "GetInitialResultSet") {
            GVariant* terms = g_variant_get_child_value(parameters, 0);
            auto found = find(strings(terms), nullptr);
            g_variant_unref(terms);
            return g_variant_new("(@as)", stringArray(found));
        }
        if (method == "GetSubsearchResultSet") {
            GVariant* previous = g_variant_get_child_value(parameters, 0);
            GVariant* terms = g_variant_get_child_value(parameters, 1);
            // previous is the identifier list the desktop got for the earlier terms, and the new
            // search is narrowed to those.
            const auto within = strings(previous);
            auto found = find(strings(terms), &within);
            g_variant_unref(previous);
            g_variant_unref(terms);
            return g_variant_new("(@as)", stringArray(found));
        }
        if (method == "GetResultMetas") {
            GVariant* identifiers = g_variant_get_child_value(parameters, 0);
            GVariant* reply = metas(strings(identifiers));
            g_variant_unref(identifiers);
            return reply;
        }
        // Both interfaces carry the item's identifier in their first argument. The remaining
        // arguments (terms and timestamp, or the action id) are ignored.
        if (method == "ActivateResult" || method == "Run") {
            const gchar* id = nullptr;
            g_variant_get_child(parameters, 0, "&s", &id);
            handlers.open(id);
            return nullptr;
        }
        if (method == "LaunchSearch") {
            GVariant* terms = g_variant_get_child_value(parameters, 0);
            handlers.openSearch(strings(terms));
            g_variant_unref(terms);
            return nullptr;
        }
        // No extra actions are offered, so the reply is an empty a(sss).
        if (method == "Actions") return g_variant_new("(@a(sss))", g_variant_new_array(G_VARIANT_TYPE("(sss)"), nullptr, 0));
        if (method == "Match") {
            const gchar* query = nullptr;
            g_variant_get_child(parameters, 0, "&s", &query);
            return matches(query);
        }
        // This exception reaches onCall's catch, which answers the caller with a D-Bus error
        // instead of leaving the call unanswered.
        throw std::runtime_error("unknown method " + method);
    }

    // Runs on the bus thread for every call to either object. lastCall is stamped before
    // answering, so even a call that throws restarts waitUntilIdle's idle window.
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer self) {
        auto* bus = static_cast<Bus*>(self);
        {
            std::lock_guard lock(bus->mutex);
            bus->lastCall = std::chrono::steady_clock::now();
        }
        // Notifying after releasing the lock wakes the waiter, which then recomputes its deadline
        // from the new lastCall.
        bus->changed.notify_all();
        try {
            bus->gio->returnValue(invocation, bus->answer(method, parameters));
        } catch (const std::exception& error) {
            Log::error(kDesktopSearchProviderLog, std::string("search provider: ") + method + " failed: " + error.what());
            bus->gio->returnError(invocation, "org.freedesktop.DBus.Error.Failed", error.what());
        }
    }

    // Set once the connection drops, which ends any waitUntilIdle at once and keeps later ones
    // from blocking.
    static void onClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
        auto* bus = static_cast<Bus*>(self);
        {
            std::lock_guard lock(bus->mutex);
            bus->closed = true;
        }
        bus->changed.notify_all();
    }

    // On the bus thread: the two objects exported.
    Expected<void> attach(const GioLibrary& library, GDBusConnection* connection) {
        gio = &library;
        // This Bus is the signal's user data, which is one more reason it must outlive the
        // connection held by the thread.
        g_signal_connect(connection, "closed", G_CALLBACK(&Bus::onClosed), this);
        GError* error = nullptr;
        node = gio->parseNodeInfo(kIntrospection, &error);
        if (!node) return fail("dbus", takeGioMessage(error));
        // Declared static so the vtable outlives the registrations. Only method calls are handled;
        // property get and set are null.
        static const GDBusInterfaceVTable vtable{&Bus::onCall, nullptr, nullptr, {}};
        // The indexes follow kIntrospection's interface order. If a registration fails, the ids
        // already pushed stay in registrations so detach can unregister them.
        for (auto [path, index] : {std::pair{kShellPath, 0}, std::pair{kRunnerPath, 1}}) {
            const guint id = gio->registerObject(connection, path, node->interfaces[index], &vtable, this, nullptr, &error);
            if (!id) return fail("dbus", takeGioMessage(error));
            registrations.push_back(id);
        }
        return {};
    }

    // Any reply other than primary owner becomes an "owned" error, for example when another
    // process already holds kBusName. A failed bus call passes its own error through.
    Expected<void> claimName() {
        auto reply = thread->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                                  g_variant_new("(su)", kBusName, kDoNotQueue), G_VARIANT_TYPE("(u)"));
        if (!reply) return tl::unexpected(reply.error());
        std::uint32_t result = 0;
        g_variant_get(*reply, "(u)", &result);
        g_variant_unref(*reply);
        if (result != kPrimaryOwner) return fail("owned", std::string(kBusName) + " is another process's");
        return {};
    }
};

Expected<std::unique_ptr<DesktopSearchProvider>> DesktopSearchProvider::serve(const std::string& busAddress,
                                                                              SearchProviderHandlers handlers) {
    // Heap-allocated before the thread starts, so the raw pointer captured by attach and detach
    // stays valid when the unique_ptr later moves into the provider.
    auto bus = std::make_unique<Bus>();
    bus->handlers = std::move(handlers);
    auto started = BusThread::start(
        busAddress, {.attach = [raw = bus.get()](const GioLibrary& gio, GDBusConnection* connection) { return raw->attach(gio, connection); },
                     .detach =
                         [raw = bus.get()](const GioLibrary& gio, GDBusConnection* connection) {
                             for (guint id : raw->registrations) gio.unregisterObject(connection, id);
                         }});
    // Here bus->thread is still empty, so destroying bus only releases node if attach had parsed
    // it.
    if (!started) return tl::unexpected(started.error());
    bus->thread = std::move(*started);
    // The objects answer before the name is ours, so a search that starts the provider finds them.
    if (auto claimed = bus->claimName(); !claimed) return tl::unexpected(claimed.error());
    return std::unique_ptr<DesktopSearchProvider>(new DesktopSearchProvider(std::move(bus)));
}

DesktopSearchProvider::DesktopSearchProvider(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}

DesktopSearchProvider::~DesktopSearchProvider() = default;

// Waits until lastCall + idle. Each call moves lastCall forward and notifies, so the loop
// re-checks against the new deadline. With idle of 30 s and a single call 20 s after start, it
// returns 50 s after start; a closed connection ends the wait at once.
void DesktopSearchProvider::waitUntilIdle(std::chrono::milliseconds idle) {
    std::unique_lock lock(bus_->mutex);
    while (!bus_->closed && std::chrono::steady_clock::now() < bus_->lastCall + idle)
        bus_->changed.wait_until(lock, bus_->lastCall + idle);
}

}  // namespace velmarin::platform
