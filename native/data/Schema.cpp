/*
 * Holds the SQLite schema as SQL text constants, each holding one table or a batch of tables,
 * indexes and seed rows. Every statement is CREATE ... IF NOT EXISTS or INSERT OR IGNORE, so
 * running a constant again leaves existing tables and rows as they are. The batches contain
 * several statements separated by semicolons, so a call that compiles only one statement would
 * leave the rest unrun. Most tables carry a user_id defaulting to 'default_user', which gives each
 * user its own rows.
 */
#include "data/Schema.h"

namespace velmarin::native::schema {

// Saved items. The UNIQUE rule allows one row per user_id, item_type and item_key, so saving the
// same item twice conflicts instead of adding a duplicate. A new row starts with interval 1.0 and
// zero repetitions. Its next_review is CURRENT_TIMESTAMP, SQLite's UTC 'YYYY-MM-DD HH:MM:SS' text,
// so it is due at once. level falls back to 'N3' when no value is given.
const char* const kUserSavedItems = R"sql(
CREATE TABLE IF NOT EXISTS user_saved_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id TEXT DEFAULT 'default_user',
    item_type TEXT NOT NULL,
    item_key TEXT NOT NULL,
    term_display TEXT NOT NULL,
    reading TEXT,
    han_viet TEXT,
    meaning_vi TEXT,
    level TEXT DEFAULT 'N3',
    note TEXT,
    source_sentence TEXT,
    srs_interval REAL DEFAULT 1.0,
    repetition_count INTEGER DEFAULT 0,
    next_review TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    UNIQUE(user_id, item_type, item_key)
);)sql";

// One settings row per user, keyed by user_id. The defaults switch cards on, show one every 15
// minutes up to 20 a day in 'topRight', and set focus hours from 8 to 22. pause_until and
// last_presented_at stay NULL until written, while today_count and today_date start at 0 and ''.
const char* const kPassiveSettings = R"sql(
CREATE TABLE IF NOT EXISTS passive_settings (
    user_id TEXT PRIMARY KEY DEFAULT 'default_user',
    enabled INTEGER NOT NULL DEFAULT 1,
    interval_minutes INTEGER NOT NULL DEFAULT 15,
    daily_card_limit INTEGER NOT NULL DEFAULT 20,
    card_position TEXT NOT NULL DEFAULT 'topRight',
    auto_play_sound INTEGER NOT NULL DEFAULT 1,
    skip_when_app_focused INTEGER NOT NULL DEFAULT 1,
    focus_start_hour INTEGER NOT NULL DEFAULT 8,
    focus_end_hour INTEGER NOT NULL DEFAULT 22,
    pause_until TIMESTAMP,
    last_presented_at TIMESTAMP,
    today_count INTEGER NOT NULL DEFAULT 0,
    today_date TEXT NOT NULL DEFAULT ''
);)sql";

// Seeds the default user's row with the column defaults, so it must run after kPassiveSettings. On
// later runs the primary-key conflict is ignored, which keeps any settings already stored.
const char* const kPassiveSettingsRow = "INSERT OR IGNORE INTO passive_settings (user_id) VALUES ('default_user')";

