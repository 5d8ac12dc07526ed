#pragma once
// withSnapshotSurfaces: the root model's snapshot seams (PassiveSurfaces::snapshotCards and
// ::writeSnapshot) filled with PassiveSnapshot's read and write; the other members stay as given.
// The application installs the result with AppModel::setPassiveSurfaces when passive learning starts.
// Thread safety: the functions answered run the file work on the calling thread (the main actor).

#include "passive/PassiveSurfaces.h"

namespace velmarin {

PassiveSurfaces withSnapshotSurfaces(PassiveSurfaces surfaces);

}  // namespace velmarin
