/*
 * Compares a DialogEntries record with the limits of the calculation and reports a broken limit in
 * a message box. The checks read the entries without changing them and keep no state, so they need
 * no order among themselves. Radii are first turned into size parameters by radiusSizeParam and
 * then held to the same limits as a directly entered X, while both range checks count their sizes
 * through rangeSizeCount.
 */
#include "entry_checks.h"

#include <cfloat>
#include <cmath>
#include <string_view>

namespace orvane {

namespace {

constexpr long double TwoPi = 6.283185307179586476925286766559005768L;

// The limits are floats on purpose: 0.01f is about 0.00999999978, so an entry of 0.01 compared
// with a wider 0.01 would be refused.
constexpr float SizeParamLow = 0.01f;
constexpr float SizeParamHigh = 400.0f;
constexpr long double MaxSizeCount = 101;

// Returning false lets a check show its message and give its result in one statement.
bool fail(MessageOwner& dialog, std::string_view text, std::string_view caption)
{
    dialog.messageBox(text, caption, MessageStyle::Ok);
    return false;
}

// Rounds to single precision; magnitudes beyond the single range become infinities, as the
// hardware conversion gives them.
float toSingle(long double value)
{
    // Converting a value outside the float range is undefined in C++, so it is caught before the
    // cast. NaN fails this comparison and passes through the cast as NaN.
    if (std::fabs(value) > static_cast<long double>(FLT_MAX))
        return std::signbit(value) ? -HUGE_VALF : HUGE_VALF;
    return static_cast<float>(value);
}

// NaN fails both comparisons and infinity the upper one, so whatever toSingle returns can be
// judged here.
bool usableSizeParam(float x) { return x >= SizeParamLow && x <= SizeParamHigh; }

constexpr std::string_view SizeCountMessage = "Cannot handle fewer than 1 or more than 101 sizes";
constexpr std::string_view SizeCountCaption = " Sorry !";
constexpr std::string_view RadiusMessage = "Radius value is out of usable range!";
constexpr std::string_view RadiusCaption = "Radius Value Check";
constexpr std::string_view RefIndexCaption = "Refractive Index Check";

} // namespace

std::optional<std::int16_t> rangeSizeCount(float first, float last, float step)
{
    // Only a step of 0 cannot divide; a negative one counts like any other (2 down to 1 in
    // steps of -1 gives 2), and the checks of the step and the range name what is wrong.
    if (step == 0 || std::isnan(step))
        return std::nullopt;
    // Widening before the subtraction keeps the quotient from being rounded to single. For (1, 2,
    // 0.1) it is about 9.99999985 and truncates to 9, giving 10 sizes; in single precision it
    // would round to 10 and give 11.
    const long double quotient =
        (static_cast<long double>(last) - static_cast<long double>(first)) /
        static_cast<long double>(step);
    // Trunc(q) + 1 lies in 1..101 exactly when -1 < q < 101; NaN fails both.
    if (!(quotient > -1 && quotient < MaxSizeCount))
        return std::nullopt;
    // Truncation is toward zero, so a quotient of -0.5 still counts as one size. The test above
    // keeps the result small enough for 16 bits.
    return static_cast<std::int16_t>(std::trunc(quotient) + 1);
}

// The callers here rule out a wavelength of 0 first. Radius 15 at wavelength 0.55 gives about
// 171.4.
float radiusSizeParam(float radius, float wavelength)
{
    return toSingle(TwoPi * static_cast<long double>(radius) /
                    static_cast<long double>(wavelength));
}

bool checkSizeParam(MessageOwner& dialog, const DialogEntries& entries)
{
    if (usableSizeParam(entries.entryX))
        return true;
    return fail(dialog, "Cannot handle X < 0.01 or X > 400.", " Sorry !");
}

bool checkRadius(MessageOwner& dialog, const DialogEntries& entries)
{
    // No size parameter exists for a wavelength of 0; checkWavelength names that fault. A
    // negative wavelength gives a negative size parameter, which is refused here.
    if (entries.entryWavelength == 0)
        return true;
    if (usableSizeParam(radiusSizeParam(entries.entryRadius, entries.entryWavelength)))
        return true;
    return fail(dialog, RadiusMessage, RadiusCaption);
}

bool checkXMin(MessageOwner& dialog, const DialogEntries& entries)
{
    if (entries.entryXMin >= SizeParamLow)
        return true;
    return fail(dialog, "X-min must be at least 0.01!", "X-min Check");
}

bool checkXMax(MessageOwner& dialog, const DialogEntries& entries)
{
    // The result is collected rather than returned at once so that the second test also runs:
    // X-min 450 with X-max 420 shows both messages.
    bool pass = true;
    // The negated form makes a NaN fail, which a plain > test would let through.
    if (!(entries.entryXMax <= SizeParamHigh))
        pass = fail(dialog, "This version limited to X-max <= 400.0", "X-max Check");
    if (!(entries.entryXMax >= entries.entryXMin))
        pass = fail(dialog, "X-max must be larger than X-min!", "X-max < Xmin Check");
    return pass;
}

bool checkXStep(MessageOwner& dialog, const DialogEntries& entries)
{
    // This is what refuses a negative step, since rangeSizeCount accepts one when the range falls.
    if (entries.entryXStep > 0)
        return true;
    return fail(dialog, "X increment must be > 0", "X Incrment Check");
}

bool checkWavelength(MessageOwner& dialog, const DialogEntries& entries)
{
    if (entries.entryWavelength > 0)
        return true;
    return fail(dialog, "Wavelength must not be zero or negative!", " Wavelength Check ");
}

bool checkRefIndexReal(MessageOwner& dialog, const DialogEntries& entries)
{
    if (entries.entryM > 0)
        return true;
    return fail(dialog, "Real part of refractive index must be > 0!", RefIndexCaption);
}

bool checkRefIndexImag(MessageOwner& dialog, const DialogEntries& entries)
{
    if (entries.entryK >= 0)
        return true;
    return fail(dialog, "Imag. part of refractive index must be > 0!", RefIndexCaption);
}

bool checkSizeCount(MessageOwner& dialog, const DialogEntries& entries)
{
    if (rangeSizeCount(entries.entryXMin, entries.entryXMax, entries.entryXStep))
        return true;
    return fail(dialog, SizeCountMessage, SizeCountCaption);
}

bool checkRadiusCount(MessageOwner& dialog, const DialogEntries& entries)
{
    // Only the presence of a count matters here. The start-up range 1 to 10 by 0.5 has quotient
    // 18, hence 19 sizes.
    if (rangeSizeCount(entries.entryRMin, entries.entryRMax, entries.entryRStep))
        return true;
    return fail(dialog, SizeCountMessage, SizeCountCaption);
}

bool checkRadiusRange(MessageOwner& dialog, const DialogEntries& entries)
{
    const std::optional<std::int16_t> count =
        rangeSizeCount(entries.entryRMin, entries.entryRMax, entries.entryRStep);
    if (entries.entryWavelength == 0 || !count)
        return true;
    // The loop ends at the first refused radius, so at most one message appears. From 1 by 0.5 at
    // wavelength 0.1, i = 12 gives radius 6.5 and a size parameter near 408, which is refused.
    for (int i = 1; i <= *count; ++i) {
        // The radius exactly as the run forms it.
        const float radius = toSingle(static_cast<long double>(i - 1) * entries.entryRStep +
                                      static_cast<long double>(entries.entryRMin));
        if (!usableSizeParam(radiusSizeParam(radius, entries.entryWavelength)))
            return fail(dialog, RadiusMessage, RadiusCaption);
    }
    return true;
}

} // namespace orvane
