/* The interface header must compile as plain C: this file is built by the C compiler. Each entry
** point is taken as a pointer of its exact type, so a changed name or parameter fails the build. */
#include "ffi/velmarin.h"

struct velmarin_entry_points {
    char* (*init_db)(const char*);
    char* (*calculate_fsrs)(uint8_t, uint32_t, float, float, float);
    char* (*vault_upsert)(const char*, const char*, const char*, const char*, const char*, const char*,
                          const char*);
    char* (*vault_review)(const char*, const char*, const char*, const char*, uint8_t, double);
    char* (*vault_apply)(const char*, const char*, const char*);
    char* (*vault_delete)(const char*, const char*);
    char* (*vault_due)(const char*, const char*, uint32_t, double);
    char* (*conjugate)(const char*, const char*, const char*);
    void (*free_string)(char*);
    char* (*vault_progress)(double, const double*, uint32_t, uint32_t);
    char* (*vault_review_logged)(const char*, const char*, const char*, const char*, uint8_t, double, const char*,
                                 const char*);
    char* (*vault_logs)(void);
    char* (*vault_logs_remove)(const char*);
};

const struct velmarin_entry_points velmarin_entry_points_as_c = {
    velmarin_init_db,     velmarin_calculate_fsrs, velmarin_vault_upsert,
    velmarin_vault_review, velmarin_vault_apply,   velmarin_vault_delete,
    velmarin_vault_due,    velmarin_conjugate,     velmarin_free_string,
    velmarin_vault_progress, velmarin_vault_review_logged, velmarin_vault_logs,
    velmarin_vault_logs_remove,
};
