#include "ui/PageDiff.h"

#include <algorithm>
#include <array>

#include "ui/PageChildMatch.h"
#include "ui/PageDiffEncoding.h"
#include "ui/PageMarkup.h"

namespace velmarin::ui {

namespace {

using pagediff::among;
using pagediff::Attribute;
using pagediff::attributesOf;
using pagediff::sharedPrefixes;

// Form controls: their state is in properties, so a change replaces them whole and the client's morph
// keeps what the learner is typing.
constexpr std::array<std::string_view, 4> kAtomic{"input", "textarea", "select", "option"};

class Differ {
public:
    Differ(const PageTree& from, const PageTree& to) : a_(from), b_(to) {}

    std::string root() { return elementOps(a_.root(), b_.root()); }

private:
    const PageTree& a_;
    const PageTree& b_;
    std::vector<std::uint32_t> path_;
    // The keys (data-k, as markup) of the new page's elements around the one being compared, innermost last.
    std::vector<std::string_view> keys_;

    void opStart(std::string& out, std::string_view code) const { pagediff::startOperation(out, path_, code); }

    std::string replaceOp(std::uint32_t n) const {
        std::string out;
        opStart(out, "r");
        out += ',';
        appendJsonString(out, b_.node(n).tag);
        out += ',';
        appendJsonString(out, b_.node(n).source);
        out += ']';
        return out;
    }

    // The shortest operations for a pair of the same kind and tag that differ.
    std::string pairOps(std::uint32_t o, std::uint32_t n) {
        const auto& to = b_.node(n);
        if (to.text) {
            std::string out;
            opStart(out, "t");
            out += ',';
            appendJsonString(out, to.source);
            out += ']';
            return out;
        }
        if (!to.foreign && among(to.tag, kAtomic)) return replaceOp(n);
        std::string ops = elementOps(o, n);
        // The client would morph a replacement by its own order of children, which may give a field a new
        // element where the operations keep it.
        if (!a_.node(o).control.empty() && !to.control.empty()) return ops;
        if (ops.size() < to.source.size()) return ops;  // the replacement is at least the source's size
        std::string whole = replaceOp(n);
        return ops.size() <= whole.size() ? ops : whole;
    }

    std::string elementOps(std::uint32_t o, std::uint32_t n) {
        std::string out;
        const auto& from = a_.node(o);
        const auto& to = b_.node(n);
        if (from.attributes != to.attributes) attributeOp(out, from, to);
        std::string_view key;
        for (const Attribute& a : attributesOf(to.attributes))
            if (a.name == "data-k") key = a.value;
        if (!key.empty()) keys_.push_back(key);
        childrenOps(out, o, n);
        if (!key.empty()) keys_.pop_back();
        return out;
    }

    void attributeOp(std::string& out, const PageTree::Node& from, const PageTree::Node& to) const {
        const auto before = attributesOf(from.attributes);
        const auto after = attributesOf(to.attributes);
        std::string set;
        std::string removed;
        for (const Attribute& now : after) {
            auto was = std::find_if(before.begin(), before.end(), [&](const Attribute& x) { return x.name == now.name; });
            if (was != before.end() && was->value == now.value) continue;
            set += ',';
            appendJsonString(set, now.name);
            set += ',';
            // A key under a keyed element, which a row showing another item changes in every button, is
            // written from that element's key on: "~/rest". Keys begin with the root's "0", never "~".
            const std::string_view around = keys_.empty() ? std::string_view() : keys_.back();
            if (now.name == "data-k" && !around.empty() && now.value.size() > around.size() &&
                now.value.substr(0, around.size()) == around && now.value[around.size()] == '/')
                appendJsonString(set, "~" + std::string(now.value.substr(around.size())));
            else
                appendJsonString(set, now.value);
        }
        for (const Attribute& was : before) {
            if (std::any_of(after.begin(), after.end(), [&](const Attribute& x) { return x.name == was.name; })) continue;
            removed += ',';
            appendJsonString(removed, was.name);
        }
        if (set.empty() && removed.empty()) return;  // spacing between attributes only
        opStart(out, "a");
        out += ',';
        appendJsonString(out, to.tag);
        out += ",[" + (set.empty() ? std::string() : set.substr(1)) + "],[" +
               (removed.empty() ? std::string() : removed.substr(1)) + "]]";
    }

    void childrenOps(std::string& out, std::uint32_t o, std::uint32_t n) {
        const auto& before = a_.node(o).children;
        const auto& after = b_.node(n).children;
        const std::vector<std::int64_t> match = pagediff::matchChildren(a_, b_, before, after);

        // Each kept child's own operations, at its new place.
        std::string kids;
        std::vector<std::string> entries(after.size());
        bool reshaped = before.size() != after.size();
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (match[j] < 0) {
                reshaped = true;
                // A new text as [text], a new element as its HTML.
                const auto& fresh = b_.node(after[j]);
                if (fresh.text) entries[j] += '[';
                appendJsonString(entries[j], fresh.source);
                if (fresh.text) entries[j] += ']';
                continue;
            }
            if (match[j] != static_cast<std::int64_t>(j)) reshaped = true;
            entries[j] = std::to_string(match[j]);
            const std::uint32_t old = before[static_cast<std::size_t>(match[j])];
            if (a_.sameSubtree(b_, old, after[j])) continue;
            path_.push_back(static_cast<std::uint32_t>(j));
            kids += pairOps(old, after[j]);
            path_.pop_back();
        }
        if (reshaped) {
            opStart(out, "c");
            out += ',';
            appendJsonString(out, b_.node(n).tag);
            out += ',' + std::to_string(before.size()) + ",[";
            for (std::size_t j = 0; j < entries.size(); ++j) {
                if (j) out += ',';
                out += entries[j];
            }
            out += "]]";
        }
        out += kids;
    }
};

}  // namespace

std::optional<std::string> pageDiff(const PageTree& from, const PageTree& to, std::size_t limit) {
    std::string ops;
    if (!from.sameSubtree(to, from.root(), to.root())) {
        if (from.node(from.root()).tag != to.node(to.root()).tag) return std::nullopt;
        ops = Differ(from, to).root();
    }
    std::string out = "[" + (ops.empty() ? std::string() : sharedPrefixes(std::string_view(ops).substr(1))) + "]";
    if (out.size() >= limit) return std::nullopt;
    return out;
}

}  // namespace velmarin::ui
