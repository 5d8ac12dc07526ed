#pragma once
// StudyFixture: the study screen in an inspector, inside a navigation stack as the shell hosts it, over
// a store the test owns, with the real AppModel (on the local study server, ShellFixture) in its
// environment. `shown` takes the screen off and puts it back, a new appearance of the screen.

#include <memory>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "screens/study/StudyView.h"
#include "stores/StudyStore.h"

namespace velmarin::testing {

struct StudyPage {
    StudyStore* store = nullptr;
    const bool* shown = nullptr;
    ui::View body() const {
        return ui::NavigationStack(ui::When(*shown, *shown ? ui::View(StudyView{.store = store, .title = "Ôn tập"})
                                                            : ui::EmptyView()));
    }
};

class StudyFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        store = std::make_unique<StudyStore>(seededRandom());
        ui = show(StudyPage{.store = store.get(), .shown = &shown});
    }
    void TearDown() override {
        ui.reset();
        store.reset();
        ShellFixture::TearDown();
    }

    static StudyStore::RandomSource seededRandom() {
        return [state = std::uint64_t{42}]() mutable { return state = state * 6364136223846793005ULL + 1442695040888963407ULL; };
    }
    // Cards with distinct meanings ("nghĩa 1"…), so a quiz can be dealt from four or more.
    std::vector<Card> cards(int count) const {
        std::vector<Card> made;
        for (int i = 1; i <= count; ++i) {
            Card card = makeCard("vocab:" + std::to_string(i), "語" + std::to_string(i), "nghĩa " + std::to_string(i));
            card.reading = "ご" + std::to_string(i);
            card.memory = MemoryState::newState(runtime.now());
            made.push_back(card);
        }
        return made;
    }
    // The screen's component and its view state.
    StudyView::State& screen() {
        auto found = ui->findAll([](const ui::Node& n) {
            return n.kind == ui::Kind::component && n.as<ui::ComponentData>().model->type() == typeid(StudyView);
        });
        return ui->state<StudyView::State>(*found.at(0));
    }
    std::string textOf(const std::string& id) const { return ui->texts(ui->findId(id)).at(0); }
    bool showingFront() const { return ui->findId("card-front").modifier<ui::mod::Opacity>()->value == 1; }
    bool showingBack() const { return ui->findId("card-back-face").modifier<ui::mod::Opacity>()->value == 1; }
    // Serves the loop until the start button's deck has arrived.
    void serveUntilLoaded() { serveUntil([&] { return !screen().loading; }); }

    bool shown = true;
    std::unique_ptr<StudyStore> store;
    std::unique_ptr<ui::Inspector> ui;
};

}  // namespace velmarin::testing
