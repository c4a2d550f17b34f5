// Surface queries. For now only the drag-box preparation that opening a
// surface calls, without a body: nothing asks the boxes for overlaps yet.
#include "engine/physics/surface_query.h"

void SrfBoxPrepare(DragBox*)
{
}
