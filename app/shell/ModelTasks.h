#pragma once
// spawnOnModel: starts one of the model's operations as an unstructured main-actor task that holds
// the model until the operation has ended (the model's coroutines use it until they finish).
// Main actor only.

#include <memory>

#include "app/AppModel.h"
#include "runtime/Task.h"

namespace velmarin {

using ModelOperation = runtime::Task<void> (AppModel::*)();

inline void spawnOnModel(std::shared_ptr<AppModel> model, ModelOperation operation) {
    runtime::spawn([](std::shared_ptr<AppModel> held, ModelOperation op) -> runtime::Task<void> {
        auto work = ((*held).*op)();
        co_await work;
    }(std::move(model), operation));
}

}  // namespace velmarin
