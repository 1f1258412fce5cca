// The rake, as rhr-rake, dipdir-rake and a CSV file's rake column write it.
//
// The rake is Aki and Richards': measured in the plane from the strike
// direction of the right-hand rule (the plane dips to its right), -180 to
// 180, positive reverse, negative normal, 0 sinistral, 180 dextral.
#pragma once

#include "notations/datum.h"

namespace tarsel::notations {

// The datum of a plane given by its right-hand-rule strike and its dip and
// of a rake: the lineation at its lower end, the sense letter chosen by the
// larger of the dip-slip (|sin rake|) and strike-slip (|cos rake|) parts.
Datum datum_of_rake(double strike, double dip, double rake);

} // namespace tarsel::notations
