// A planner sheet drawn as a one-page PDF: DejaVu Sans for every text (bold
// for headings and day numbers), hairlines for the grid, greys for weekends
// and today.
#pragma once

#include <string>

#include "velcal/planner_layout.h"

namespace veltrano::velcal {

// The proportions of the face the sheet is drawn in, as the layout needs them.
FaceProportions PlannerFace();
std::string PlannerPdf(const PlannerSheet& sheet);

}  // namespace veltrano::velcal
