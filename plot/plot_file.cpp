/*
 * Turns plot settings into JSON text and back, and moves that text to and from disk. Reading runs
 * from readPlotFile through parsePlotFile to a Reader, which walks the JSON and fills the settings
 * section by section, and ends with checkSettings over the result. The first refusal stops the
 * walk and becomes the error, and the settings return to defaults. Sections depend on each other:
 * the sphere comes before the varying input, and the current inputs come before the kept sets,
 * which start as copies of them. Writing uses the same keys, so both halves change together.
 */
#include "plot/plot_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "orvane/mie/distribution_parameters.h"
#include "platform/file_replace.h"
#include "plot/json_value.h"
#include "plot/plot_checks.h"

namespace orvane::plot {

namespace {

// A refusal on the way through the file: the key and the reason.
struct Refusal
{
    std::string key;
    std::string reason;
};

// Its methods share one convention: true means the key was absent or was taken over, false means
// refusal is set. An absent optional key leaves its target as it was, which is how defaults
// survive at the top and how a kept set inherits the current inputs. Targets may be half filled
// after a false, so the caller has to drop them.
class Reader
{
public:
    // Set whenever a method has returned false; parsePlotFile and the keep loop dereference it on
    // that ground without a test.
    std::optional<Refusal> refusal;

    // Returns false in every case so that a caller can write "return refuse(...)" or chain it
    // behind ||. A second call changes nothing: the reason reported is the first one met.
    bool refuse(const std::string& key, std::string reason)
    {
        if (!refusal)
            refusal = Refusal{key, std::move(reason)};
        return false;
    }

    // Every key of object is one of known.
    bool onlyKeys(const JsonValue& object, const std::string& path,
                  std::initializer_list<std::string_view> known)
    {
        // Walks the keys present in the object, not the known ones, so a missing key passes here;
        // the methods that need a key test for it themselves.
        for (const auto& [key, value] : object.members()) {
            bool found = false;
            for (const std::string_view k : known)
                found = found || k == key;
            if (!found)
                return refuse(join(path, keyText(key)), "unknown key");
        }
        return true;
    }

    // A key from the file as a refusal names it, on one line and shortened as messageText
    // does: as it is when it is a word ("colour"), else in quotes ("", ": x").
    static std::string keyText(std::string_view key)
    {
        // The ranges are spelled out because std::isalnum depends on the locale and is undefined
        // for negative char values, which bytes of UTF-8 text can be. An empty key is no word and
        // comes out as a pair of quotes.
        const bool word = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-';
        });
        if (word)
            return messageText(key);
        // The quotes go on after messageText has shortened the key, so the closing one is never
        // cut off.
        std::string quoted = messageText(key);
        quoted.insert(quoted.begin(), '"');
        quoted.push_back('"');
        return quoted;
    }

