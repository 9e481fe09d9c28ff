/*
 * Loads what a book's files name: scenes, templates, settings, animations, media and meshes.
 * LoadAsset is the way in for a field's JSON value; it picks a loader by the field's kind and the
 * value's form. Loaders look in `cache` first, so references to one asset share one object, and a
 * null entry marks a file that exists but was refused, whose faults are then not reported again.
 * ReadScene stands apart: it builds a new object on each call. Two more tables support this:
 * `settingsTypes` remembers which type each settings file holds, and `templateStack` lists the
 * templates being read at the moment.
 */
#include "scene_data/book_reader.h"

#include "scene_data/animation_file.h"
#include "scene_data/book_path.h"
#include "scene_data/gltf_file.h"
#include "scene_data/media_probe.h"
#include "scene_data/suggest.h"
#include "scene_data/tree_reader.h"
#include "scene_data/value_reader.h"

#include <algorithm>
#include <cmath>

namespace folio::scene_data {

namespace {

// Bounds the recursion of LoadTemplate: 16 templates may be open at once, and a 17th inside them
// is refused.
constexpr size_t kMaxTemplateNesting = 16;

// The kind is part of the key, so one path used as two kinds gets two entries, and a cached
// pointer can be cast to the class of its kind. Callers add "primitive:", "named:" or
// "descriptor:" for assets that have no file.
std::string CacheKey(FieldKind kind, const std::string& name) {
    return std::to_string(static_cast<int>(kind)) + ":" + name;
}

// The match is exact: "Cube" is no primitive and ends in LoadAsset's "unknown primitive" error,
// whose text lists these same names.
bool IsPrimitiveMesh(const std::string& name) {
    return name == "cube" || name == "sphere" || name == "quad" || name == "cylinder";
}

// `suffix` in lower case; the path's case does not matter.
bool EndsWith(const std::string& rel, std::string_view suffix) {
    // Without this the unsigned subtraction below would wrap for a path shorter than the suffix.
    if (rel.size() < suffix.size())
        return false;
    // For "A.GLB" and ".glb" the offset is 5 - 4 = 1, so characters 1 to 4 are compared in lower
    // case. The cast matters for non-ASCII bytes: tolower is undefined for negative values other
    // than EOF.
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(rel[rel.size() - suffix.size() + i])) !=
            suffix[i])
            return false;
    return true;
}

bool IsGltfPath(const std::string& rel) {
    return EndsWith(rel, ".gltf") || EndsWith(rel, ".glb");
}

} // namespace

std::shared_ptr<Asset> BookReader::PrimitiveMesh(const std::string& name) {
    std::string key = CacheKey(FieldKind::Mesh, "primitive:" + name);
    // operator[] inserts a null slot on first use, and it is filled at once, so every "cube" in
    // the book shares one Mesh.
    auto& slot = cache[key];
    if (!slot) {
        auto m = std::make_shared<Mesh>();
        m->primitive = name;
        m->name = name;
        slot = m;
    }
    return slot;
}

// The clip carries only its name and no file is looked for, so a misspelt name cannot be noticed
// here.
std::shared_ptr<Asset> BookReader::NamedClip(const std::string& name) {
    auto& slot = cache[CacheKey(FieldKind::AnimationClip, "named:" + name)];
    if (!slot) {
        auto c = std::make_shared<AnimationClip>();
        c->name = name;
        slot = c;
    }
    return slot;
}

std::shared_ptr<Asset> BookReader::LoadAnimation(const std::string& rel,
                                                 const std::string& referrer,
                                                 const std::string& where, Issues& issues) {
    std::string key = CacheKey(FieldKind::AnimationClip, rel);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    Json j;
    if (!ReadAssetJson(key, rel, referrer, where, j, issues))
        return nullptr;
    std::shared_ptr<AnimationClip> clip = ReadAnimationFile(rel, j, issues);
    if (clip)
        clip->file = (root / rel).string();
    // Null is cached too: the faults were reported under the animation file's own name, and a
    // second reference need not repeat them.
    cache[key] = clip;
    return clip;
}

