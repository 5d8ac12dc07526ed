#include "passive/RapidReviewActivity.h"

namespace velmarin {

namespace {
// What shared() answers while no surface is installed: there is no lock screen to mirror to.
class NoRapidReviewActivity final : public RapidReviewActivity {
public:
    void update(const std::string&, const Card&, std::int64_t, std::int64_t, std::int64_t, bool) override {}
    void end() override {}
};

RapidReviewActivity*& installed() {
    static RapidReviewActivity* activity = nullptr;
    return activity;
}
}  // namespace

RapidReviewActivity& RapidReviewActivity::shared() {
    static NoRapidReviewActivity none;
    return installed() ? *installed() : none;
}

void RapidReviewActivity::install(RapidReviewActivity* activity) { installed() = activity; }

}  // namespace velmarin