// Curriculum tables cover courses, their lessons and lesson items, enrollment, per-lesson
// progress, daily counters, a frequency list and key-value meta. A lesson item's key includes
// lesson_no, so one item can sit in several lessons but only once in each. curriculum_item_lookup
// finds those lessons from the item, and curriculum_item_by_lesson lists a lesson's items in slot
// order. Enrollment starts at lesson 1 in 'sequential' mode, and progress starts 'locked'.
// datetime('now') defaults are UTC text. The last two indexes are on user_saved_items, so that
// table must exist before this batch runs.
const char* const kCurriculumBatch = R"sql(
CREATE TABLE IF NOT EXISTS curriculum_course (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    course_id TEXT NOT NULL,
    level TEXT NOT NULL,
    title_vi TEXT NOT NULL,
    lesson_count INTEGER NOT NULL,
    slot_count INTEGER NOT NULL,
    config_hash TEXT NOT NULL,
    corpus_stamp TEXT NOT NULL,
    build_digest TEXT NOT NULL,
    builder_version INTEGER NOT NULL,
    built_at TEXT NOT NULL DEFAULT (datetime('now')),
    frozen INTEGER NOT NULL DEFAULT 0,
    coverage_note_vi TEXT,
    PRIMARY KEY (user_id, course_id)
);
CREATE TABLE IF NOT EXISTS curriculum_lesson (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    course_id TEXT NOT NULL,
    lesson_no INTEGER NOT NULL,
    study_no INTEGER,
    kind TEXT NOT NULL,
    block_no INTEGER NOT NULL,
    title_vi TEXT NOT NULL,
    n_vocab INTEGER NOT NULL DEFAULT 0,
    n_kanji INTEGER NOT NULL DEFAULT 0,
    n_grammar INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, course_id, lesson_no)
);
CREATE TABLE IF NOT EXISTS curriculum_lesson_item (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    course_id TEXT NOT NULL,
    lesson_no INTEGER NOT NULL,
    item_type TEXT NOT NULL,
    item_key TEXT NOT NULL,
    disambiguator TEXT NOT NULL DEFAULT '',
    slot INTEGER NOT NULL,
    tier TEXT NOT NULL DEFAULT 'A',
    role TEXT NOT NULL DEFAULT 'new',
    display_tier TEXT NOT NULL DEFAULT 'vi',
    content_hash TEXT NOT NULL,
    corpus_id INTEGER,
    PRIMARY KEY (user_id, course_id, lesson_no, item_type, item_key)
);
CREATE INDEX IF NOT EXISTS curriculum_item_lookup ON curriculum_lesson_item (user_id, item_type, item_key);
CREATE INDEX IF NOT EXISTS curriculum_item_by_lesson ON curriculum_lesson_item (user_id, course_id, lesson_no, slot);
CREATE TABLE IF NOT EXISTS user_course_enrollment (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    course_id TEXT NOT NULL,
    enrolled_at TEXT NOT NULL DEFAULT (datetime('now')),
    current_lesson INTEGER NOT NULL DEFAULT 1,
    unlock_mode TEXT NOT NULL DEFAULT 'sequential',
    active INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (user_id, course_id)
);
CREATE TABLE IF NOT EXISTS user_lesson_progress (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    course_id TEXT NOT NULL,
    lesson_no INTEGER NOT NULL,
    state TEXT NOT NULL DEFAULT 'locked',
    items_introduced INTEGER NOT NULL DEFAULT 0,
    introduced_at TEXT,
    completed_at TEXT,
    last_studied_at TEXT,
    PRIMARY KEY (user_id, course_id, lesson_no)
);
CREATE TABLE IF NOT EXISTS user_daily_counters (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    day TEXT NOT NULL,
    new_count INTEGER NOT NULL DEFAULT 0,
    review_count INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, day)
);
CREATE TABLE IF NOT EXISTS curriculum_vocab_freq (
    expression TEXT NOT NULL PRIMARY KEY,
    sent_freq INTEGER NOT NULL,
    corpus_stamp TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS curriculum_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS usi_due ON user_saved_items (user_id, next_review);
CREATE INDEX IF NOT EXISTS usi_origin ON user_saved_items (user_id, origin_course_id, origin_lesson_no);
)sql";

// Rule groups and their members. A member row is keyed by user, group_key, item_type and item_key,
// so one item can belong to several groups but only once to each. cri_by_batch lists a group's
// members by batch_index, then slot. crg_by_axis finds a user's groups on one axis, and its
// retired column lets a lookup keep or skip retired groups.
const char* const kRuleBatch = R"sql(
CREATE TABLE IF NOT EXISTS curriculum_rule_group (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    -- trục cộng khoá tự nhiên, ví dụ han_viet:hải; không bao giờ là số thứ tự dòng
    group_key TEXT NOT NULL,
    axis TEXT NOT NULL,
    natural_key TEXT NOT NULL,
    label_vi TEXT NOT NULL,
    -- 'predicts' hoặc 'grouping_only'
    claim TEXT NOT NULL,
    claim_vi TEXT NOT NULL,
    -- bốn cột đo dưới đây là NULL đúng khi claim là 'grouping_only'
    accuracy REAL,
    n_measured INTEGER,
    control REAL,
    control_vi TEXT,
    corpus_rev TEXT,
    -- băm của tập thành viên; đổi nghĩa là có thành viên mới, không phải đặt lại lịch ôn
    content_rev TEXT NOT NULL,
    n_members INTEGER NOT NULL DEFAULT 0,
    n_exceptions INTEGER NOT NULL DEFAULT 0,
    -- nhóm biến mất khỏi bản dựng mới vẫn giữ dòng, để khoá của nó không bao giờ bị trao cho nhóm khác
    retired INTEGER NOT NULL DEFAULT 0,
    built_at TEXT NOT NULL DEFAULT (datetime('now')),
    PRIMARY KEY (user_id, group_key)
);
CREATE TABLE IF NOT EXISTS curriculum_rule_item (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    group_key TEXT NOT NULL,
    item_type TEXT NOT NULL,
    item_key TEXT NOT NULL,
    slot INTEGER NOT NULL,
    batch_index INTEGER NOT NULL,
    is_exception INTEGER NOT NULL DEFAULT 0,
    note_vi TEXT,
    PRIMARY KEY (user_id, group_key, item_type, item_key)
);
CREATE INDEX IF NOT EXISTS cri_lookup ON curriculum_rule_item (user_id, item_type, item_key);
CREATE INDEX IF NOT EXISTS cri_by_batch ON curriculum_rule_item (user_id, group_key, batch_index, slot);
CREATE INDEX IF NOT EXISTS crg_by_axis ON curriculum_rule_group (user_id, axis, retired);
)sql";

