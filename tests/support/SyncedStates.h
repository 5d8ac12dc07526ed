#pragma once
// A card state as the study server sends it back from an exchange, for the tests that script its replies.

#include <string>

namespace velmarin::testing {

// Seven-and-a-half days' stability, four reviews, due 2030-01-02, last reviewed and changed 2029-12-30.
inline std::string syncedState(const std::string& itemKey) {
    return R"({"item_key":")" + itemKey +
           R"(","stability":7.5,"difficulty":4.2,"fsrs_state":1,"reps":4,"lapses":1,)"
           R"("due_date":"2030-01-02T03:04:05.000Z","last_review":"2029-12-30T00:00:00Z",)"
           R"("updated_at":"2029-12-30T00:00:00Z"})";
}

}  // namespace velmarin::testing
