// Right dihedra: for each direction, the share of the faults whose
// compressional dihedron holds it.
//
// A fault's plane and its auxiliary plane (normal u) cut space into four
// dihedra; a direction d lies in a compressional one, the pair holding P,
// when (d . n)(d . u) < 0 (n and u as in pt_axes.h). A direction on either
// plane is in neither. Where every fault compresses, sigma1 should lie;
// where none does, sigma3.
#pragma once

#include "common/geometry.h"
#include "kinematics/pt_axes.h"

#include <atomic>
#include <optional>
#include <vector>

namespace tarsel::kinematics {

// Directions over the lower hemisphere, each the centre of a cell of about
// one square degree: rings one degree wide from the vertical, each cut into
// cells of equal area, so that the cells of the whole grid nearly are.
struct HemisphereGrid {
    std::vector<geometry::Vector> directions;
    std::vector<double> shares; // each cell's share of the hemisphere; they sum to 1
};
HemisphereGrid hemisphere_grid();

// The percentage of the faults compressing along d, 0 with none.
double compressional_percent(const std::vector<HangingWallSlip>& faults, geometry::Vector d);

// The same for each direction, in single precision (a direction within
// about 1e-6 of a fault's planes may be counted either way). threads: 0
// for one per core. stop, when set, ends it by Stopped (common/stop.h)
// between its passes over the faults.
std::vector<double> compressional_percents(const std::vector<HangingWallSlip>& faults,
                                           const std::vector<geometry::Vector>& directions, int threads = 0,
                                           const std::atomic<bool>* stop = nullptr);

// The cells where every fault compresses, or none does: their share of the
// hemisphere and their centre, the axial mean of their directions.
struct Region {
    double share = 0.0;
    geometry::Vector centre;
};

struct RightDihedra {
    HemisphereGrid grid;
    std::vector<double> percent; // per direction of the grid
    std::optional<Region> full, empty;
    double max_percent = 0.0, min_percent = 0.0;
};
RightDihedra right_dihedra(const std::vector<HangingWallSlip>& faults, int threads = 0,
                           const std::atomic<bool>* stop = nullptr);

} // namespace tarsel::kinematics