bool BookReader::ReadAssetJson(const std::string& key, const std::string& rel,
                               const std::string& referrer, const std::string& where, Json& j,
                               Issues& issues) {
    if (ReadJson(rel, referrer, where, j, issues))
        return true;
    // A file that exists but cannot be read or parsed is marked as refused, so later references
    // stay quiet. A missing file is not cached, so each place that names it gets its own error.
    if (Exists(rel))
        cache[key] = nullptr;
    return false;
}

BookReader::BookReader(std::filesystem::path r, ReadOptions o)
    : root(std::move(r)), options(std::move(o)) {}

bool BookReader::Exists(const std::string& relPath) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(root / relPath, ec);
}

// `relPath` must already be normalised: it is joined to the root as it is, and an absolute path
// would replace the root. A file that cannot be read is blamed on the referrer at `where`; syntax
// faults go to ParseJson under the file's own path.
bool BookReader::ReadJson(const std::string& relPath, const std::string& referrer,
                          const std::string& where, Json& out, Issues& issues) {
    std::string text;
    FileRead r = ReadFileBounded(root / relPath, options.maxFileBytes, text);
    if (r != FileRead::Ok) {
        issues.Error(referrer, where, Describe(r, relPath, options.maxFileBytes));
        return false;
    }
    return ParseJson(text, relPath, out, issues, options.maxFileBytes);
}

// Not cached, because ReadScenes writes the book.json name into the result: two entries naming one
// file each need their own object. Null means the path was refused, the file could not be read or
// parsed, or it is not an object; other faults still return the scene, with the issues noted.
std::shared_ptr<SceneData> BookReader::ReadScene(const std::string& relPath,
                                                 const std::string& referrer,
                                                 const std::string& referrerWhere, Issues& issues) {
    std::string why;
    auto rel = NormaliseBookPath(relPath, why);
    if (!rel) {
        issues.Error(referrer, referrerWhere, why);
        return nullptr;
    }
    Json j;
    if (!ReadJson(*rel, referrer, referrerWhere, j, issues))
        return nullptr;
    if (!j.is_object()) {
        issues.Error(*rel, "", "expected a scene object, got " + JsonKind(j));
        return nullptr;
    }
    auto scene = std::make_shared<SceneData>();
    scene->file = *rel;
    TreeReader tree(*this, issues, *rel);
    for (auto& [key, value] : j.items()) {
        if (key == kSchemaKey) {
            continue;
        } else if (key == "format") {
            if (value != "folio-scene/1")
                issues.Error(*rel, key, "expected \"folio-scene/1\", got " + Dump(value));
        } else if (key == "name") {
            if (value.is_string())
                scene->name = value.get<std::string>();
            else
                issues.Error(*rel, key, "expected string, got " + JsonKind(value));
        } else if (key == "objects") {
            if (!value.is_array()) {
                issues.Error(*rel, key, "expected array of objects, got " + JsonKind(value));
                continue;
            }
            // Sized once before reading, so the nodes do not move while ReadObject fills them in
            // place.
            scene->roots.resize(value.size());
            for (size_t i = 0; i < value.size(); ++i)
                tree.ReadObject(value[i], IndexPath(key, i), scene->roots[i]);
        } else {
            // An error here, whereas an unknown key in book.json is only a warning.
            issues.Error(*rel, key, "unknown key " + key);
        }
    }
    // References are checked after the key loop, with all roots handed over together, so an object
    // may refer to one that comes later in the file.
    std::vector<const TemplateNode*> roots;
    for (auto& r : scene->roots)
        roots.push_back(&r);
    tree.CheckReferences(roots);
    return scene;
}