// Exposure tracking and study settings. user_item_exposure keeps one row per user and item, with
// its latest showing, today's counts and any hold or retry time, indexed by last_shown_seq,
// hold_until and retry_after. user_encounter_log takes new rows with increasing ids, and
// uel_recent reads them newest first. The batch ends by seeding the default user's
// user_study_settings row, which INSERT OR IGNORE leaves alone once it exists.
const char* const kExposureBatch = R"sql(
CREATE TABLE IF NOT EXISTS user_item_exposure (
    user_id TEXT NOT NULL DEFAULT 'default_user',
    item_type TEXT NOT NULL,
    item_key TEXT NOT NULL,
    last_shown_at TEXT,
    last_shown_seq INTEGER NOT NULL DEFAULT 0,
    last_surface TEXT NOT NULL DEFAULT '',
    last_mode TEXT NOT NULL DEFAULT '',
    last_outcome TEXT NOT NULL DEFAULT '',
    shown_total INTEGER NOT NULL DEFAULT 0,
    day_key TEXT NOT NULL DEFAULT '',
    recall_today INTEGER NOT NULL DEFAULT 0,
    context_today INTEGER NOT NULL DEFAULT 0,
    graded_day TEXT NOT NULL DEFAULT '',
    graded_rating INTEGER,
    retry_after TEXT,
    hold_until TEXT,
    hold_surface TEXT NOT NULL DEFAULT '',
    hold_session TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (user_id, item_type, item_key)
);
CREATE INDEX IF NOT EXISTS uie_recency ON user_item_exposure (user_id, last_shown_seq);
CREATE INDEX IF NOT EXISTS uie_hold ON user_item_exposure (user_id, hold_until);
CREATE INDEX IF NOT EXISTS uie_retry ON user_item_exposure (user_id, retry_after);
CREATE TABLE IF NOT EXISTS user_encounter_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id TEXT NOT NULL DEFAULT 'default_user',
    shown_at TEXT NOT NULL,
    item_type TEXT NOT NULL,
    item_key TEXT NOT NULL,
    surface TEXT NOT NULL,
    mode TEXT NOT NULL,
    outcome TEXT NOT NULL DEFAULT 'hien'
);
CREATE INDEX IF NOT EXISTS uel_recent ON user_encounter_log (user_id, id DESC);
CREATE TABLE IF NOT EXISTS user_study_settings (
    user_id TEXT PRIMARY KEY DEFAULT 'default_user',
    daily_new_limit INTEGER NOT NULL DEFAULT 20,
    cluster_size INTEGER NOT NULL DEFAULT 5,
    phase1_hours INTEGER NOT NULL DEFAULT 6,
    phase2_hours INTEGER NOT NULL DEFAULT 6,
    quiz_enabled INTEGER NOT NULL DEFAULT 1,
    written_form_drill INTEGER NOT NULL DEFAULT 1,
    show_kanji_in_vocab INTEGER NOT NULL DEFAULT 1,
    daily_review_limit INTEGER NOT NULL DEFAULT 120,
    quiz_options INTEGER NOT NULL DEFAULT 4,
    quiz_distractor_scope TEXT NOT NULL DEFAULT 'lesson',
    save_kanji_with_vocab INTEGER NOT NULL DEFAULT 0,
    new_word_source TEXT NOT NULL DEFAULT 'lesson',
    combine_grammar_scope TEXT NOT NULL DEFAULT 'learned',
    interleave_run INTEGER NOT NULL DEFAULT 5,
    hard_floor_items INTEGER NOT NULL DEFAULT 1,
    hard_floor_minutes INTEGER NOT NULL DEFAULT 3,
    min_gap_minutes INTEGER NOT NULL DEFAULT 20,
    min_gap_items INTEGER NOT NULL DEFAULT 6,
    ordinal_window_hours INTEGER NOT NULL DEFAULT 24,
    max_recall_per_day INTEGER NOT NULL DEFAULT 2,
    max_recall_after_miss INTEGER NOT NULL DEFAULT 3,
    max_context_per_day INTEGER NOT NULL DEFAULT 4,
    sibling_gap_items INTEGER NOT NULL DEFAULT 6,
    retry_delay_minutes INTEGER NOT NULL DEFAULT 25,
    hold_minutes INTEGER NOT NULL DEFAULT 20,
    keep_log INTEGER NOT NULL DEFAULT 500,
    fuzz_percent INTEGER NOT NULL DEFAULT 10,
    seeded_from_config INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO user_study_settings (user_id) VALUES ('default_user');
)sql";

// Written in the review's own transaction and removed once the study server has taken the log, so a
// review in the file always has its log somewhere that survives the process, whatever becomes of the
// application's queue file.
const char* const kReviewLogOutbox = R"sql(
CREATE TABLE IF NOT EXISTS review_log_outbox (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    item_key TEXT NOT NULL,
    rating INTEGER NOT NULL,
    reviewed_at REAL NOT NULL
);)sql";

}  // namespace velmarin::native::schema
