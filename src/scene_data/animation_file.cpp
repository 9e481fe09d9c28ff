/*
 * Turns parsed JSON into an AnimationClip, resolving each track's "Type.field" text to a
 * registered field and checking its keys against that field's width. ReadAnimationFile walks the
 * top-level keys and hands each entry of "tracks" to ClipReader, where Track calls Field, then
 * Keys, which calls KeyValue. Faults go to Issues and clear one shared flag, while reading mostly
 * carries on so that one pass can report several. The clip is returned only if that flag is still
 * set at the end, so callers never see a partly filled one.
 */
#include "scene_data/animation_file.h"

#include "platform/engine/type_registry.h"
#include "scene_data/suggest.h"
#include "scene_data/value_reader.h"

#include <cmath>

namespace folio::scene_data {

namespace {

// Keeps references to the file name and the issue list, so both must outlive the reader;
// ReadAnimationFile holds it on the stack for a single call.
class ClipReader {
public:
    ClipReader(const std::string& f, Issues& i) : file(f), issues(i) {}

    // The result is false every time, so a caller can report and leave in one return statement.
    // Nothing sets ok back to true, so one fault anywhere is enough to drop the clip.
    bool Fail(const std::string& where, std::string message) {
        issues.Error(file, where, std::move(message));
        ok = false;
        return false;
    }

    // NaN would slip past the "< 0" test, hence the separate isfinite check. On a fault out keeps
    // its earlier value.
    bool Seconds(const Json& j, const std::string& where, double& out) {
        if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < 0)
            return Fail(where, "expected seconds (a number >= 0), got " + Dump(j));
        out = j.get<double>();
        return true;
    }

    // "Type.field" or "MeshRenderer.material._Entry".
    bool Field(const Json& j, const std::string& where, AnimationClip::Track& t) {
        if (!j.is_string())
            return Fail(where, "expected \"Type.field\", got " + JsonKind(j));
        std::string text = j.get<std::string>();
        auto dot = text.find('.');
        if (dot == std::string::npos)
            return Fail(where, "expected \"Type.field\", got " + text);
        // Only the first dot separates type from field. "MeshRenderer.material._Color" gives
        // typeName "MeshRenderer" and rest "material._Color", which is split again below into the
        // field "material" and the entry "_Color".
        std::string typeName = text.substr(0, dot), rest = text.substr(dot + 1);
        t.type = TypeRegistry::Instance().Find(typeName);
        // Settings types are registered too, but a track may not name one, so they get the same
        // message as a type that does not exist.
        if (!t.type || t.type->category == TypeCategory::Settings)
            return Fail(where, "unknown type " + typeName);
        auto entryDot = rest.find('.');
        // Without a second dot entryDot is npos, and substr then takes the whole of rest as the
        // field name.
        std::string fieldName = rest.substr(0, entryDot);
        t.field = t.type->FindField(fieldName);
        if (!t.field) {
            std::vector<std::string> names;
            for (auto& f : t.type->fields)
                names.push_back(f.name);
            return Fail(where,
                        typeName + " has no field " + fieldName + DidYouMean(fieldName, names));
        }
        FieldKind kind = t.field->type.kind;
        // Material fields of other types fall through to the checks below and are refused there,
        // as no width fits them.
        if (kind == FieldKind::Material && typeName == "MeshRenderer") {
            // Both "MeshRenderer.material" and "MeshRenderer.material." are refused, since neither
            // names an entry.
            if (entryDot == std::string::npos || entryDot + 1 == rest.size())
                return Fail(where, "name the material entry: " + text + "._Color");
            t.entry = rest.substr(entryDot + 1);
            t.width = 0; // a colour or a number, as the keys say
            return true;
        }
        if (entryDot != std::string::npos)
            return Fail(where, typeName + "." + fieldName + " has no entries");
        if (!t.field->set || !t.field->writable)
            return Fail(where, text + " cannot be set");
        // The width is the count of floats one key adds to values, and KeyValue holds each key to
        // it. A new kind of keyed field needs a width here and a matching text in kWhat.
        if (kind == FieldKind::Float)
            t.width = 1;
        else if (kind == FieldKind::Vector3)
            t.width = 3;
        else if (kind == FieldKind::Color)
            t.width = 4;
        else
            return Fail(where, text + " is a " + t.field->type.Describe() +
                                   ": only float, vector and colour fields can be keyed");
        return true;
    }