    // An empty path stands for the root, or for the top of a kept set, and adds no dot: "" and
    // "grid" give "grid", "sphere" and "m" give "sphere.m".
    static std::string join(const std::string& path, std::string_view key)
    {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

    // Has to pass before onlyKeys or find is used on a value; callers chain it in front with ||
    // for that order.
    bool object(const JsonValue& value, const std::string& key)
    {
        return value.isObject() ||
               refuse(key, "must be an object, not " + std::string(jsonTypeName(value.type())));
    }

    // The number at key of object into out, when it is there; check gives the reason a value
    // is refused.
    bool number(const JsonValue& object, const std::string& path, std::string_view key, double& out,
                const std::function<std::string(double)>& check = {})
    {
        const JsonValue* v = object.find(key);
        if (v == nullptr)
            return true;
        if (!v->isNumber())
            return refuse(join(path, key),
                          "must be a number, not " + std::string(jsonTypeName(v->type())));
        // An empty check means that any number is taken here; an empty string from check means the
        // value is accepted. out is written only after that, so a refused number never reaches it.
        if (check)
            if (std::string why = check(v->asNumber()); !why.empty())
                return refuse(join(path, key), why);
        out = v->asNumber();
        return true;
    }

    bool text(const JsonValue& object, const std::string& path, std::string_view key,
              std::string& out)
    {
        const JsonValue* v = object.find(key);
        if (v == nullptr)
            return true;
        if (!v->isString())
            return refuse(join(path, key),
                          "must be a string, not " + std::string(jsonTypeName(v->type())));
        out = v->asString();
        return true;
    }

    bool flag(const JsonValue& object, std::string_view key, bool& out)
    {
        const JsonValue* v = object.find(key);
        if (v == nullptr)
            return true;
        if (!v->isBool())
            return refuse(std::string(key),
                          "must be true or false, not " + std::string(jsonTypeName(v->type())));
        out = v->asBool();
        return true;
    }

    // Reads a string and maps it to an enumerator with parse, which gives nullopt for a name it
    // does not know; choices is only the text for the message. Callers write T out, as in
    // named<LengthUnit>, because T cannot be deduced from a function pointer or lambda passed as a
    // std::function.
    template <class T>
    bool named(const JsonValue& object, const std::string& path, std::string_view key, T& out,
               const std::function<std::optional<T>(std::string_view)>& parse,
               std::string_view choices)
    {
        std::string name;
        // Tells an absent key from an empty string, since text() leaves name empty for both. An
        // absent key keeps out, while "" goes on to parse like any other name.
        const bool given = object.find(key) != nullptr;
        if (!text(object, path, key, name))
            return false;
        if (!given)
            return true;
        const std::optional<T> parsed = parse(name);
        if (!parsed)
            return refuse(join(path, key),
                          "\"" + messageText(name) + "\" is not one of " + std::string(choices));
        out = *parsed;
        return true;
    }

    // Lays the keys given over what s already holds. For a kept set that is the current inputs, so
    // {"m": 1.5} alone changes the index and leaves size, layers and table inherited.
    bool sphere(const JsonValue& value, SphereInputs& s, bool top)
    {
        const std::string path = "sphere";
        if (!object(value, path) ||
            !onlyKeys(value, path,
                      {"m", "k", "medium", "x", "radius", "wavelength", "unit", "layers", "table"}))
            return false;
        if (!text(value, path, "table", s.indexTable))
            return false;
        if (const JsonValue* layers = value.find("layers")) {
            if (!layers->isArray())
                return refuse("sphere.layers", "must be a list of layers, not " +
                                                   std::string(jsonTypeName(layers->type())));
            // A list given replaces the whole list held before, with no merging by position. An
            // empty list therefore removes inherited layers, which is what sphereJson relies on
            // for a kept set.
            s.layers.clear();
            for (std::size_t i = 0; i < layers->items().size(); ++i) {
                const JsonValue& item = layers->items()[i];
                const std::string at = "sphere.layers[" + std::to_string(i) + "]";
                LayerInputs layer;
                if (!object(item, at) || !onlyKeys(item, at, {"m", "k", "fraction"}))
                    return false;
                // The fraction is the one layer key without a default; m and k may be left out and
                // then keep the values of a new LayerInputs, not those of the sphere.
                if (item.find("fraction") == nullptr)
                    return refuse(at + ".fraction",
                                  "missing: the layer's outer radius as a fraction of the "
                                  "sphere's");
                if (!number(item, at, "m", layer.m, checkRealIndex) ||
                    !number(item, at, "k", layer.k, checkAbsorption) ||
                    !number(item, at, "fraction", layer.fraction))
                    return false;
                s.layers.push_back(layer);
            }
        }
        const bool hasX = value.find("x") != nullptr;
        const bool hasLengths =
            value.find("radius") != nullptr || value.find("wavelength") != nullptr;
        // Only x with a radius is refused. x with a wavelength passes: both numbers are stored and
        // x decides the size, as in {"x": 5, "wavelength": 0.55}.
        if (hasX && value.find("radius") != nullptr)
            return refuse("sphere.radius", "give the size as x or as a radius, not both");
        if (!number(value, path, "m", s.m, checkRealIndex) ||
            !number(value, path, "k", s.k, checkAbsorption) ||
            !number(value, path, "medium", s.medium, checkMediumIndex) ||
            !number(value, path, "x", s.x, checkSizeParameter) ||
            !number(value, path, "radius", s.radius, checkLength) ||
            !number(value, path, "wavelength", s.wavelength, checkLength) ||
            !named<LengthUnit>(value, path, "unit", s.unit, parseLengthUnit, "nm, um, mm, cm, m"))
            return false;
        // Follows the keys present, not their values. A wavelength alone is enough to select
        // lengths, with the radius s already had; with none of the three keys the choice stays as
        // inherited.
        if (hasX)
            s.size = SizeGiven::SizeParameter;
        else if (hasLengths)
            s.size = SizeGiven::RadiusAndWavelength;
        (void)top;
        return true;
    }

    // Reads the range of the varying input. sphere has to be filled already, because its unit is
    // the fallback for from and to.
    bool vary(const JsonValue& value, VaryRange& v, const SphereInputs& sphere)
    {
        const std::string path = "vary";
        if (!object(value, path) ||
            !onlyKeys(value, path, {"input", "from", "to", "points", "spacing", "unit"}))
            return false;
        // number() writes a double, so the count passes through one. Starting from v.points keeps
        // the present count when the key is absent.
        double points = v.points;
        // Set before the "unit" key is read, so that a unit given still wins. With the sphere in
        // nm, {"from": 100, "to": 900} means 100 to 900 nm. In a kept set this also replaces the
        // unit inherited from the current range.
        if (value.find("unit") == nullptr)
            v.unit = sphere.unit;
        if (!named<VaryInput>(value, path, "input", v.input, parseVaryInput,
                              "x, radius, wavelength, m, k") ||
            !number(value, path, "from", v.from) || !number(value, path, "to", v.to) ||
            !number(value, path, "points", points, checkPointCount) ||
            !named<Spacing>(
                value, path, "spacing", v.spacing,
                [](std::string_view n) -> std::optional<Spacing> {
                    if (n == "linear")
                        return Spacing::Linear;
                    if (n == "log")
                        return Spacing::Log;
                    return std::nullopt;
                },
                "linear, log") ||
            !named<LengthUnit>(value, path, "unit", v.unit, parseLengthUnit, "nm, um, mm, cm, m"))
            return false;
        // The conversion comes last, once checkPointCount has accepted any count taken from the
        // file.
        v.points = static_cast<int>(points);
        return true;
    }

    // Reads a distribution as a whole: kind is required even in a kept set, and parameters are
    // never merged with inherited ones. Only the tolerance carries over when it is not given.
    bool distribution(const JsonValue& value, DistributionInputs& d)
    {
        const std::string path = "distribution";
        // null switches off an inherited distribution. Leaving the key out cannot do that, since
        // inputs() then does not call this method at all.
        if (value.type() == JsonValue::Type::Null) {
            d.enabled = false;
            return true;
        }
        if (!object(value, path))
            return false;
        const JsonValue* kind = value.find("kind");
        if (kind == nullptr)
            return refuse("distribution.kind", "missing: one of " + mie::distributionKindNames());
        if (!text(value, path, "kind", d.kind))
            return false;
        // The names allowed depend on the kind, so the kind is settled first and the keys are
        // checked in the loop below instead of by onlyKeys. An empty list of names is the sign of
        // an unknown kind.
        const std::vector<std::string_view> names = mie::distributionParameterNames(d.kind);
        if (names.empty())
            return refuse("distribution.kind", "\"" + messageText(d.kind) + "\" is not one of " +
                                                   mie::distributionKindNames());
        // Parameters of an inherited kind would otherwise stay in the list beside the new ones.
        d.parameters.clear();
        for (const auto& [key, item] : value.members()) {
            if (key == "kind")
                continue;
            if (key == "tolerance") {
                if (!number(value, path, "tolerance", d.tolerance, checkTolerance))
                    return false;
                continue;
            }
            bool known = false;
            for (const std::string_view n : names)
                known = known || n == key;
            if (!known)
                return refuse(join(path, keyText(key)),
                              "unknown key for a " + d.kind + " distribution");
            if (!item.isNumber())
                return refuse(join(path, key),
                              "must be a number, not " + std::string(jsonTypeName(item.type())));
            d.parameters.emplace_back(key, item.asNumber());
        }
        d.enabled = true;
        // Built only to learn whether kind and parameters make a valid distribution together,
        // which no single key can tell; the object is dropped, and d keeps the names and numbers.
        const mie::SizeDistribution made = mie::distributionByName(d.kind, d.parameters);
        if (!made.ok())
            return refuse(path, made.error());
        return true;
    }

    // Takes a string or a bare number and stores text in both cases, so a count such as 181 goes
    // through formatNumber and then the same parser as "0:180:1".
    bool angles(const JsonValue& object, std::string& out)
    {
        const JsonValue* v = object.find("angles");
        if (v == nullptr)
            return true;
        std::string text;
        if (v->isNumber())
            text = formatNumber(v->asNumber());
        else if (v->isString())
            text = v->asString();
        else
            return refuse("angles", "must be a string such as \"0:180:1\" or a count, not " +
                                        std::string(jsonTypeName(v->type())));
        // The parsed list serves only as a check and is thrown away; the settings hold the text,
        // which plotFileText writes back unchanged.
        std::vector<double> parsed;
        if (std::string why = parseAngles(text, parsed); !why.empty())
            return refuse("angles", why);
        out = text;
        return true;
    }

    bool normalization(const JsonValue& object, mie::PhaseNormalization& out)
    {
        return named<mie::PhaseNormalization>(
            object, "", "normalization", out,
            [](std::string_view n) { return mie::parsePhaseNormalization(n); },
            "one, albedo, 4pi, qsca, qext, bohren-huffman, wiscombe, bohren, pi-x2-qext");
    }

    // The keys of one set of inputs, over what it holds already.
    bool inputs(const JsonValue& object, CurveInputs& in, bool top)
    {
        // The sphere is read before the range, which may take its unit from it.
        if (const JsonValue* s = object.find("sphere"))
            if (!sphere(*s, in.sphere, top))
                return false;
        if (const JsonValue* v = object.find("vary")) {
            if (!vary(*v, in.vary, in.sphere))
                return false;
        } else if (top) {
            // A top-level file without "vary" still has its default range follow the sphere's
            // unit. A kept set without "vary" keeps the range it inherited, unit included, even
            // when its sphere names another unit.
            in.vary.unit = in.sphere.unit;
        }
        if (const JsonValue* d = object.find("distribution"))
            if (!distribution(*d, in.distribution))
                return false;
        if (!angles(object, in.angles) || !normalization(object, in.normalization))
            return false;
        if (object.find("x") == nullptr) {
            // Without "x" the top-level inputs show the arithmetic middle of the range, also for
            // log spacing: 1 to 50 gives (1 + 50) / 2 = 25.5. It has to come after vary(), which
            // sets from and to. A kept set keeps the inherited value instead.
            if (top)
                in.shown = (in.vary.from + in.vary.to) / 2.0;
            return true;
        }
        return number(object, "", "x", in.shown);
    }

    // Serves both "quantities" and "right". A list given replaces the default, and [] leaves none;
    // names keep the file's order, and repeated ones are not filtered here.
    bool quantities(const JsonValue& object, std::string_view key, std::vector<Quantity>& out)
    {
        const JsonValue* v = object.find(key);
        if (v == nullptr)
            return true;
        if (!v->isArray())
            return refuse(std::string(key),
                          "must be a list of names, not " + std::string(jsonTypeName(v->type())));
        out.clear();
        for (const JsonValue& item : v->items()) {
            if (!item.isString())
                return refuse(std::string(key), "must be a list of names");
            const std::optional<Quantity> q = parseQuantity(item.asString());
            if (!q)
                return refuse(std::string(key), "\"" + messageText(item.asString()) +
                                                    "\" is not a quantity (qext, qsca, qabs, "
                                                    "qback, qpr, g, albedo, cext, csca, cabs, "
                                                    "cback, cpr, phase, s11, s12/s11, s33/s11, "
                                                    "s34/s11, polarization, |s1|^2, |s2|^2)");
            out.push_back(*q);
        }
        return true;
    }

    bool axis(const JsonValue& axes, std::string_view key, AxisSettings& out)
    {
        const JsonValue* v = axes.find(key);
        if (v == nullptr)
            return true;
        const std::string path = "axes." + std::string(key);
        if (!object(*v, path) || !onlyKeys(*v, path, {"scale", "min", "max"}))
            return false;
        if (!named<AxisScale>(
                *v, path, "scale", out.scale,
                [](std::string_view n) -> std::optional<AxisScale> {
                    if (n == "linear")
                        return AxisScale::Linear;
                    if (n == "log")
                        return AxisScale::Log;
                    return std::nullopt;
                },
                "linear, log"))
            return false;
        const bool hasMin = v->find("min") != nullptr;
        const bool hasMax = v->find("max") != nullptr;
        // The refusal names the missing limit, not the one given: {"min": 0} on y is reported as
        // "axes.y.max".
        if (hasMin != hasMax)
            return refuse(path + (hasMin ? ".max" : ".min"), "give min and max together");
        if (hasMin) {
            double low = 0.0;
            double high = 0.0;
            if (!number(*v, path, "min", low) || !number(*v, path, "max", high))
                return false;
            // The range is set only once both numbers are read; an axis with neither key keeps the
            // range it had. The order of low and high is not looked at here.
            out.range = std::make_pair(low, high);
        }
        return true;
    }

    bool settings(const JsonValue& root, PlotSettings& s)
    {
        if (!object(root, "the file"))
            return false;
        if (!onlyKeys(root, "",
                      {"version", "sphere", "vary", "distribution", "plot", "quantities", "right",
                       "angles", "x", "normalization", "axes", "grid", "polar", "keep"}))
            return false;
        const JsonValue* version = root.find("version");
        if (version == nullptr)
            return refuse("version", "missing: a plot file starts with \"version\": 1");
        // JSON numbers compare as doubles, so 1.0 passes as 1. A 2 gets the message about a newer
        // version, while 0 or the string "1" gets "must be 1".
        if (!version->isNumber() || version->asNumber() != PlotFileVersion)
            return refuse("version", version->isNumber() && version->asNumber() > PlotFileVersion
                                         ? "the file is of a newer version than this program "
                                           "reads (1)"
                                         : "must be 1");
        // Has to be complete before "keep" is read further down, because each kept set is copied
        // from s.inputs.
        if (!inputs(root, s.inputs, true))
            return false;
        if (!named<PlotKind>(
                root, "", "plot", s.kind,
                [](std::string_view n) -> std::optional<PlotKind> {
                    if (n == "efficiency")
                        return PlotKind::Efficiency;
                    if (n == "angular")
                        return PlotKind::Angular;
                    return std::nullopt;
                },
                "efficiency, angular"))
            return false;
        // An angular plot without "quantities" shows the phase function in place of the general
        // default. This needs s.kind, so "plot" is read first; a list in the file then replaces
        // it.
        if (root.find("quantities") == nullptr && s.kind == PlotKind::Angular)
            s.quantities = {Quantity::Phase};
        if (!quantities(root, "quantities", s.quantities) || !quantities(root, "right", s.right))
            return false;
        if (const JsonValue* axes = root.find("axes")) {
            if (!object(*axes, "axes") || !onlyKeys(*axes, "axes", {"x", "y", "y2"}) ||
                !axis(*axes, "x", s.x) || !axis(*axes, "y", s.y) || !axis(*axes, "y2", s.y2))
                return false;
        }
        if (!flag(root, "grid", s.grid) || !flag(root, "polar", s.polar))
            return false;
        if (const JsonValue* keep = root.find("keep")) {
            if (!keep->isArray())
                return refuse("keep", "must be a list of sets of inputs, not " +
                                          std::string(jsonTypeName(keep->type())));
            // Refused before the sets are made, which a long list would take much memory for.
            if (keep->items().size() > MaxKeptSets)
                return refuse("keep",
                              "a plot keeps at most " + std::to_string(MaxKeptSets) + " sets");
            for (std::size_t i = 0; i < keep->items().size(); ++i) {
                const JsonValue& item = keep->items()[i];
                const std::string path = "keep[" + std::to_string(i) + "]";
                // A fresh reader per set gives keys relative to that set, such as "sphere.m". The
                // prefix is added when the refusal is passed on, giving "keep[0].sphere.m".
                Reader inner;
                // Copied from the current inputs, not from the set before it, so a change in one
                // set does not carry over to the next.
                CurveInputs kept = s.inputs;
                if (!item.isObject())
                    return refuse(path, "must be an object, not " +
                                            std::string(jsonTypeName(item.type())));
                // The keys listed are the ones inputs() reads; plot kind, quantities and axes
                // belong to the whole plot and are unknown keys inside a set.
                if (!inner.onlyKeys(
                        item, "",
                        {"sphere", "vary", "distribution", "angles", "x", "normalization"}) ||
                    !inner.inputs(item, kept, false))
                    return refuse(path + "." + inner.refusal->key, inner.refusal->reason);
                s.kept.push_back(std::move(kept));
            }
        }
        return true;
    }
};

// A kept set says everything it holds, also what is empty, so that it never takes on the
// current inputs' layers or distribution when read back.
JsonValue sphereJson(const SphereInputs& s, const VaryRange& v, bool kept)
{
    JsonValue o = JsonValue::object();
    o.set("m", JsonValue::number(s.m));
    o.set("k", JsonValue::number(s.k));
    o.set("medium", JsonValue::number(s.medium));
    // Chooses between the two ways of giving the size, since the reader refuses x together with a
    // radius. When the radius or wavelength varies, the lengths are written even if the size was
    // given as x.
    if (s.size == SizeGiven::SizeParameter && v.input != VaryInput::Radius &&
        v.input != VaryInput::Wavelength) {
        o.set("x", JsonValue::number(s.x));
    } else {
        o.set("radius", JsonValue::number(s.radius));
        o.set("wavelength", JsonValue::number(s.wavelength));
    }
    o.set("unit", JsonValue::string(std::string(lengthUnitName(s.unit))));
    if (!s.indexTable.empty() || kept)
        o.set("table", JsonValue::string(s.indexTable));
    if (!s.layers.empty() || kept) {
        JsonValue layers = JsonValue::array();
        for (const LayerInputs& layer : s.layers) {
            JsonValue l = JsonValue::object();
            l.set("m", JsonValue::number(layer.m));
            l.set("k", JsonValue::number(layer.k));
            l.set("fraction", JsonValue::number(layer.fraction));
            layers.push(std::move(l));
        }
        o.set("layers", std::move(layers));
    }
    return o;
}

// Adds the inputs to o and hands it back. plotFileText passes the root, which already holds the
// version, for the current inputs and a new object for each kept set.
JsonValue inputsJson(const CurveInputs& in, JsonValue o, PlotKind kind, bool kept)
{
    o.set("sphere", sphereJson(in.sphere, in.vary, kept));
    JsonValue v = JsonValue::object();
    v.set("input", JsonValue::string(std::string(varyInputName(in.vary.input))));
    v.set("from", JsonValue::number(in.vary.from));
    v.set("to", JsonValue::number(in.vary.to));
    v.set("points", JsonValue::number(in.vary.points));
    v.set("spacing", JsonValue::string(in.vary.spacing == Spacing::Log ? "log" : "linear"));
    v.set("unit", JsonValue::string(std::string(lengthUnitName(in.vary.unit))));
    o.set("vary", std::move(v));
    if (in.distribution.enabled) {
        JsonValue d = JsonValue::object();
        d.set("kind", JsonValue::string(in.distribution.kind));
        // Parameters lie beside "kind" and "tolerance", not in an object of their own, which is
        // the layout distribution() walks through.
        for (const auto& [name, value] : in.distribution.parameters)
            d.set(name, JsonValue::number(value));
        d.set("tolerance", JsonValue::number(in.distribution.tolerance));
        o.set("distribution", std::move(d));
    } else if (kept) {
        o.set("distribution", JsonValue());
    }
    o.set("angles", JsonValue::string(in.angles));
    // An efficiency plot leaves out the value shown. On reading back, the current inputs then take
    // the middle of their range and kept sets inherit that.
    if (kind == PlotKind::Angular)
        o.set("x", JsonValue::number(in.shown));
    o.set("normalization",
          JsonValue::string(std::string(mie::phaseNormalizationName(in.normalization))));
    return o;
}

JsonValue namesJson(const std::vector<Quantity>& quantities)
{
    JsonValue list = JsonValue::array();
    for (const Quantity q : quantities)
        list.push(JsonValue::string(std::string(quantityName(q))));
    return list;
}

JsonValue axisJson(const AxisSettings& a)
{
    JsonValue o = JsonValue::object();
    o.set("scale", JsonValue::string(a.scale == AxisScale::Log ? "log" : "linear"));
    // Both limits or neither, as axis() demands; without them the axis has no fixed range.
    if (a.range) {
        o.set("min", JsonValue::number(a.range->first));
        o.set("max", JsonValue::number(a.range->second));
    }
    return o;
}

} // namespace

