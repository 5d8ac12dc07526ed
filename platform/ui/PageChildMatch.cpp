/*
 * Pairs the children of a node in the old tree with those of its counterpart in the new tree,
 * giving each new child the index of its old one or -1. Children that line up one to one are
 * paired by position; otherwise by identity, then by control, then in order, each pass taking only
 * old children not yet used.
 */
#include "ui/PageChildMatch.h"

#include <string_view>
#include <unordered_map>

#include "ui/PageMarkup.h"

namespace velmarin::ui::pagediff {

namespace {

class ChildMatcher {
public:
    ChildMatcher(const PageTree& from, const PageTree& to) : a_(from), b_(to) {}

    // Only children with the same tag and text are paired, in every pass.
    bool compatible(std::uint32_t o, std::uint32_t n) const {
        const auto& x = a_.node(o);
        const auto& y = b_.node(n);
        return x.text == y.text && x.tag == y.tag;
    }

    bool positional(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after) const {
        bool positional = before.size() == after.size();
        // Each pair must also agree in identity and control, empty ones included.
        for (std::size_t i = 0; positional && i < after.size(); ++i)
            positional = compatible(before[i], after[i]) && identityOf(a_.node(before[i])) == identityOf(b_.node(after[i])) &&
                         a_.node(before[i]).control == b_.node(after[i]).control;
        return positional;
    }

    void matchByIdentityThenOrder(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                                  std::vector<std::int64_t>& match) const {
        std::vector<bool> used(before.size(), false);
        const auto matchBy = [&](auto identity) {
            std::unordered_map<std::string_view, std::size_t> byIdentity;
            for (std::size_t i = 0; i < before.size(); ++i) {
                const std::string_view id = identity(a_.node(before[i]));
                // emplace keeps the first of duplicate identities, so a later old child with the
                // same one is left to the later passes; empty identities never pair.
                if (!id.empty() && !used[i]) byIdentity.emplace(id, i);
            }
            for (std::size_t j = 0; j < after.size(); ++j) {
                // New children paired by an earlier pass are skipped.
                if (match[j] >= 0) continue;
                const std::string_view id = identity(b_.node(after[j]));
                if (id.empty()) continue;
                auto found = byIdentity.find(id);
                if (found == byIdentity.end() || used[found->second] || !compatible(before[found->second], after[j])) continue;
                used[found->second] = true;
                match[j] = static_cast<std::int64_t>(found->second);
            }
        };
        matchBy(identityOf);
        matchBy([](const PageTree::Node& node) { return node.control; });
        // The cursor only moves forward: with old texts x, y, z and new z, x, z pairs with index 2
        // and x, searching from 3, stays -1.
        std::size_t cursor = 0;
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (match[j] >= 0) continue;
            for (std::size_t i = cursor; i < before.size(); ++i) {
                if (used[i] || !compatible(before[i], after[j])) continue;
                used[i] = true;
                match[j] = static_cast<std::int64_t>(i);
                cursor = i + 1;
                break;
            }
        }
    }

private:
    const PageTree& a_;
    const PageTree& b_;
};

}  // namespace

std::vector<std::int64_t> matchChildren(const PageTree& from, const PageTree& to, const std::vector<std::uint32_t>& before,
                                        const std::vector<std::uint32_t>& after) {
    const ChildMatcher matcher(from, to);
    // -1 marks a new child with no old one.
    std::vector<std::int64_t> match(after.size(), -1);
    // Positional pairing needs lists of equal length whose pairs all agree.
    if (matcher.positional(before, after)) {
        for (std::size_t i = 0; i < after.size(); ++i) match[i] = static_cast<std::int64_t>(i);
    } else {
        matcher.matchByIdentityThenOrder(before, after, match);
    }
    return match;
}

}  // namespace velmarin::ui::pagediff