    // The numbers of one key's value: width 0 takes whichever of a number or a colour it finds.
    bool KeyValue(const Json& j, const std::string& where, AnimationClip::Track& t) {
        // Anything that is neither a number nor an array gets -1, which equals no track width and
        // so ends in the message below.
        int width = j.is_number() ? 1 : j.is_array() ? int(j.size()) : -1;
        // The first number or colour settles an open width for the rest of the track. If the first
        // key holds [1, 0, 0, 1], width becomes 4, and a later key holding 0.5 is refused.
        if (t.width == 0 && (width == 1 || width == 4))
            t.width = width;
        // Indexed by track width. Field sets 0, 1, 3 or 4, and 0 has its own wording below, so the
        // blank entries are not shown.
        static const char* kWhat[] = {"", "a number", "", "a vector [x, y, z]",
                                      "a colour [r, g, b, a]"};
        if (width != t.width)
            return Fail(where,
                        std::string("expected ") +
                            (t.width ? kWhat[t.width] : "a number or a colour [r, g, b, a]") +
                            ", got " + Dump(j));
        if (width == 1) {
            if (!std::isfinite(j.get<double>()))
                return Fail(where, "expected a finite number, got " + Dump(j));
            t.values.push_back(j.get<float>());
            return true;
        }
        // Components are appended as they are checked, so a bad third one leaves two floats in
        // values without a key time. That is harmless only because Fail has cleared ok and the
        // clip will be dropped.
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number() || !std::isfinite(j[i].get<double>()))
                return Fail(IndexPath(where, i), "expected a number, got " + Dump(j[i]));
            t.values.push_back(j[i].get<float>());
        }
        return true;
    }

    // Expects t.width to be set by Field already. A faulty key is reported and skipped, and the
    // keys after it are still checked.
    void Keys(const Json& j, const std::string& where, AnimationClip::Track& t) {
        if (!j.is_array() || j.empty()) {
            Fail(where, "expected a list of [time, value] keys, got " + JsonKind(j));
            return;
        }
        for (size_t k = 0; k < j.size(); ++k) {
            std::string at = IndexPath(where, k);
            const Json& key = j[k];
            if (!key.is_array() || key.size() != 2) {
                Fail(at, "expected [time, value], got " + JsonKind(key));
                continue;
            }
            double time = 0;
            if (!Seconds(key[0], IndexPath(at, 0), time))
                continue;
            // Equal times are refused as well: with 0, 0.5, 0.5 the third key fails. The
            // comparison is with the last accepted key, so in 0, 2, 1, 1.5 both 1 and 1.5 are
            // reported.
            if (!t.times.empty() && time <= t.times.back()) {
                Fail(IndexPath(at, 0), "key times must rise: " + Dump(key[0]) + " after " +
                                           Dump(Json(t.times.back())));
                continue;
            }
            // The time is stored only once its value has been accepted, so a key with a bad value
            // does not raise the bar for the next one.
            if (KeyValue(key[1], IndexPath(at, 1), t))
                t.times.push_back(time);
        }
    }

    // Faulty tracks are kept too, so that the clip's indices stay those of the file.
    void Track(const Json& j, const std::string& where, AnimationClip& clip) {
        // The reference stays valid because nothing else is added to clip.tracks before this call
        // returns.
        AnimationClip::Track& t = clip.tracks.emplace_back();
        if (!j.is_object()) {
            Fail(where, "expected a track object, got " + JsonKind(j));
            return;
        }
        bool hasField = false, hasKeys = false;
        for (auto& [key, value] : j.items()) {
            std::string at = JoinPath(where, key);
            if (key == "target") {
                if (value.is_string())
                    t.target = value.get<std::string>();
                else
                    Fail(at, "expected a path \"Child/Path\" or \"\", got " + JsonKind(value));
            } else if (key == "field") {
                hasField = Field(value, at, t);
                if (!hasField)
                    return; // the keys cannot be read without the field's kind
            } else if (key == "keys") {
                // Keys are checked against the width that Field sets, so the order in which
                // items() yields the two matters.
                if (!hasField) {
                    Fail(where, "\"field\" must come before \"keys\"");
                    return;
                }
                Keys(value, at, t);
                // Set even if Keys found faults, which keeps a bad list from also being reported
                // as a missing one.
                hasKeys = true;
            } else {
                Fail(at, "unknown key " + key);
            }
        }
        // "Arm/Hand" passes, "/Arm" and "Arm/" do not. Emptiness is tested first because front()
        // and back() are undefined on an empty string.
        if (!t.target.empty() && (t.target.front() == '/' || t.target.back() == '/'))
            Fail(JoinPath(where, "target"), "a path below the animated object, not " + t.target);
        // A field that failed to resolve has already returned above, so hasField is false here
        // only when the key was absent.
        if (!hasField)
            Fail(where, "a track needs a \"field\"");
        else if (!hasKeys)
            Fail(where, "a track needs \"keys\"");
    }

    bool ok = true;