// Works on text alone: a table named in the sphere keeps its path as written and is not opened.
// Only readPlotFile does that.
PlotFileParse parsePlotFile(std::string_view text)
{
    PlotFileParse out;
    const JsonParse json = parseJson(text);
    if (!json.ok()) {
        out.error = json.error;
        return out;
    }
    Reader reader;
    if (!reader.settings(json.value, out.settings)) {
        out.error = reader.refusal->key + ": " + reader.refusal->reason;
        // A refusal can come after several sections are filled, so the half-read settings are
        // replaced by defaults.
        out.settings = PlotSettings();
        return out;
    }
    // The reader takes from, to, layer fractions and axis limits as plain numbers, and some rules
    // span several keys, so the finished settings are checked as a whole.
    if (const Problem p = checkSettings(out.settings); !p.ok()) {
        out.error = p.key + ": " + p.reason;
        out.settings = PlotSettings();
    }
    return out;
}

std::string plotFileText(const PlotSettings& s)
{
    JsonValue root = JsonValue::object();
    root.set("version", JsonValue::number(PlotFileVersion));
    root = inputsJson(s.inputs, std::move(root), s.kind, false);
    root.set("plot", JsonValue::string(s.kind == PlotKind::Angular ? "angular" : "efficiency"));
    root.set("quantities", namesJson(s.quantities));
    if (!s.right.empty())
        root.set("right", namesJson(s.right));
    JsonValue axes = JsonValue::object();
    axes.set("x", axisJson(s.x));
    axes.set("y", axisJson(s.y));
    axes.set("y2", axisJson(s.y2));
    root.set("axes", std::move(axes));
    root.set("grid", JsonValue::boolean(s.grid));
    root.set("polar", JsonValue::boolean(s.polar));
    if (!s.kept.empty()) {
        JsonValue keep = JsonValue::array();
        for (const CurveInputs& k : s.kept)
            keep.push(inputsJson(k, JsonValue::object(), s.kind, true));
        root.set("keep", std::move(keep));
    }
    return writeJson(root);
}

