#pragma once

// A material's refractive index n - ik against the wavelength, read from a table, for
// wavelength scans of homogeneous or layered spheres and of size distributions.
//
// The table is CSV text: lines starting with '#' and blank lines are skipped; the first other
// line is the header, which names the columns wavelength, n and k in any order, the wavelength
// with its unit as wavelength_UNIT or wavelength (UNIT), the unit one of nm, um, mm, cm, m
// (micron and µm mean um); then one row per wavelength, each field a number, the wavelengths
// strictly increasing, n > 0, k >= 0:
//   # water, made-up values
//   wavelength_um,n,k
//   0.40,1.339,0
//   0.55,1.333,1.96e-9
// Between two rows n and k are interpolated linearly in the wavelength; at a row they are its
// values exactly; outside the table's range the index is refused, not extrapolated.

#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The library hides its internal symbols; what this header declares is its interface.
#pragma GCC visibility push(default)
namespace orvane::mie {

// A table that could not be read, and why: the line (from 1; 0 for the whole table) and a
// message that names it: "line 7: the wavelength 0.5 repeats the one of line 6".
struct IndexTableError
{
    long line = 0;
    std::string message;
};

class IndexTable
{
public:
    // Reads a table from text (name, the file's name, only for the messages); nullopt with
    // error set when it cannot be read.
    static std::optional<IndexTable> parse(std::istream& text, IndexTableError& error);
    // Reads the table in file path; a file that cannot be opened or read is an error too.
    static std::optional<IndexTable> read(const std::string& path, IndexTableError& error);

    // The unit of the wavelengths as the header names it ("um" for micron and µm too), and how
    // many metres it is (1e-6 for um).
    const std::string& unit() const noexcept { return m_unit; }
    double unitInMetres() const noexcept { return m_unitInMetres; }
    double firstWavelength() const noexcept { return m_wavelength.front(); }
    double lastWavelength() const noexcept { return m_wavelength.back(); }
    std::span<const double> wavelengths() const noexcept { return m_wavelength; }
    std::span<const double> n() const noexcept { return m_n; }
    std::span<const double> k() const noexcept { return m_k; }

    // n and k at wavelength (in the table's unit), linear between rows; false (n and k
    // unchanged) outside the range or for a wavelength that is no finite number.
    bool at(double wavelength, double& n, double& k) const noexcept;
    // The message for a wavelength at() refuses: "the wavelength 0.3 lies outside the table's
    // range 0.4 to 0.7 um".
    std::string outsideMessage(double wavelength) const;

private:
    std::string m_unit;
    double m_unitInMetres = 1.0;
    std::vector<double> m_wavelength, m_n, m_k;
};

// How many metres a wavelength unit is: "nm" -> 1e-9, "um", "micron", "µm" -> 1e-6, "mm",
// "cm", "m"; nullopt for another name.
std::optional<double> wavelengthUnitInMetres(std::string_view unit) noexcept;

} // namespace orvane::mie
#pragma GCC visibility pop
