#pragma once
// AccountSearchIndex: the saved items' search index lives in the open account's folder, so one
// learner's items are never found under another's name. keepSearchIndexWithAccount points the
// program's index at the model's study folder now and at every folder the model opens later (a
// sign-in to another account), and deletes the index earlier versions kept for every account in the
// app folder (it is rebuilt from each account's saved items, and may hold another learner's).
// Thread safety: main actor only. The index must outlive the model's observation (the caller removes
// the returned observer, or keeps both for the life of the program).

#include <cstdint>

#include "system/search/FileSearchIndex.h"

namespace velmarin {

class AppModel;

std::uint64_t keepSearchIndexWithAccount(AppModel& model, platform::FileSearchIndex& index);

}  // namespace velmarin
