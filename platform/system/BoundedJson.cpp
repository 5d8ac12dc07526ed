#include "system/BoundedJson.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace velmarin::platform {

namespace {

// Builds the value from the library's reading events, one container open per level.
template <class Json>
class ValueBuilder {
public:
    using string_t = typename Json::string_t;
    using object_t = typename Json::object_t;
    using Member = std::pair<string_t, Json>;

    explicit ValueBuilder(int maxDepth) : maxDepth_(maxDepth) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(typename Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(typename Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(typename Json::number_float_t value, const string_t&) { return put(Json(value)); }
    bool string(string_t& value) { return put(Json(std::move(value))); }
    bool binary(typename Json::binary_t& value) { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Kind::object); }
    bool key(string_t& name) {
        open_.back().key = std::move(name);
        return true;
    }
    bool end_object() {
        Open closed = close();
        return put(objectOf(closed.members));
    }

    bool start_array(std::size_t) { return open(Kind::array); }
    bool end_array() { return put(std::move(close().array)); }

    bool parse_error(std::size_t, const std::string&, const typename Json::exception& error) {
        error_ = error.what();
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    const std::string& error() const { return error_; }
    Json take() { return std::move(root_); }

private:
    enum class Kind { object, array };
    struct Open {
        Kind kind;
        Json array;                   // an array's elements so far
        std::vector<Member> members;  // an object's members so far, repeated keys included
        string_t key;                 // the name of the object's member being read
    };

    bool open(Kind kind) {
        // A refused level stops the reading: nothing inside it is built.
        if (static_cast<int>(open_.size()) >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        open_.push_back(Open{kind, kind == Kind::array ? Json::array() : Json(), {}, {}});
        return true;
    }

    Open close() {
        Open closed = std::move(open_.back());
        open_.pop_back();
        return closed;
    }

    bool put(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Open& top = open_.back();
        if (top.kind == Kind::object) top.members.emplace_back(std::move(top.key), std::move(value));
        else top.array.push_back(std::move(value));
        return true;
    }

    static Json objectOf(std::vector<Member>& members) {
        Json object(Json::value_t::object);
        auto& map = object.template get_ref<object_t&>();
        if constexpr (requires { typename object_t::Container; }) {
            // Members in their order, each key once: appended to the vector directly, never searched.
            const std::vector<bool> repeated = foldRepeats(members);
            auto& list = static_cast<typename object_t::Container&>(map);
            list.reserve(members.size());
            for (std::size_t i = 0; i < members.size(); ++i)
                if (!repeated[i]) list.emplace_back(std::move(members[i].first), std::move(members[i].second));
        } else {
            for (Member& member : members) map.insert_or_assign(std::move(member.first), std::move(member.second));
        }
        return object;
    }

    // A repeated key keeps its first place and takes its last value; the later places are marked.
    static std::vector<bool> foldRepeats(std::vector<Member>& members) {
        const std::size_t count = members.size();
        std::vector<bool> repeated(count, false);
        // Few members: comparing each with those before it costs less than sorting.
        constexpr std::size_t kFew = 8;
        if (count <= kFew) {
            for (std::size_t i = 1; i < count; ++i)
                for (std::size_t j = 0; j < i; ++j)
                    if (!repeated[j] && members[j].first == members[i].first) {
                        members[j].second = std::move(members[i].second);
                        repeated[i] = true;
                        break;
                    }
            return repeated;
        }
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Stable: the places of one key stay in their order, so a run's first is the key's first place.
        std::stable_sort(order.begin(), order.end(),
                         [&members](std::size_t a, std::size_t b) { return members[a].first < members[b].first; });
        for (std::size_t run = 0; run < count;) {
            std::size_t end = run + 1;
            while (end < count && members[order[end]].first == members[order[run]].first) repeated[order[end++]] = true;
            if (end - run > 1) members[order[run]].second = std::move(members[order[end - 1]].second);
            run = end;
        }
        return repeated;
    }

    int maxDepth_;
    std::vector<Open> open_;
    Json root_;
    bool tooDeep_ = false;
    std::string error_;
};

}  // namespace

template <class Json>
tl::expected<Json, std::string> parseBounded(std::string_view text, int maxDepth) {
    ValueBuilder<Json> builder(maxDepth);
    if (Json::sax_parse(text.begin(), text.end(), &builder)) return builder.take();
    if (builder.tooDeep()) return tl::unexpected("nested deeper than " + std::to_string(maxDepth) + " levels");
    return tl::unexpected(builder.error());
}

template tl::expected<nlohmann::json, std::string> parseBounded<nlohmann::json>(std::string_view, int);
template tl::expected<nlohmann::ordered_json, std::string> parseBounded<nlohmann::ordered_json>(std::string_view, int);

}  // namespace velmarin::platform
