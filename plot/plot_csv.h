#pragma once

// The plotted data as a table: a column of the x values, then one column per curve, one row
// per x value of any curve (a curve without a point at that x leaves its cell empty). The
// header names the x axis and each curve's quantity, unit and inputs. Numbers are the shortest
// texts that read back as the plotted doubles, written without regard to the locale; lines end
// in LF.
//   x,qext m=1.33 k=0 medium=1,qsca m=1.33 k=0 medium=1
//   1,0.2099..,0.2099..

#include <string>

#include "plot/plot_compute.h"

namespace orvane::plot {

// separator ',' for a CSV file (the header cells hold no commas), '\t' for the clipboard.
std::string plotTable(const PlotData& data, char separator = ',');

} // namespace orvane::plot