// Forms that are not paths are taken out before normalising: a clip object goes to LoadDescriptor,
// mesh "cube" to PrimitiveMesh, animation "walk" to NamedClip. "walk.json" goes on as a path and
// reaches LoadAnimation.
std::shared_ptr<Asset> BookReader::LoadAsset(const FieldType& type, const Json& j,
                                             const std::string& referrer, const std::string& where,
                                             Issues& issues) {
    bool clip = type.kind == FieldKind::AudioClip || type.kind == FieldKind::VideoClip;
    if (j.is_object() && clip)
        return LoadDescriptor(type.kind, j, referrer, where, issues);
    if (!j.is_string()) {
        issues.Error(referrer, where,
                     std::string("expected file path") + (clip ? " or clip {name, length}" : "") +
                         ", got " + JsonKind(j));
        return nullptr;
    }
    if (type.kind == FieldKind::Mesh && IsPrimitiveMesh(j.get<std::string>()))
        return PrimitiveMesh(j.get<std::string>());
    if (type.kind == FieldKind::AnimationClip && !EndsWith(j.get<std::string>(), ".json"))
        return NamedClip(j.get<std::string>());
    std::string why;
    auto rel = NormaliseBookPath(j.get<std::string>(), why);
    if (!rel) {
        issues.Error(referrer, where, why);
        return nullptr;
    }
    // A mistyped primitive such as "cub" gets this far as if it were a path; it is refused by its
    // ending, without looking on disk.
    if (type.kind == FieldKind::Mesh && !IsGltfPath(*rel)) {
        issues.Error(referrer, where,
                     "unknown primitive " + *rel +
                         ": expected cube, sphere, quad, cylinder or a .gltf/.glb file");
        return nullptr;
    }
    if (type.kind == FieldKind::Template)
        return LoadTemplate(*rel, referrer, where, issues);
    if (type.kind == FieldKind::AnimationClip)
        return LoadAnimation(*rel, referrer, where, issues);
    if (type.kind != FieldKind::Settings)
        return LoadFileAsset(type.kind, *rel, referrer, where, issues);
    auto settings = LoadSettings(*rel, referrer, where, issues);
    const TypeInfo* wanted = TypeRegistry::Instance().Find(type.typeName);
    auto held = settingsTypes.find(*rel);
    // The types must be identical, compared by their registry entry. The mismatch belongs to this
    // reference and not to the file, so the cache keeps the object for fields that want its type.
    // If the wanted type is not registered, nothing is compared.
    if (settings && wanted && held != settingsTypes.end() && held->second != wanted) {
        issues.Error(referrer, where,
                     *rel + " holds " + held->second->name + ", not " + wanted->name);
        return nullptr;
    }
    return settings;
}

std::shared_ptr<Asset> BookReader::LoadFileAsset(FieldKind kind, const std::string& rel,
                                                 const std::string& referrer,
                                                 const std::string& where, Issues& issues) {
    std::string key = CacheKey(kind, rel);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    std::filesystem::path file = root / rel;
    if (!Exists(rel)) {
        issues.Error(referrer, where, "missing file " + rel);
        return nullptr; // not cached: every reference to a missing file is reported
    }
    std::string why;
    // Stays null until a probe succeeds, so the test after the branches covers a failure of any
    // probe, with `why` giving the reason.
    std::shared_ptr<Asset> asset;
    if (kind == FieldKind::Sprite) {
        auto s = std::make_shared<Sprite>();
        if (ProbeImageSize(file, s->width, s->height, why))
            asset = s;
    } else if (kind == FieldKind::AudioClip) {
        auto a = std::make_shared<AudioClip>();
        if (ProbeAudioLength(file, a->length, why))
            asset = a;
    } else if (kind == FieldKind::VideoClip) {
        auto v = std::make_shared<VideoClip>();
        if (ProbeVideoLength(file, v->length, why))
            asset = v;
    } else if (kind == FieldKind::Mesh) {
        auto m = std::make_shared<Mesh>();
        if (ProbeGltf(file, root, why, m.get())) {
            m->root = root.string();
            asset = m;
        }
    }
    if (!asset)
        issues.Error(referrer, where, rel + ": " + why);
    else {
        asset->name = rel;
        asset->file = file.string();
    }
    // A failed probe is cached as null: the file is probed once and reported at the first
    // reference only.
    cache[key] = asset;
    return asset;
}

