/*
** velmarin.h: the C interface of the native study core.
**
** The core owns the learner's vault (one SQLite file of study items and their
** memory states), the FSRS scheduling step and the verb conjugator. Thirteen
** entry points reach it. Twelve answer with one JSON text, the envelope
**
**     {"success":true,"data":<the result>,"error":null}
**     {"success":false,"data":null,"error":"<the message>"}
**
** written compactly with the keys in that order. Nothing is reported in any
** other way and nothing unwinds into the caller.
**
** Texts. Every text argument is a NUL-terminated UTF-8 string that the caller
** owns and keeps valid for the duration of the call; the core only reads it
** and keeps no reference after returning. A required text that is NULL or not
** valid UTF-8 answers an error envelope; an optional one is then treated as
** absent.
**
** Answers. Every entry point but velmarin_free_string returns a newly allocated
** NUL-terminated UTF-8 string, never NULL. The caller owns it and releases it
** exactly once with velmarin_free_string, never with free().
**
** Times cross the interface as seconds since 1970-01-01 00:00:00 UTC in a
** double. The core truncates toward zero to whole seconds; NaN counts as 0 and
** a value outside the range of dates gives 1970-01-01 00:00:00.
**
** Threads. Any entry point may be called from any thread. The vault
** operations (upsert, the reviews, the logs, apply, delete, due, progress) and the swap inside
** velmarin_init_db serialise on one process-wide lock. velmarin_calculate_fsrs
** and velmarin_conjugate take no lock and share no state.
**
** Before the first successful velmarin_init_db no vault is held, and every vault
** operation answers
**     {"success":false,"data":null,"error":"Vault not initialized — call velmarin_init_db first"}
** (the dash is an em dash, U+2014).
*/
#ifndef VELMARIN_FFI_VELMARIN_H
#define VELMARIN_FFI_VELMARIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* velmarin_init_db: open (creating and migrating as needed) the vault at db_path
** and make it the process's vault.
** db_path: required; NULL or invalid UTF-8 answers "Invalid db_path pointer".
** data is the string "Database initialized successfully".
** A file that cannot be opened or prepared answers "Failed to open vault: "
** followed by the reason; the vault held before stays held and usable.
** A later successful call replaces (and closes) the vault held before, also
** when the path is the same. There is no call that closes the vault.
** The file is opened before the lock is taken, so a slow open does not block
** other vault calls; of two concurrent calls the one that swaps last wins.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread. */
char* velmarin_init_db(const char* db_path);

/* velmarin_calculate_fsrs: one FSRS-6 scheduling step on the arguments alone,
** with the default weights, desired retention 0.9 and maximum interval 36500.
** rating: 1 again, 2 hard, 3 good, 4 easy; anything else answers
** "Rating must be between 1 and 4".
** reps: 0 means a card never reviewed: stability and difficulty are ignored;
** so are they when either is NaN (no memory is known).
** stability (days), difficulty (1 to 10): the state before this review.
** elapsed_days: days since the last review; below 1 the same-day rule applies.
** data is {"stability":s,"difficulty":d,"interval_days":n,"fsrs_state":k}:
** s a finite single-precision number of days, d in 1..10, n in 1..36500,
** k 2 after rating 1 and 1 otherwise.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; takes no lock and needs no vault. */
char* velmarin_calculate_fsrs(uint8_t rating, uint32_t reps, float stability,
                              float difficulty, float elapsed_days);

/* velmarin_vault_upsert: insert a study item if it is not in the vault yet.
** item_type, item_key: required; NULL or invalid UTF-8 answers
** "item_type/item_key null". item_type is one of vocab, kanji, grammar.
** term_display: optional; absent means item_key.
** reading, meaning_vi: optional; absent or blank is stored as NULL.
** han_viet: optional; absent is stored as NULL.
** level: optional but needed: absent or blank answers
** "save_new_item: level rỗng".
** data is true when a row was inserted, false when the item existed; an existing
** item is never changed by this call. A validation or database failure answers
** "save_new_item: " followed by the reason.
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_upsert(const char* item_type, const char* item_key,
                            const char* term_display, const char* reading,
                            const char* han_viet, const char* meaning_vi,
                            const char* level);

/* velmarin_vault_review: record one review of an item and reschedule it.
** item_type, item_key: required ("item_type/item_key null"), checked first.
** term_display, level: optional; used only when the item is missing and is
** inserted first: term_display then defaults to item_key, an absent or blank
** level to "N5". An insertion failure answers "auto-upsert: " and the reason.
** rating: 1 to 4, else "Rating must be between 1 and 4".
** now_unix: the time of the review (see Times above).
** data is the FSRS step's result, as for velmarin_calculate_fsrs. An item
** inserted before a failing review stays inserted.
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_review(const char* item_type, const char* item_key,
                            const char* term_display, const char* level,
                            uint8_t rating, double now_unix);

/* velmarin_vault_review_logged: velmarin_vault_review, and the review's log
** written in the same transaction, so the file holds both or neither whenever
** the process ends. The log waits in the vault until velmarin_vault_logs_remove.
** log_id, log_item_key: required ("log_id/log_item_key null"): the log's
** identifier and the card's item key as the caller's sync queue names it. A log
** whose id the vault holds already is not written again (the review is).
** The log keeps now_unix with its fraction.
** Otherwise as velmarin_vault_review. */
char* velmarin_vault_review_logged(const char* item_type, const char* item_key,
                                   const char* term_display, const char* level,
                                   uint8_t rating, double now_unix,
                                   const char* log_id, const char* log_item_key);