PlotFileParse readPlotFile(const std::filesystem::path& path)
{
    PlotFileParse out;
    const SmallFileRead read = readSmallFile(path, MaxPlotFileSize);
    const std::string name = path.string();
    switch (read.outcome) {
    case SmallFileRead::Outcome::Read:
        break;
    case SmallFileRead::Outcome::Missing:
        out.error = "cannot read " + name + ": no such file";
        return out;
    case SmallFileRead::Outcome::NotRegular:
        out.error = "cannot read " + name + ": not a regular file";
        return out;
    // The size in this message is fixed text that matches MaxPlotFileSize, 16u << 20 bytes; a
    // change to the constant has to be made here too.
    case SmallFileRead::Outcome::TooLarge:
        out.error = "cannot read " + name + ": larger than 16 MiB, not a plot file";
        return out;
    case SmallFileRead::Outcome::Failed:
        out.error = "cannot read " + name + ": " + systemErrorText(read.error);
        return out;
    }
    out = parsePlotFile(read.content);
    if (!out.ok()) {
        out.error = name + ": " + out.error;
        return out;
    }
    // A table named by a relative path lies beside the plot file; each must be readable.
    std::vector<CurveInputs*> sets{&out.settings.inputs};
    // The pointers lead into out.settings, so kept must not grow or be reassigned while they are
    // in use. Entry 0 is the current inputs, hence entry i is keep[i - 1] in the error below.
    for (CurveInputs& k : out.settings.kept)
        sets.push_back(&k);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        std::string& table = sets[i]->sphere.indexTable;
        if (table.empty())
            continue;
        const std::filesystem::path given(table);
        // Joined by text alone, without touching the disk: "../n/water.txt" in /data/run/a.orvplot
        // becomes /data/n/water.txt. Each set holds its own copy of the string, made before this
        // loop, so an inherited relative path is resolved once per set and not twice. table is a
        // reference, and the settings returned hold the joined path.
        if (given.is_relative())
            table = (path.parent_path() / given).lexically_normal().string();
        std::string why;
        // Read here only to report a bad table while the plot file is being opened; the content is
        // not kept.
        if (!readIndexTable(table, why)) {
            std::string error = name + ": ";
            if (i > 0)
                error += "keep[" + std::to_string(i - 1) + "].";
            error += "sphere.table: ";
            // The table's path and lines come from files: shown on one line.
            error += messageText(why, 512);
            out.error = std::move(error);
            out.settings = PlotSettings();
            return out;
        }
    }
    return out;
}

bool writePlotFile(const std::filesystem::path& path, const PlotSettings& settings,
                   std::string& error)
{
    return replaceFileContent(path, plotFileText(settings), error);
}

} // namespace orvane::plot