std::shared_ptr<Asset> BookReader::LoadDescriptor(FieldKind kind, const Json& j,
                                                  const std::string& referrer,
                                                  const std::string& where, Issues& issues) {
    bool video = kind == FieldKind::VideoClip;
    bool ok = true;
    std::string name;
    // -1 means not given; data cannot produce it, as `number` refuses negatives. A length of 0 is
    // therefore valid.
    double length = -1, prepare = 0;
    auto number = [&](const Json& v, const std::string& key, double& out) {
        if (v.is_number() && v.get<double>() >= 0 && std::isfinite(v.get<double>()))
            out = v.get<double>();
        else {
            issues.Error(referrer, JoinPath(where, key),
                         "expected seconds (a number >= 0), got " + JsonKind(v));
            ok = false;
        }
    };
    for (auto& [key, value] : j.items()) {
        if (key == "name") {
            if (value.is_string() && !value.get<std::string>().empty())
                name = value.get<std::string>();
            else {
                issues.Error(referrer, JoinPath(where, key),
                             "expected a non-empty string, got " + JsonKind(value));
                ok = false;
            }
        } else if (key == "length") {
            number(value, key, length);
        } else if (key == "prepareTime" && video) {
            number(value, key, prepare);
        } else {
            // "prepareTime" on an audio clip also ends here, since only video accepts it.
            issues.Error(referrer, JoinPath(where, key), "unknown key " + key);
            ok = false;
        }
    }
    // Checked only while `ok` holds, so a bad value already reported does not also count as
    // absent: {"name": "a", "length": -1} gives one error, and {"name": "a"} gives this one.
    if (ok && (name.empty() || length < 0)) {
        issues.Error(referrer, where, "a clip descriptor needs a name and a length");
        ok = false;
    }
    if (!ok)
        return nullptr;
    std::string key = CacheKey(kind, "descriptor:" + name);
    if (auto it = cache.find(key); it != cache.end()) {
        // One name, one clip: a second description must say the same.
        bool same = video ? [&] {
            // The cast holds because the kind is part of the key, and the entry is not null
            // because a faulty descriptor returns before it is cached. The times are compared
            // exactly; 1.5 and 1.50 parse to the same double.
            auto* v = static_cast<VideoClip*>(it->second.get());
            return v->length == length && v->prepareTime == prepare;
        }()
                          : static_cast<AudioClip*>(it->second.get())->length == length;
        if (!same) {
            issues.Error(referrer, where,
                         "clip " + name + " is described elsewhere with other times");
            return nullptr;
        }
        return it->second;
    }
    std::shared_ptr<Asset> asset;
    if (video) {
        auto v = std::make_shared<VideoClip>();
        v->length = length;
        v->prepareTime = prepare;
        asset = v;
    } else {
        auto a = std::make_shared<AudioClip>();
        a->length = length;
        asset = a;
    }
    asset->name = name;
    cache[key] = asset;
    return asset;
}

// The cache entry is written only at the end, so a template still being read is found on the stack
// and not in the cache. If A contains B and B contains A, the stack is [A, B] when A is asked for
// again: that is an error, and B and then A are cached as null.
std::shared_ptr<Template> BookReader::LoadTemplate(const std::string& rel,
                                                   const std::string& referrer,
                                                   const std::string& where, Issues& issues) {
    std::string key = CacheKey(FieldKind::Template, rel);
    if (auto it = cache.find(key); it != cache.end())
        return std::static_pointer_cast<Template>(it->second);
    if (std::find(templateStack.begin(), templateStack.end(), rel) != templateStack.end()) {
        issues.Error(referrer, where, "template " + rel + " contains itself");
        return nullptr;
    }
    // Not cached, because the depth belongs to this chain of templates: the same file may load
    // well from a shallower one.
    if (templateStack.size() >= kMaxTemplateNesting) {
        issues.Error(referrer, where,
                     "templates nested deeper than " + std::to_string(kMaxTemplateNesting));
        return nullptr;
    }
    Json j;
    if (!ReadAssetJson(key, rel, referrer, where, j, issues))
        return nullptr;
    // There is no return between this push and the pop below, which keeps the stack balanced.
    templateStack.push_back(rel);
    // `issues` is shared with nested loads, so an error raised while reading an inner template
    // also discards this one.
    size_t before = issues.ErrorCount();
    auto t = std::make_shared<Template>();
    t->name = rel;
    TreeReader tree(*this, issues, rel);
    // "format" and the schema key belong to the file, not to the object. They are removed because
    // the whole JSON is then read as the root object.
    if (j.is_object() && j.contains("format")) {
        if (j["format"] != "folio-template/1")
            issues.Error(rel, "format", "expected \"folio-template/1\", got " + Dump(j["format"]));
        j.erase("format");
    }
    if (j.is_object())
        j.erase(kSchemaKey);
    tree.ReadObject(j, "", t->root);
    tree.CheckReferences({&t->root});
    templateStack.pop_back();
    if (issues.ErrorCount() != before)
        t = nullptr;
    cache[key] = t;
    return t;
}

