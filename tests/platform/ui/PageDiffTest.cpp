// What changed between two pages: the operations, applied to the page held as the client applies them,
// give the new page; pages the browser would read otherwise are refused; answers by version.
#include "ui/PageDiff.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <regex>

#include "ui/PageAnswers.h"

namespace ui = velmarin::ui;
using nlohmann::json;

namespace {

// The document as the client holds it: elements with attributes in order, texts (as markup).
struct Dom {
    bool text = false;
    bool foreign = false;
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string data;
    std::vector<std::shared_ptr<Dom>> children;
};

std::vector<std::pair<std::string, std::string>> attributesOf(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    static const std::regex pattern(R"re(([^\s=/>]+)(?:="([^"]*)")?)re");
    const std::string copy(text);
    for (auto it = std::sregex_iterator(copy.begin(), copy.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (std::none_of(out.begin(), out.end(), [&](const auto& a) { return a.first == name; })) out.emplace_back(name, (*it)[2]);
    }
    return out;
}

std::shared_ptr<Dom> domOf(const ui::PageTree& tree, std::uint32_t index) {
    const auto& node = tree.node(index);
    auto dom = std::make_shared<Dom>();
    dom->text = node.text;
    dom->foreign = node.foreign;
    dom->data = node.text ? std::string(node.source) : std::string();
    dom->tag = std::string(node.tag);
    dom->attributes = attributesOf(node.attributes);
    for (auto child : node.children) dom->children.push_back(domOf(tree, child));
    return dom;
}

std::shared_ptr<Dom> parsed(const std::string& html) {
    auto tree = ui::PageTree::parse(html);
    EXPECT_TRUE(tree) << html;
    return tree ? domOf(*tree, tree->root()) : nullptr;
}

// Elements read from their HTML where they will stand, as the client reads them.
std::vector<std::shared_ptr<Dom>> fragment(const std::string& html, const Dom& parent) {
    const bool svg = parent.foreign;
    auto holder = parsed(svg ? "<div><svg>" + html + "</svg></div>" : "<div>" + html + "</div>");
    return svg ? holder->children.at(0)->children : holder->children;
}

Dom& at(Dom& root, const json& path) {
    Dom* node = &root;
    for (const auto& index : path) node = node->children.at(index.get<std::size_t>()).get();
    return *node;
}

void apply(Dom& root, const json& written) {
    // Paths in full: [-k, rest...] is the first k indexes of the path before, then the rest.
    json ops = written;
    json last = json::array();
    for (auto& op : ops) {
        if (!op[0].empty() && op[0][0].get<int>() < 0) {
            const auto shared = static_cast<std::size_t>(-op[0][0].get<int>());
            EXPECT_LE(shared, last.size()) << written.dump();
            json full(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(std::min(shared, last.size())));
            for (std::size_t i = 1; i < op[0].size(); ++i) full.push_back(op[0][i]);
            op[0] = full;
        }
        last = op[0];
    }
    for (auto& op : ops) {
        const std::string code = op[1];
        if (code == "t") {
            Dom& node = at(root, op[0]);
            ASSERT_TRUE(node.text);
            node.data = op[2];
            continue;
        }
        // The parent's place in the tree, for a replacement.
        json parentPath = op[0];
        Dom& node = at(root, op[0]);
        ASSERT_EQ(node.tag, op[2].get<std::string>()) << op.dump();
        if (code == "a") {
            // A key "~/rest" is the nearest key around the element, then the rest.
            std::string around;
            const Dom* step = &root;
            for (const auto& index : op[0]) {
                for (const auto& [name, value] : step->attributes)
                    if (name == "data-k") around = value;
                step = step->children.at(index.get<std::size_t>()).get();
            }
            for (std::size_t i = 0; i + 1 < op[3].size(); i += 2) {
                const std::string name = op[3][i];
                if (name == "data-k" && op[3][i + 1].get<std::string>().rfind("~/", 0) == 0) {
                    EXPECT_FALSE(around.empty()) << op.dump();
                    op[3][i + 1] = around + op[3][i + 1].get<std::string>().substr(1);
                }
                auto it = std::find_if(node.attributes.begin(), node.attributes.end(), [&](const auto& a) { return a.first == name; });
                if (it != node.attributes.end()) it->second = op[3][i + 1];
                else node.attributes.emplace_back(name, op[3][i + 1]);
            }
            for (const auto& name : op[4])
                std::erase_if(node.attributes, [&](const auto& a) { return a.first == name.get<std::string>(); });
        } else if (code == "r") {
            ASSERT_FALSE(parentPath.empty());
            const std::size_t index = parentPath.back();
            parentPath.erase(parentPath.size() - 1);
            Dom& parent = at(root, parentPath);
            auto made = fragment(op[3], parent);
            ASSERT_EQ(made.size(), 1u);
            parent.children.at(index) = made[0];
        } else if (code == "c") {
            ASSERT_EQ(node.children.size(), op[3].get<std::size_t>());
            std::vector<std::shared_ptr<Dom>> next;
            for (const auto& entry : op[4]) {
                if (entry.is_number()) next.push_back(node.children.at(entry.get<std::size_t>()));
                else if (entry.is_array()) {
                    auto text = std::make_shared<Dom>();
                    text->text = true;
                    text->data = entry[0];
                    next.push_back(text);
                }
                else {
                    auto made = fragment(entry, node);
                    ASSERT_EQ(made.size(), 1u);
                    next.push_back(made[0]);
                }
            }
            node.children = std::move(next);
        } else {
            FAIL() << "unknown operation " << op.dump();
        }
    }
}

bool same(const Dom& a, const Dom& b) {
    if (a.text != b.text || a.tag != b.tag || a.data != b.data || a.children.size() != b.children.size()) return false;
    auto x = a.attributes;
    auto y = b.attributes;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    if (x != y) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!same(*a.children[i], *b.children[i])) return false;
    return true;
}

std::string page(const std::string& inner) { return "<div id=\"vl-root\">" + inner + "</div>"; }

std::string row(int item, const std::string& label = "") {
    const std::string id = std::to_string(item);
    return "<div class=\"row h\" data-id=\"" + id + "\"><span class=\"t\">学校" + id + (label.empty() ? "" : " " + label) +
           "</span><button type=\"button\" class=\"b\" data-tap data-k=\"v/#" + id + "/1\" aria-label=\"Xoá " + id +
           "\"><svg><use href=\"#i-trash\"/></svg></button></div>";
}
std::string rows(int first, int count, int step = 1) {
    std::string out = "<div class=\"lz-sp\"></div>";
    for (int i = 0; i < count; ++i) out += row(first + i * step);
    return "<div class=\"list lazy v\" data-first=\"" + std::to_string(first) + "\">" + out + "<div class=\"lz-sp\"></div></div>";
}

// The operations from `before` to `after`, checked by applying them (to `held`, the page `before` as the
// client holds it, when given).
json changes(const std::string& before, const std::string& after, std::shared_ptr<Dom> held = nullptr) {
    const auto from = ui::PageTree::parse(before);
    const auto to = ui::PageTree::parse(after);
    EXPECT_TRUE(from && to);
    if (!from || !to) return {};
    const auto ops = ui::pageDiff(*from, *to, after.size() * 2);
    EXPECT_TRUE(ops) << "no changes made for\n" << after;
    if (!ops) return {};
    const json list = json::parse(*ops);
    if (!held) held = parsed(before);
    apply(*held, list);
    EXPECT_TRUE(same(*held, *parsed(after))) << "applying " << list.dump() << "\nto " << before << "\ndoes not give " << after;
    return list;
}

// The elements from the root down to the one keyed `key`, that one excluded (the client morphs a form
// control in place); empty when there is none.
std::vector<const Dom*> around(const Dom& node, const std::string& key) {
    for (const auto& child : node.children) {
        if (std::find(child->attributes.begin(), child->attributes.end(), std::pair<std::string, std::string>("data-k", key)) !=
            child->attributes.end())
            return {&node};
        auto below = around(*child, key);
        if (below.empty()) continue;
        below.insert(below.begin(), &node);
        return below;
    }
    return {};
}

}  // namespace

TEST(PageDiff, AppliedChangesGiveTheNewPage) {
    const struct {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"a text", page("<span class=\"t\">1/20 thẻ</span>"), page("<span class=\"t\">2/20 thẻ</span>")},
        {"attributes set, added, removed", page("<div class=\"a\" style=\"x\" hidden><p>x</p></div>"),
         page("<div class=\"b\" aria-label=\"Thẻ &quot;2&quot;\"><p>x</p></div>")},
        {"the root's own attributes", page("<span>x</span>"), "<div id=\"vl-root\" data-scroll=\"card-3\"><span>x</span></div>"},
        {"a child added and one removed", page("<p>a</p><p>b</p>"), page("<p>b</p><div><p>c</p></div>")},
        {"a text beside elements, then none", page("<span>a</span>văn bản<span>b</span>"), page("<span>a</span><span>b</span>x")},
        {"rows moved by identity", page(row(1) + row(2) + row(3)), page(row(3) + row(1) + row(2))},
        {"a lazy list scrolled on", page(rows(0, 20)), page(rows(6, 20))},
        {"a lazy list scrolled back", page(rows(30, 20)), page(rows(24, 20))},
        {"a filter: other items in every row", page(rows(0, 20)), page(rows(1, 20, 3))},
        {"rows re-labelled in place", page(row(1) + row(2)), page(row(1, "mới") + row(2, "mới"))},
        {"an icon in an svg changed, the sprite grown",
         page("<svg><use href=\"#i-a\"/></svg><svg class=\"vl-sprite\"><symbol id=\"i-a\"><path d=\"M1\"/></symbol></svg>"),
         page("<svg><use href=\"#i-b\"/></svg><svg class=\"vl-sprite\"><symbol id=\"i-a\"><path d=\"M1\"/></symbol>"
              "<symbol id=\"i-b\">\n  <path d=\"M2\"/>\n  <circle r=\"1\"/></symbol></svg>")},
        {"an element's style rule changed, a rule added to the page's rules",
         page("<span class=\"t y0\">a</span><div class=\"vl-css\" hidden><div><style>.y0{gap:4px;}</style></div></div>"),
         page("<span class=\"t y1\">a</span><div class=\"vl-css\" hidden><div><style>.y0{gap:4px;}</style>"
              "<style>.y1{font:400 13px/1.25 var(--sans);}</style></div></div>")},
        {"a field's value and a text area", page("<input type=\"text\" data-k=\"f\" value=\"a\"><textarea data-k=\"n\">x</textarea>"),
         page("<input type=\"text\" data-k=\"f\" value=\"ab\"><textarea data-k=\"n\">\nx &amp; y</textarea>")},
        {"a whole screen replaced", page("<div class=\"v\">" + rows(0, 5) + "</div>"), page("<section><h4>Khác</h4><p>Không có gì</p></section>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        changes(c.before, c.after);
    }
}

TEST(PageDiff, ChangesStaySmallAndKeepWhatDidNotChange) {
    // A scroll by six rows: the rows still shown are kept as they are.
    const json scrolled = changes(page(rows(0, 20)), page(rows(6, 20)));
    ASSERT_FALSE(scrolled.empty());
    const auto reshape = std::find_if(scrolled.begin(), scrolled.end(), [](const json& op) { return op[1] == "c"; });
    ASSERT_NE(reshape, scrolled.end()) << scrolled.dump();
    // The fourteen rows still shown stay where they are (children 7 to 20 of the list, after its spacer).
    const json& entries = (*reshape)[4];
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(entries[i], i + 6) << reshape->dump();
    // The six rows scrolled out are reused for the six scrolled in: a few changed attributes and texts each,
    // not their HTML.
    EXPECT_LT(scrolled.dump().size(), 6 * row(0).size()) << scrolled.dump();

    // A filter shows other items in every row: each row's changes name their place by what they share
    // with the path before, not from the root again.
    const json filtered = changes(page("<div class=\"v\"><div>" + rows(0, 20) + "</div></div>"),
                                  page("<div class=\"v\"><div>" + rows(1, 20, 3) + "</div></div>"));
    ASSERT_GT(filtered.size(), 2u);
    for (std::size_t i = 1; i < filtered.size(); ++i)
        EXPECT_LT(filtered[i][0][0].get<int>(), -1) << filtered[i].dump();

    // Keys inside a row that shows another item are written from the nearest key around them.
    auto keyed = [](int item) {
        const std::string key = "0/l/#" + std::to_string(item);
        return "<div data-k=\"" + key + "\"><span class=\"t\">Một dòng dài giữ nguyên trong mọi hàng của danh sách</span>"
               "<button data-k=\"" + key + "/1\" class=\"b s-plain\">" + std::to_string(item) + "</button></div>";
    };
    const json rekeyed = changes(page("<div data-k=\"0/l\">" + keyed(1) + keyed(2) + "</div>"),
                                 page("<div data-k=\"0/l\">" + keyed(5) + keyed(6) + "</div>"));
    EXPECT_NE(rekeyed.dump().find(R"("data-k","~/#5")"), std::string::npos) << rekeyed.dump();
    EXPECT_NE(rekeyed.dump().find(R"("data-k","~/1")"), std::string::npos) << rekeyed.dump();

    // A text deep in a large page changes: the answer is that text, not its ancestors.
    const std::string before = page("<div class=\"v\">" + rows(0, 30) + "<span class=\"t\">1/20</span></div>");
    const std::string after = page("<div class=\"v\">" + rows(0, 30) + "<span class=\"t\">2/20</span></div>");
    const json text = changes(before, after);
    EXPECT_EQ(text.dump(), R"([[[0,1,0],"t","2/20"]])");

    // Form controls are replaced whole, so the client's morph keeps what is typed.
    const json field = changes(page("<input data-k=\"f\" value=\"a\">"), page("<input data-k=\"f\" value=\"b\">"));
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(field[0][1], "r");

    // The views around a field change as it is typed in (a header grows, a graph appears before it, a
    // label goes): the elements holding the field are kept, so the field stays the element the learner
    // types in, whether the answer is the operations or would have been shorter as HTML.
    const std::string controls = "<div class=\"v\"><div class=\"h\"><button class=\"b\" data-k=\"c/1/0\">Nghe mẫu</button></div>"
                                 "<input class=\"tf\" data-k=\"c/2\" data-text value=\"%\"></div>";
    const auto card = [&](const std::string& inner, const std::string& typed) {
        return page("<div class=\"v glass\">" + inner + std::regex_replace(controls, std::regex("%"), typed) + "</div>");
    };
    const std::string graph = "<div class=\"v\"><div class=\"g\"><svg><path d=\"M0 0\"/></svg></div></div>";
    const struct {
        const char* what;
        std::string before, after;
    } typing[] = {
        {"the first character", card("<div class=\"w\"><span>—</span></div><span class=\"lb\">Nhập kana</span>", ""),
         card("<div class=\"v\"><div class=\"w\"><span>こ</span></div><div class=\"h\"><span>こ</span></div></div>" + graph, "こ")},
        {"the last one removed", card("<div class=\"v\"><div class=\"w\"><span>こ</span></div></div>" + graph, "こ"),
         card("<div class=\"w\"><span>—</span></div><span class=\"lb\">Nhập kana</span>", "")},
        {"a small card, all of it changed", page("<div><span>a</span><div><input data-k=\"c/2\" value=\"a\"></div></div>"),
         page("<div><div><b>b</b></div><div><input data-k=\"c/2\" value=\"ab\"></div></div>")},
    };
    for (const auto& c : typing) {
        SCOPED_TRACE(c.what);
        auto held = parsed(c.before);
        const auto kept = around(*held, "c/2");
        ASSERT_FALSE(kept.empty());
        changes(c.before, c.after, held);
        EXPECT_EQ(around(*held, "c/2"), kept) << "the elements holding the field were replaced";
    }

    // Nothing changed: no operations.
    const auto tree = ui::PageTree::parse(page(rows(0, 3)));
    EXPECT_EQ(ui::pageDiff(*tree, *ui::PageTree::parse(page(rows(0, 3))), 1000), "[]");
    // Changes as large as the page: none, the page is sent whole.
    EXPECT_FALSE(ui::pageDiff(*tree, *ui::PageTree::parse(page("<p>x</p>")), 20));
}

TEST(PageDiff, PagesAreReadAsTheBrowserReadsThem) {
    // A button opened inside another closes it; a block closes an open paragraph; void and
    // self-closing SVG elements have no children (a void element's closing tag is dropped); a text
    // area's content is its text.
    auto dom = parsed(page("<button>a<button>b</button><p>x<div>y</div><input>z<img src=\"a\"></img><svg><path d=\"1\"/><g></g></svg>"
                           "<textarea><b>&lt;</textarea>"));
    ASSERT_TRUE(dom);
    std::vector<std::string> tags;
    for (const auto& child : dom->children) tags.push_back(child->text ? "#" + child->data : child->tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"button", "button", "p", "div", "input", "#z", "img", "svg", "textarea"}));
    EXPECT_EQ(dom->children[7]->children.size(), 2u);
    EXPECT_EQ(dom->children[8]->children.at(0)->data, "<b>&lt;");

    // What it would read otherwise is refused, and such pages go whole.
    for (const std::string& refused : std::vector<std::string>{page("<!-- x --><p>a</p>"), page("<a href=\"#\"><a href=\"#\">x</a></a>"),
                                      page("<div><span></div></span>"), page("<p>a</br></p>"), page("<p>a</p>") + "<p>b</p>", "<span>x</span>",
                                      page("<div"), page("<svg><div></div></svg>")})
        EXPECT_FALSE(ui::PageTree::parse(refused)) << refused;
}

TEST(PageAnswers, APageIsAnsweredWithWhatChangedSinceTheVersionItHolds) {
    ui::PageAnswers answers(3);
    EXPECT_EQ(answers.answer(std::nullopt).json, "{\"v\":0}");
    answers.add(1, page(rows(0, 20)));
    answers.add(2, page(rows(6, 20)));
    answers.add(3, page(rows(12, 20)));

    const auto whole = answers.answer(std::nullopt);
    EXPECT_FALSE(whole.diff);
    EXPECT_EQ(json::parse(whole.json)["html"], page(rows(12, 20)));
    EXPECT_EQ(answers.answer(3).json, "{\"v\":3}");

    const auto fromOne = answers.answer(1);
    ASSERT_TRUE(fromOne.diff);
    const json answer = json::parse(fromOne.json);
    EXPECT_EQ(answer["v"], 3);
    EXPECT_EQ(answer["base"], 1);
    auto held = parsed(page(rows(0, 20)));
    apply(*held, answer["ops"]);
    EXPECT_TRUE(same(*held, *parsed(page(rows(12, 20)))));
    EXPECT_EQ(answers.answer(1).json, fromOne.json) << "asked again, the same answer";

    // A version no longer kept, or one never sent, gets the page whole.
    answers.add(4, page(rows(18, 20)));
    EXPECT_FALSE(answers.answer(1).diff);
    EXPECT_FALSE(answers.answer(99).diff);
    EXPECT_TRUE(answers.answer(2).diff);
    // A page the browser would read otherwise goes whole, from any version.
    answers.add(5, page("<!-- x -->"));
    EXPECT_FALSE(answers.answer(4).diff);
}
