/*
 * Turns the text of a bank into events, buses, VCAs and decoded samples. One forward pass takes
 * nodes from the XML reader and keeps a scope, so that an element is recognised only inside the
 * parent it belongs to. Sounds name their samples by id and are held back until the pass ends,
 * when ids become pointers and each event gets its length and one-shot flag. A failure on the way
 * empties the result again. The curve functions at the top serve playback: they evaluate the
 * points that parsing has sorted.
 */
#include "platform/sound/BankParser.h"

#include "platform/codec/Base64.h"
#include "platform/sound/BankXmlReader.h"
#include "platform/sound/SampleDecoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

namespace snd {

void lowerInPlace(std::string& text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 text are where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string toLower(const std::string& text)
{
    std::string out = text;
    lowerInPlace(out);
    return out;
}

// Interpolates linearly between the two points around x and holds the end values outside them.
// With points (0, 1) and (10, 0), x = 2.5 gives t = 0.25 and the result 0.75; x = 12 gives 0. The
// points must be sorted by x, as parsePoints leaves them; no points at all give 0.
float Curve::evaluate(float x) const
{
    if (points.empty())
        return 0.f;
    if (x <= points.front().first)
        return points.front().second;
    if (x >= points.back().first)
        return points.back().second;
    for (size_t i = 1; i < points.size(); ++i) {
        // The first segment whose end reaches x wins. Where two inner points share an x, as in (5,
        // 1) and (5, 3), x = 5 itself gives 1 and the next larger x starts from 3, which makes a
        // step.
        if (x <= points[i].first) {
            // In double: the differences of two floats far apart overflow a float, and the
            // result, between the two points, is finite again.
            const double ax = points[i - 1].first, ay = points[i - 1].second;
            const double bx = points[i].first, by = points[i].second;
            const double span = bx - ax;
            const double t = span > 0.0 ? (x - ax) / span : 1.0;
            return static_cast<float>(ay + (by - ay) * t);
        }
    }
    // With sorted points only a NaN gets here, since it fails every comparison above.
    return points.back().second;
}

// Rounds down and clamps to 0..count - 1: for a count of 3, 2.7 gives 2, 9 gives 2 and -1 gives 0.
// The count must be at least 1, because count - 1 wraps around for 0.
int variantIndex(float value, size_t count)
{
    const double index = std::floor(static_cast<double>(value));
    if (!(index > 0.0)) // also NaN
        return 0;
    const double last = static_cast<double>(count - 1);
    // Clamped while still a double: converting a value outside the range of int would be
    // undefined.
    return static_cast<int>(std::min(index, last));
}

namespace {

// Limit on one sample's bytes after base64 and before decodeSample; the bank's total of decoded
// sound has a limit of its own.
constexpr size_t kMaxSampleBytes = 64u * 1024u * 1024u;
// The mixer walks every curve of a playing event each block.
constexpr size_t kMaxCurves = 16;
// The message in busPathProblem spells this number out, so the two change together.
constexpr size_t kMaxBusPathBytes = 1024;

// A sample's base64 text (line breaks allowed) as bytes; false for a bad text or one that
// decodes to more than kMaxSampleBytes.
bool decodeSampleText(const char* text, size_t length, std::string& out)
{
    out.clear();
    // Refuses an oversized text before a buffer is allocated for it. The slack of 3 is for the
    // padded last group: exactly 64 MB (67108864 bytes) takes 22369622 groups of four, which this
    // counts as 67108866.
    if (length / 4 * 3 > kMaxSampleBytes + 3)
        return false;
    // Every 4 characters give 3 bytes at most, a last 2 or 3 one or two more.
    out.resize(std::min(length / 4 * 3 + 2, kMaxSampleBytes));
    size_t written = 0;
    const bool ok =
        codec::decodeBase64(text, length, reinterpret_cast<unsigned char*>(out.data()), out.size(), written);
    // Cuts the buffer, sized by the estimate above, down to what the decoder really wrote.
    out.resize(written);
    return ok;
}

// Reads the attributes of the element the reader stands on. The reader drops them at its next
// step, so each must be read before xml->next() is called again.
struct Attr
{
    BankXmlReader* xml;

    // A missing attribute and an empty one both give an empty string; has() tells them apart.
    std::string text(const char* name) const
    {
        const std::string* v = xml->attribute(name);
        return v ? *v : std::string();
    }
    bool has(const char* name) const { return xml->attribute(name) != nullptr; }
    // A missing or empty attribute gives the fallback and counts as success. Spaces around the
    // number pass, while "2.5dB", "inf" or "nan" gives false and leaves out untouched. Ranges are
    // left to the caller.
    bool number(const char* name, float fallback, float& out) const
    {
        const std::string* value = xml->attribute(name);
        const char* v = value ? value->c_str() : nullptr;
        if (!v || !*v) {
            out = fallback;
            return true;
        }
        char* end = nullptr;
        float f = std::strtof(v, &end);
        while (end && std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        if (!end || *end || !std::isfinite(f))
            return false;
        out = f;
        return true;
    }
    // Any other text, like a missing attribute, means false and is not an error.
    bool flag(const char* name) const
    {
        std::string v = toLower(text(name));
        return v == "1" || v == "true" || v == "yes";
    }
};

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "x y, x y, ..." (a semicolon also separates points).
bool parsePoints(const std::string& text, std::vector<std::pair<float, float>>& out)
{
    // Each item must be exactly two finite numbers: "0 1, 10 0" gives the points (0, 1) and (10,
    // 0), while "0 1 2" fails. Points are added to out as they are read, so after a failure it may
    // hold some of them.
    std::string s = text;
    std::replace(s.begin(), s.end(), ';', ',');
    size_t start = 0;
    // The test is <= so that an empty item at the end is still looked at: an empty text and one
    // ending in a comma both fail.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const char* p = item.c_str();
        char* end = nullptr;
        float x = std::strtof(p, &end);
        if (end == p)
            return false;
        const char* q = end;
        float y = std::strtof(q, &end);
        if (end == q)
            return false;
        while (*end && std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        if (*end || !std::isfinite(x) || !std::isfinite(y))
            return false;
        out.emplace_back(x, y);
        if (out.size() > 256)
            return false;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Points may be written in any order, but Curve::evaluate needs them sorted. The stable sort
    // keeps points with the same x as written, which decides the direction of a step.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return !out.empty();
}

// Each level of a bus path becomes a bus named by its own prefix, so a long path would be
// stored once per level.
const char* busPathProblem(const std::string& path)
{
    // Answers null for a usable path, otherwise the end of the caller's error message. The bare
    // "bus:/" passes, and events without a bus attribute rely on that.
    if (!startsWith(path, "bus:/"))
        return "does not begin with bus:/";
    if (path.size() > kMaxBusPathBytes)
        return "is longer than 1024 bytes";
    return nullptr;
}

// A value as a log line shows it: at most its first 80 bytes.
std::string shown(const std::string& text) { return text.size() <= 80 ? text : text.substr(0, 80) + "..."; }

std::string formatValue(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

bool curveTarget(const std::string& name, CurveTarget& out)
{
    // Targets match in any case; for an unknown name out keeps its value and the caller fails the
    // bank.
    std::string n = toLower(name);
    if (n == "volume")
        out = CurveTarget::Volume;
    else if (n == "pitch")
        out = CurveTarget::Pitch;
    else if (n == "lowpass")
        out = CurveTarget::LowPass;
    else if (n == "variant")
        out = CurveTarget::Variant;
    else
        return false;
    return true;
}

} // namespace

Result parseBank(const char* data, size_t length, BankContent& out, std::string& error,
                 std::vector<std::string>& warnings)
{
    // Begins from empty content, whatever the caller passed in. Warnings, by contrast, are only
    // ever appended to, so they stay even when the parse fails later.
    out = BankContent{};
    if (!data || length == 0) {
        error = "empty bank";
        return Result::ErrFileBad;
    }
    if (length > kMaxBankBytes) {
        error = "bank is larger than the 256 MB limit";
        return Result::ErrFileBad;
    }
    // Plain text is expected: a NUL byte means a binary or damaged file.
    if (std::memchr(data, 0, length) != nullptr) {
        error = "bank is not XML text";
        return Result::ErrFileBad;
    }
    BankXmlReader reader(data, length);
    BankXmlReader* xml = &reader;
    Attr attr{xml};

    // The element being read into. Elements match only in their own scope: a Sound directly under
    // SoundBank is skipped like an unknown one.
    enum class Scope
    {
        None,
        Bank,
        Event,
        Parameter,
        Vca,
        Snapshot,
        Sample
    };
    bool sawRoot = false;
    bool closedRoot = false;
    Scope scope = Scope::None;
    // These three point at the item last added to its list. An event is a separate allocation and
    // stays put as its list grows; a parameter or VCA may move at the next push_back, which is why
    // the pointer is set anew right after each one.
    EventDesc* event = nullptr;
    ParameterDesc* parameter = nullptr;
    VcaDecl* vca = nullptr;
    std::string sampleId;
    bool sampleHasData = false;
    // Points to samples owned by out.samples. Each is allocated on its own, so the pointers
    // survive the growth of that list.
    std::map<std::string, SampleData*> samplesById;
    // Holds lower-case paths, so two events whose paths differ only in case count as duplicates.
    std::unordered_set<std::string> eventPaths;
    size_t soundValues = 0;                                    // decoded floats of all samples so far
    std::vector<std::pair<EventDesc*, std::string>> soundRefs; // event, sample id (loop flag kept in the ref)
    // Runs in step with soundRefs: entry i is the loop flag of reference i, so both must be pushed
    // together.
    std::vector<bool> soundLoops;

    // Emptying out frees the events and samples that the pointers above refer to, so the caller
    // must return at once. The message is a finished string by then, even when it was built from
    // event->path.
    auto fail = [&](const std::string& why) {
        error = why;
        out = BankContent{};
        return Result::ErrFileBad;
    };

    for (;;) {
        BankXmlReader::Node type = xml->next();
        if (type == BankXmlReader::Node::End)
            break;
        if (type == BankXmlReader::Node::Error)
            return fail("XML error: " + xml->error());
        if (type == BankXmlReader::Node::Element) {
            std::string name = xml->name();
            bool empty = xml->isEmptyElement();
            if (!sawRoot) {
                // An empty root element has no end node to wait for, so it counts as closed here.
                if (empty)
                    closedRoot = true;
                if (name != "SoundBank")
                    return fail("root element is not SoundBank");
                // Compared as text: "1.0" is refused just as "2" is.
                if (attr.text("version") != "1")
                    return fail("unsupported bank version \"" + attr.text("version") + "\"");
                out.name = attr.text("name");
                if (out.name.empty())
                    return fail("SoundBank has no name");
                sawRoot = true;
                scope = Scope::Bank;
                continue;
            }
            if (scope == Scope::Bank && name == "Bus") {
                BusDecl bus;
                bus.path = attr.text("path");
                if (const char* why = busPathProblem(bus.path))
                    return fail("Bus path \"" + shown(bus.path) + "\" " + why);
                if (!attr.number("volume", 1.f, bus.volume) || bus.volume < 0.f)
                    return fail("Bus " + bus.path + ": bad volume");
                out.buses.push_back(bus);
            } else if (scope == Scope::Bank && name == "VCA") {
                VcaDecl decl;
                decl.path = attr.text("path");
                // The prefix alone has 5 characters, so at least one more has to follow it, unlike
                // a bus path, which may be the bare prefix.
                if (!startsWith(decl.path, "vca:/") || decl.path.size() < 6)
                    return fail("VCA path \"" + decl.path + "\" does not begin with vca:/");
                out.vcas.push_back(decl);
                vca = &out.vcas.back();
                // The reader sends no end node for an empty element, so opening a scope for one
                // would leave it open. Event and Parameter follow the same rule.
                if (!empty)
                    scope = Scope::Vca;
            } else if (scope == Scope::Vca && name == "Assign") {
                std::string bus = attr.text("bus");
                if (const char* why = busPathProblem(bus))
                    return fail("VCA " + vca->path + ": Assign bus \"" + shown(bus) + "\" " + why);
                // Kept as text: nothing in this function checks that a Bus element declares the
                // path.
                vca->busPaths.push_back(bus);
            } else if (scope == Scope::Bank && name == "Sample") {
                sampleId = attr.text("id");
                if (sampleId.empty())
                    return fail("Sample without id");
                // An id enters the map only with its decoded data, but a Sample that ends without
                // data fails the whole bank, so no earlier id can be missed here.
                if (samplesById.count(sampleId))
                    return fail("Sample \"" + sampleId + "\" defined twice");
                if (empty)
                    return fail("Sample \"" + sampleId + "\" has no data");
                sampleHasData = false;
                scope = Scope::Sample;
            } else if (scope == Scope::Bank && (name == "Event" || name == "Snapshot")) {
                auto desc = std::make_unique<EventDesc>();
                desc->snapshot = name == "Snapshot";
                desc->path = attr.text("path");
                const char* prefix = desc->snapshot ? "snapshot:/" : "event:/";
                if (!startsWith(desc->path, prefix) || desc->path.size() <= std::strlen(prefix))
                    return fail(name + " path \"" + desc->path + "\" does not begin with " + prefix);
                desc->pathLower = toLower(desc->path);
                if (!eventPaths.insert(desc->pathLower).second)
                    return fail(name + " " + desc->path + " defined twice");
                // Without the attribute the event goes to "bus:/". An attribute that is present
                // but empty is not replaced and fails the check below.
                desc->busPath = attr.has("bus") ? attr.text("bus") : std::string("bus:/");
                if (const char* why = busPathProblem(desc->busPath))
                    return fail(desc->path + ": bus \"" + shown(desc->busPath) + "\" " + why);
                desc->is3D = attr.flag("3d");
                // The defaults take part in the comparison: minDistance="25" on its own fails,
                // because maxDistance is then 20.
                if (!attr.number("minDistance", 1.f, desc->minDistance)
                    || !attr.number("maxDistance", 20.f, desc->maxDistance) || desc->minDistance <= 0.f
                    || desc->maxDistance <= desc->minDistance)
                    return fail(desc->path + ": distances must satisfy 0 < minDistance < maxDistance");
                if (!attr.number("volume", 1.f, desc->volume) || desc->volume < 0.f)
                    return fail(desc->path + ": bad volume");
                if (!attr.number("pitch", 1.f, desc->pitch) || desc->pitch <= 0.f || desc->pitch > 16.f)
                    return fail(desc->path + ": pitch must lie in (0, 16]");
                if (!attr.number("fadeOut", 0.f, desc->fadeOut) || desc->fadeOut < 0.f)
                    return fail(desc->path + ": bad fadeOut");
                out.events.push_back(std::move(desc));
                event = out.events.back().get();
                if (!empty)
                    scope = Scope::Event;
            } else if (scope == Scope::Event && name == "Sound" && !event->snapshot) {
                // The sample may come later in the bank, so only its id is noted here; it is
                // looked up once the whole text has been read.
                soundRefs.emplace_back(event, attr.text("sample"));
                soundLoops.push_back(attr.flag("loop"));
            } else if (scope == Scope::Event && name == "Parameter" && !event->snapshot) {
                if (event->parameters.size() >= kMaxEventParameters)
                    return fail(event->path + ": more than 8 parameters");
                ParameterDesc p;
                p.name = attr.text("name");
                if (p.name.empty())
                    return fail(event->path + ": Parameter without name");
                p.nameLower = toLower(p.name);
                for (const auto& other : event->parameters)
                    if (other.nameLower == p.nameLower)
                        return fail(event->path + ": parameter " + p.name + " defined twice");
                // Equal ends are allowed. Defaults count here as well: min="2" alone fails against
                // the default maximum of 1.
                if (!attr.number("min", 0.f, p.minimum) || !attr.number("max", 1.f, p.maximum) || p.maximum < p.minimum)
                    return fail(event->path + ": parameter " + p.name + " has a bad range");
                if (!attr.number("default", p.minimum, p.defaultValue))
                    return fail(event->path + ": parameter " + p.name + " has a bad default");
                // A default outside the range is moved to its nearer end rather than refused, so 5
                // in 0..1 becomes 1. The clamp needs minimum <= maximum, which the range check has
                // ensured.
                p.defaultValue = std::clamp(p.defaultValue, p.minimum, p.maximum);
                if (!attr.number("seekSpeed", 0.f, p.seekSpeed) || p.seekSpeed < 0.f)
                    return fail(event->path + ": parameter " + p.name + " has a bad seekSpeed");
                event->parameters.push_back(p);
                parameter = &event->parameters.back();
                if (!empty)
                    scope = Scope::Parameter;
            } else if (scope == Scope::Parameter && name == "Curve") {
                if (parameter->curves.size() >= kMaxCurves)
                    return fail(event->path + ": parameter " + parameter->name + ": more than 16 curves");
                Curve curve;
                if (!curveTarget(attr.text("target"), curve.target))
                    return fail(event->path + ": parameter " + parameter->name + ": unknown curve target \""
                                + attr.text("target") + "\"");
                // A variant curve may leave out its points and then passes the parameter through:
                // 3 gives 3, and values below 0 give 0 because the curve holds its first point.
                if (curve.target == CurveTarget::Variant && !attr.has("points"))
                    curve.points = {{0.f, 0.f}, {1000000.f, 1000000.f}}; // the value itself
                else if (!parsePoints(attr.text("points"), curve.points))
                    return fail(event->path + ": parameter " + parameter->name + ": bad curve points");
                if (curve.target == CurveTarget::Variant)
                    for (auto& point : curve.points)
                        if (std::fabs(point.second) > kMaxVariantValue) {
                            // Only the result of the point is limited, not its x, and the sign is
                            // kept. The bank still loads, with a warning.
                            const float saturated = std::copysign(kMaxVariantValue, point.second);
                            warnings.push_back(event->path + ": parameter " + parameter->name + ": variant value "
                                               + formatValue(point.second) + " saturated to "
                                               + std::to_string(static_cast<long>(saturated)));
                            point.second = saturated;
                        }
                parameter->curves.push_back(std::move(curve));
            } else if (scope == Scope::Event && name == "UserProperty") {
                UserPropertyData prop;
                prop.name = attr.text("name");
                if (prop.name.empty())
                    return fail(event->path + ": UserProperty without name");
                std::string kind = toLower(attr.text("type"));
                std::string value = attr.text("value");
                if (kind == "string") {
                    prop.type = UserPropertyType::String;
                    prop.stringValue = value;
                } else if (kind == "float") {
                    prop.type = UserPropertyType::Float;
                    if (!attr.number("value", 0.f, prop.floatValue))
                        return fail(event->path + ": UserProperty " + prop.name + " is not a number");
                } else if (kind == "bool" || kind == "boolean") {
                    prop.type = UserPropertyType::Boolean;
                    prop.intValue = attr.flag("value") ? 1 : 0;
                } else if (kind.empty() || kind == "int" || kind == "integer") {
                    // A property without a type is an integer.
                    prop.type = UserPropertyType::Integer;
                    float f = 0.f;
                    // Read as a float and then tested: "3.0" passes and "1.5" fails. The bound of
                    // 2.0e9 keeps the cast below the largest 32-bit int, 2147483647.
                    if (!attr.number("value", 0.f, f) || f != std::floor(f) || std::fabs(f) > 2.0e9f)
                        return fail(event->path + ": UserProperty " + prop.name + " is not an integer");
                    prop.intValue = static_cast<int>(f);
                } else {
                    return fail(event->path + ": UserProperty " + prop.name + " has unknown type \"" + kind + "\"");
                }
                // Integers and booleans are mirrored into floatValue, so 3 can also be read as 3.0
                // and true as 1.0.
                prop.floatValue =
                    prop.type == UserPropertyType::Float ? prop.floatValue : static_cast<float>(prop.intValue);
                event->userProperties.push_back(std::move(prop));
            } else if (scope == Scope::Event && name == "BusEffect" && event->snapshot) {
                BusEffect effect;
                effect.busPath = attr.text("bus");
                if (const char* why = busPathProblem(effect.busPath))
                    return fail(event->path + ": BusEffect bus \"" + shown(effect.busPath) + "\" " + why);
                if (event->busEffects.size() >= static_cast<size_t>(kMaxBuses))
                    return fail(event->path + ": more than 256 BusEffects");
                if (!attr.number("volume", 1.f, effect.volume) || effect.volume < 0.f
                    || !attr.number("lowPass", 24000.f, effect.lowPass) || effect.lowPass < 10.f)
                    return fail(event->path + ": BusEffect on " + effect.busPath + " has bad values");
                event->busEffects.push_back(effect);
            }
            // Unknown elements are skipped so later versions can add optional data.
        } else if (type == BankXmlReader::Node::Text) {
            // The reader also reports the line breaks and indentation between elements as text;
            // outside a Sample they mean nothing.
            if (scope != Scope::Sample)
                continue;
            // A comment or CDATA section inside the data makes the reader deliver it in pieces,
            // and the first piece has already been decoded as a complete sample.
            if (sampleHasData)
                return fail("Sample \"" + sampleId + "\": data is split by other nodes");
            const char* text = xml->text().c_str();
            size_t textLength = xml->text().size();
            std::string bytes;
            if (!decodeSampleText(text, textLength, bytes))
                return fail("Sample \"" + sampleId + "\": data is not valid base64 (or above 64 MB)");
            auto sample = std::make_unique<SampleData>();
            sample->id = sampleId;
            std::string why;
            // The last argument is what remains of the bank's sound budget, counted in floats. The
            // subtraction is unsigned, so it relies on decodeSample keeping within the limit it is
            // given.
            Result r = decodeSample(bytes, *sample, why, kMaxBankSoundBytes / sizeof(float) - soundValues);
            // Does not go through fail, because the decoder's own result code is handed on instead
            // of ErrFileBad.
            if (r != Result::Ok) {
                error = "Sample \"" + sampleId + "\": " + why;
                out = BankContent{};
                return r;
            }
            soundValues += sample->samples.size();
            out.bytes += sample->samples.size() * sizeof(float);
            samplesById[sampleId] = sample.get();
            out.samples.push_back(std::move(sample));
            sampleHasData = true;
        } else if (type == BankXmlReader::Node::ElementEnd) {
            // The reader has already matched each end tag with its start tag, so here the name
            // only has to fit the scope. Ends of skipped elements usually match nothing and change
            // nothing.
            std::string name = xml->name();
            if (scope == Scope::Sample && name == "Sample") {
                if (!sampleHasData)
                    return fail("Sample \"" + sampleId + "\" has no data");
                scope = Scope::Bank;
            } else if (scope == Scope::Parameter && name == "Parameter") {
                scope = Scope::Event;
            } else if (scope == Scope::Event && (name == "Event" || name == "Snapshot")) {
                scope = Scope::Bank;
            } else if (scope == Scope::Vca && name == "VCA") {
                scope = Scope::Bank;
            } else if (scope == Scope::Bank && name == "SoundBank") {
                closedRoot = true;
                // Reading stops at the closing root tag, so whatever follows it is not looked at
                // and cannot fail the bank.
                break;
            }
        }
    }
    if (!sawRoot)
        return fail("no SoundBank element");
    if (!closedRoot)
        return fail("bank is truncated or badly nested (no closing SoundBank)");

    // All samples are known now, so ids can be replaced by pointers. References are walked in the
    // order they were read, which keeps each event's sounds in bank order.
    for (size_t i = 0; i < soundRefs.size(); ++i) {
        auto it = samplesById.find(soundRefs[i].second);
        if (it == samplesById.end())
            return fail(soundRefs[i].first->path + ": Sound refers to unknown sample \"" + soundRefs[i].second + "\"");
        soundRefs[i].first->sounds.push_back(SoundRef{it->second, soundLoops[i]});
    }
    for (auto& e : out.events) {
        if (!e->snapshot && e->sounds.empty())
            return fail(e->path + ": event has no Sound");
        double longest = 0.0;
        bool loops = false;
        for (const SoundRef& s : e->sounds) {
            // An event is as long as its longest sound: 66150 frames at 44100 Hz are 1.5 seconds,
            // stored as 1500 ms. The cast makes this a floating-point division, which keeps the
            // fraction.
            longest = std::max(longest, static_cast<double>(s.sample->frameCount) / s.sample->sampleRate);
            loops = loops || s.loop;
        }
        // A single looping sound is enough to stop an event from being one-shot. Snapshots have no
        // sounds, so they are never one-shot and have length 0.
        e->oneshot = !e->snapshot && !loops;
        e->lengthMs = static_cast<int>(std::lround(longest * 1000.0));
    }
    // Adds the bank's text to the decoded sound already counted sample by sample.
    out.bytes += length;
    return Result::Ok;
}

} // namespace snd