private:
    const std::string& file;
    Issues& issues;
};

} // namespace

std::shared_ptr<AnimationClip> ReadAnimationFile(const std::string& rel, const Json& j,
                                                 Issues& issues) {
    ClipReader r(rel, issues);
    if (!j.is_object()) {
        r.Fail("", "expected an animation object, got " + JsonKind(j));
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    bool hasLength = false, hasTracks = false;
    for (auto& [key, value] : j.items()) {
        if (key == "format") {
            // A value that is not a string compares unequal too, so wrong kinds and wrong versions
            // share this message.
            if (value != "folio-animation/1")
                r.Fail(key, "expected \"folio-animation/1\", got " + Dump(value));
        } else if (key == "length") {
            hasLength = r.Seconds(value, key, clip->length);
        } else if (key == "loop") {
            if (value.is_boolean())
                clip->loop = value.get<bool>();
            else
                r.Fail(key, "expected bool, got " + JsonKind(value));
        } else if (key == "tracks") {
            // Set before the value is checked, so that a malformed list is not reported a second
            // time as missing.
            hasTracks = true;
            if (!value.is_array() || value.empty()) {
                r.Fail(key, "expected a list of tracks, got " + JsonKind(value));
                continue;
            }
            for (size_t i = 0; i < value.size(); ++i)
                r.Track(value[i], IndexPath(key, i), *clip);
        } else {
            r.Fail(key, "unknown key " + key);
        }
    }
    if (!j.contains("format"))
        r.Fail("", "missing \"format\": \"folio-animation/1\"");
    // A length that is present but invalid was reported by Seconds, so only an absent one is
    // reported here.
    if (!hasLength && !j.contains("length"))
        r.Fail("", "missing \"length\" (seconds)");
    if (!hasTracks)
        r.Fail("", "missing \"tracks\"");
    // Waits until all keys are read because "length" may come after "tracks". Times rise within a
    // track, so looking at the last one is enough: with length 2, a last key at 2 passes and one
    // at 2.5 fails.
    for (size_t i = 0; i < clip->tracks.size(); ++i)
        if (!clip->tracks[i].times.empty() && clip->tracks[i].times.back() > clip->length)
            r.Fail(IndexPath("tracks", i) + ".keys",
                   "a key lies after the clip's length " + Dump(Json(clip->length)));
    if (!r.ok)
        return nullptr;
    clip->name = rel;
    return clip;
}

} // namespace folio::scene_data
