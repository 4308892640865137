/*
 * Builds one text table from curves that may be sampled at different x values, by merging those
 * values and then moving one cursor per curve down the rows.
 */
#include "plot/plot_csv.h"

#include <algorithm>
#include <cmath>

#include "plot/json_value.h"

namespace orvane::plot {

namespace {

// Blanks replace whatever would end the cell or row or open a quote, so the headers need no
// quoting.
std::string cleanHeader(std::string text, char separator)
{
    for (char& c : text)
        if (c == separator || c == '\n' || c == '\r' || c == '"')
            c = ' ';
    return text;
}

} // namespace

std::string plotTable(const PlotData& data, char separator)
{
    // The x values of every curve, once each, in order.
    std::vector<double> xs;
    for (const Curve& c : data.curves)
        xs.insert(xs.end(), c.x.begin(), c.x.end());
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());

    std::string out = cleanHeader(data.xTitle, separator);
    for (const Curve& c : data.curves) {
        out += separator;
        out += cleanHeader(c.header, separator);
    }
    out += '\n';

    // Each curve's x values are sorted: walk them side by side with xs.
    std::vector<std::size_t> at(data.curves.size(), 0);
    for (const double x : xs) {
        out += formatNumber(x);
        for (std::size_t i = 0; i < data.curves.size(); ++i) {
            const Curve& c = data.curves[i];
            out += separator;
            // Exact == works because xs holds copies of these doubles. A non-finite y leaves its
            // cell empty but still moves the cursor, or the rest of the column would stay empty.
            if (at[i] < c.x.size() && c.x[at[i]] == x) {
                const double y = c.y[at[i]];
                if (std::isfinite(y))
                    out += formatNumber(y);
                ++at[i];
            }
        }
        out += '\n';
    }
    return out;
}

} // namespace orvane::plot
