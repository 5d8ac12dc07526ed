#pragma once
// Schema: the vault file's CREATE statements. They are part of the file format: the tables,
// columns, types, constraints, defaults and indexes must stay exactly as they are. Every statement
// uses IF NOT EXISTS, so running them on a current file changes nothing.

namespace velmarin::native::schema {

// user_saved_items with its first sixteen columns; the migration adds the rest.
extern const char* const kUserSavedItems;
extern const char* const kPassiveSettings;
extern const char* const kPassiveSettingsRow;
// The three batches run after the migration of user_saved_items, in this order.
extern const char* const kCurriculumBatch;
extern const char* const kRuleBatch;
extern const char* const kExposureBatch;
// The logs of reviews the application has not yet taken into its sync queue.
extern const char* const kReviewLogOutbox;

}  // namespace velmarin::native::schema