// Takes no wanted type, since ReadUnreferencedFiles has none to give; LoadAsset compares the type
// afterwards.
std::shared_ptr<SettingsObject> BookReader::LoadSettings(const std::string& rel,
                                                         const std::string& referrer,
                                                         const std::string& where, Issues& issues) {
    std::string key = CacheKey(FieldKind::Settings, rel);
    if (auto it = cache.find(key); it != cache.end())
        return std::static_pointer_cast<SettingsObject>(it->second);
    Json j;
    if (!ReadAssetJson(key, rel, referrer, where, j, issues))
        return nullptr;
    auto settings = ReadSettingsFile(rel, j, issues);
    cache[key] = settings;
    return settings;
}

std::shared_ptr<SettingsObject> BookReader::ReadSettingsFile(const std::string& rel, const Json& j,
                                                             Issues& issues) {
    if (!j.is_object()) {
        issues.Error(rel, "", "expected a settings object, got " + JsonKind(j));
        return nullptr;
    }
    // Looked up before the loop because the fields can only be read once the type is known, and
    // "type" need not come first in the file.
    auto typeName = j.find("type");
    if (typeName == j.end() || !typeName->is_string()) {
        issues.Error(rel, "type", "a settings file needs a \"type\" string");
        return nullptr;
    }
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName->get<std::string>());
    if (!type || type->category != TypeCategory::Settings || !type->createSettings) {
        // Only settings types are offered as suggestions, so a component's name, for instance, is
        // not proposed.
        std::vector<std::string> names;
        for (const TypeInfo* t : TypeRegistry::Instance().All())
            if (t->category == TypeCategory::Settings)
                names.push_back(t->name);
        issues.Error(rel, "type",
                     "unknown settings type " + typeName->get<std::string>() +
                         DidYouMean(typeName->get<std::string>(), names));
        return nullptr;
    }
    std::shared_ptr<SettingsObject> settings = type->createSettings();
    settings->name = rel;
    // Noted even if a field fails below; LoadAsset consults it only when the settings object is
    // not null.
    settingsTypes[rel] = type;
    ValueReader values(this, issues, rel, ReferenceMode::Forbidden);
    bool ok = true;
    // A fault clears `ok` and the loop goes on, so one run reports every bad field.
    for (auto& [key, value] : j.items()) {
        if (key == "type" || key == kSchemaKey)
            continue;
        const FieldInfo* field = type->FindField(key);
        if (!field) {
            std::vector<std::string> names;
            for (auto& f : type->fields)
                names.push_back(f.name);
            issues.Error(rel, key, type->name + " has no field " + key + DidYouMean(key, names));
            ok = false;
            continue;
        }
        if (!field->writable || !field->set) {
            issues.Error(rel, key, type->name + "." + key + " cannot be set from data");
            ok = false;
            continue;
        }
        Value v;
        if (!values.Read(field->type, value, key, v)) {
            ok = false;
            continue;
        }
        std::string error;
        // The setter can still refuse a value that was read correctly; if it gives no reason, a
        // general message stands in.
        if (!field->set(static_cast<SettingsObject*>(settings.get()), v, error)) {
            issues.Error(rel, key, error.empty() ? "value of the wrong kind" : error);
            ok = false;
        }
    }
    // A partly filled object does not get out: one bad field gives null, which LoadSettings
    // caches.
    return ok ? settings : nullptr;
}

} // namespace folio::scene_data
