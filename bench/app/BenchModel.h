#pragma once
// The application model the screen benchmarks run over: a manual clock driving the main actor's run
// loop, and a model whose home is a fresh temporary folder and whose server is not there (nothing
// measured waits for it). The main actor, the model and its home live for the whole process: the
// model's pool jobs may hop back to the main actor after a run of a benchmark has ended.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "appmodel/AppModel.h"
#include "runtime/Clock.h"
#include "runtime/MainActor.h"
#include "runtime/RunLoop.h"
#include "system/DefaultsStore.h"

namespace velmarin {

struct BenchModel {
    runtime::ManualClock clock{std::chrono::system_clock::now()};
    runtime::RunLoop loop{clock};
    std::shared_ptr<AppModel> model;

    static BenchModel& shared() {
        static BenchModel* made = [] {
            const auto home = std::filesystem::temp_directory_path() / "velmarin-bench-model";
            std::filesystem::remove_all(home);
            std::filesystem::create_directories(home);
            ::setenv("VELMARIN_HOME", home.c_str(), 1);
            auto* bench = new BenchModel;
            runtime::MainActor::install(&bench->loop);
            bench->model = AppModel::create(std::make_shared<VelmarinAPI>("http://127.0.0.1:9/api/v1"),
                                            platform::DefaultsStore::inMemory(), platform::DefaultsStore::inMemory());
            return bench;
        }();
        return *made;
    }
};

}  // namespace velmarin