/* velmarin_vault_logs: the logs written by velmarin_vault_review_logged and not
** yet removed, oldest first.
** data is an array of {"id","item_key","rating","reviewed_unix"}.
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_logs(void);

/* velmarin_vault_logs_remove: removes the logs named by ids_json, a JSON array
** of id strings (anything else answers "invalid ids_json"); ids the vault does
** not hold are no error. data is the number of logs removed.
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_logs_remove(const char* ids_json);

/* velmarin_vault_apply: apply a memory state synced from the server.
** item_type, item_key: required ("item_type/item_key null").
** state_json: required; a JSON object with "stability", "difficulty" (numbers
** within single precision), "fsrs_state" (an integer), "reps", "lapses"
** (non-negative integers), "due_unix", "updated_unix" (numbers) and optionally
** "last_review_unix" (number or null), in any order, unknown members ignored;
** or the same eight values as an array in that order. NULL, invalid UTF-8, a
** duplicate or missing member, a wrong type, a fraction in an integer, a
** negative count or trailing text answers "invalid state_json".
** A missing item is inserted first (display text item_key, level "N5").
** data is true when the state was written, false when the local row was
** changed at the same time as the state or later (the local row wins). A row
** never changed since it was inserted on this device takes the state whatever
** its insertion time. An object may add "wins_same_time": true (the sender
** holds every change made to the row here): the state then also replaces a
** row changed in the same second; any other value of it is invalid.
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_apply(const char* item_type, const char* item_key,
                           const char* state_json);

/* velmarin_vault_delete: remove one study item.
** item_type, item_key: required; NULL or invalid UTF-8 answers
** "item_type/item_key null".
** data is true when a row was deleted, false when none matched (not an error).
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_delete(const char* item_type, const char* item_key);

/* velmarin_vault_due: list the items due at now_unix.
** level, item_type: optional filters; absent means no filter.
** limit: the most items answered; 0 means no limit. Only answered items
** count: a limit is filled with readable rows while the vault has them.
** now_unix: items whose next review is at or before this time are due.
** data is an array (possibly empty), next review ascending then insertion
** order, of {"item_type","item_key","term_display","reading","han_viet",
** "meaning_vi","level","stability","difficulty","reps","lapses","fsrs_state",
** "due_unix","last_review_unix"}; reading, han_viet, meaning_vi and
** last_review_unix may be null; stability and difficulty are 0 for an item
** never reviewed. A row that cannot be read in full (a stored time that
** cannot be read, a text that is not UTF-8, a value of another type) is left
** out and logged; it never fails the listing.
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_due(const char* level, const char* item_type,
                         uint32_t limit, double now_unix);

/* velmarin_vault_progress: figures over every item of the vault, counted
** where the vault is, without listing the items.
** now_unix: the time the figures are taken at (see Times above).
** day_starts: the first moments of the days after the day of now_unix (see
** Times above), ascending; equal neighbours are allowed. day_count of them.
** NULL with a day_count of 0 counts every item on one day; NULL with another
** count, or a start earlier than the one before it, answers
** "invalid day_starts".
** weak_limit: the most weak items answered; 0 answers none.
** data is {"total","learned","due_now","by_state","learned_by_level",
** "due_forecast","weak_items"}: total the items; learned those reviewed at
** least once; due_now those whose next review is at or before now_unix;
** by_state an array of [state, count] pairs, state ascending, states that no
** item is in left out; learned_by_level an array of [level, count] pairs of
** learned items, level texts in byte order, levels without a learned item left
** out; due_forecast day_count + 1 counts, where an item counts on the day of
** the last start at or before its next review (on day 0 before the first
** start, overdue items included; on the last day from the last start on);
** weak_items at most weak_limit items with a lapse, most lapses first, then
** fewest reviews, then as velmarin_vault_due orders them, each an element as
** velmarin_vault_due writes it. An item that velmarin_vault_due would leave
** out as unreadable is left out of every figure.
** Before velmarin_init_db succeeds: the "Vault not initialized" error envelope.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; serialised with the other vault calls. */
char* velmarin_vault_progress(double now_unix, const double* day_starts,
                              uint32_t day_count, uint32_t weak_limit);

/* velmarin_conjugate: conjugate a Japanese verb.
** expression, reading: required; NULL or invalid UTF-8 answers
** "expression/reading null".
** pos_json: required; a JSON array of part-of-speech tag strings ("v5k",
** "v1", "vs-i", ...); anything else answers "invalid pos_json".
** data is {"group":g,"forms":[{"name","expression","reading"},...]}, or null
** when the tags name no verb group that can be conjugated.
** Returns new UTF-8 JSON, never NULL; release once with velmarin_free_string.
** Any thread; takes no lock and needs no vault. */
char* velmarin_conjugate(const char* expression, const char* reading,
                         const char* pos_json);

/* velmarin_free_string: release an answer of the entry points above.
** s: a string returned by another entry point and not yet released, or NULL
** (then nothing happens). Anything else, or releasing twice, is undefined.
** Any thread. */
void velmarin_free_string(char* s);

#ifdef __cplusplus
}
#endif

#endif /* VELMARIN_FFI_VELMARIN_H */
