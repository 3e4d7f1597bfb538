// The layout loader: JSON object trees into objects and components, strict
// about every member so that a typo in an asset fails loudly with its place.
#include "engine/core/Layout.h"

#include "base/File.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {
namespace {

using nlohmann::json;

// One object reference read from the file but not yet resolved. `ref` points into a component that
// its object owns through a unique_ptr, so the address stays good while the tree grows around it.
struct PendingRef {
    ObjectRef* ref;
    std::string where;  // "Canvas/list: ScrollView: field \"content\""
};

// Builds one tree in two passes: BuildObject recurses through the nodes and AddComponent queues
// each object reference in `refs`, then Build resolves the queue. An instance serves a single
// Build call, since `refs` is never cleared, and `context` is held by reference, so it must
// outlive the builder.
class Builder {
public:
    explicit Builder(const LayoutContext& context) : context(context) {}

    Result<std::unique_ptr<Object>> Build(const json& layout) {
        auto root = BuildObject(layout, "", true);
        if (!root) return root;
        // This has to wait for the whole tree, because a reference may name an object that comes
        // later in the file. Paths start below the root: in a file rooted at "Canvas",
        // "safearea/back_btn" is looked up without the "Canvas/" prefix that error messages show.
        for (const auto& pending : refs) {
            // An empty path means no reference, so the target stays null and this is no error.
            if (pending.ref->path.empty()) continue;
            pending.ref->target = root.Value()->Find(pending.ref->path);
            if (!pending.ref->target) {
                return Fail(pending.where + ": no object at \"" + pending.ref->path + "\"");
            }
        }
        return root;
    }

private:
    Error Fail(const std::string& message) const { return Error{context.label + ": " + message}; }

    Result<std::unique_ptr<Object>> BuildObject(const json& node, const std::string& parentPath,
                                                bool isRoot) {
        // Stands in for the object's path until its name is known, so that even a node without a
        // name can be placed: "Canvas/<unnamed>" for a child of "Canvas".
        const std::string here = parentPath.empty() ? std::string("<root>") : parentPath + "/<unnamed>";
        if (!node.is_object()) return Fail(here + ": expected an object");
        auto nameIt = node.find("name");
        if (nameIt == node.end()) return Fail(here + ": missing \"name\"");
        // The type test comes first because get<std::string>() throws on other kinds of value. "/"
        // is refused since it separates the names in a reference path.
        if (!nameIt->is_string() || nameIt->get<std::string>().empty() ||
            nameIt->get<std::string>().find('/') != std::string::npos) {
            return Fail(here + ": \"name\" must be a non-empty string without \"/\"");
        }
        const std::string name = nameIt->get<std::string>();
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;

        auto object = std::make_unique<Object>(name);
        Transform& t = object->GetTransform();
        // Set before the members are read, so the file can still override the stretch. Other
        // objects keep the defaults of Transform.
        if (isRoot) {
            t.anchorMin = {0, 0};
            t.anchorMax = {1, 1};
            t.sizeDelta = {0, 0};
        }

        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& key = it.key();
            const json& value = it.value();
            Result<void> r;
            // These are handled outside this loop or ignored, but must be listed here, or they
            // would be reported as unknown members.
            if (key == "name" || key == "comment" || key == "components" || key == "children") {
                continue;
            } else if (key == "active") {
                bool active = true;
                r = detail::ReadField(value, active);
                object->SetActive(active);
            } else if (key == "surviveSceneChange") {
                bool survive = false;
                r = detail::ReadField(value, survive);
                object->SetSurvivesSceneChange(survive);
            } else if (key == "anchorMin") {
                r = detail::ReadField(value, t.anchorMin);
            } else if (key == "anchorMax") {
                r = detail::ReadField(value, t.anchorMax);
            } else if (key == "anchor") {
                // nlohmann::json iterates an object's keys in sorted order, not file order, so
                // "anchor" comes before "anchorMax" and "anchorMin". With "anchor": [0.5, 0.5] and
                // "anchorMax": [1, 1], the result is min 0.5,0.5 and max 1,1, wherever the two
                // stand in the file.
                r = detail::ReadField(value, t.anchorMin);
                t.anchorMax = t.anchorMin;
            } else if (key == "pivot") {
                r = detail::ReadField(value, t.pivot);
            } else if (key == "pos") {
                r = detail::ReadField(value, t.anchoredPosition);
            } else if (key == "size") {
                r = detail::ReadField(value, t.sizeDelta);
            } else if (key == "rotation") {
                r = ReadRotation(value, t.localEuler);
            } else if (key == "scale") {
                r = ReadScale(value, t.localScale);
            } else {
                return Fail(path + ": unknown member \"" + key + "\"");
            }
            // One check serves all branches above. A failed read may already have touched the
            // object, which does no harm because the unfinished tree is dropped with the error.
            if (!r) return Fail(path + ": \"" + key + "\": " + r.ErrorText());
        }

        if (auto components = node.find("components"); components != node.end()) {
            if (!components->is_array()) return Fail(path + ": \"components\": expected an array");
            for (const json& entry : *components) {
                auto r = AddComponent(*object, entry, path);
                // The text already carries the label and path, so it is passed on as it is; Fail
                // would put the label in front twice.
                if (!r) return Error{r.ErrorText()};
            }
        }
        if (auto children = node.find("children"); children != node.end()) {
            if (!children->is_array()) return Fail(path + ": \"children\": expected an array");
            for (const json& entry : *children) {
                auto child = BuildObject(entry, path, false);
                if (!child) return child;
                // Array order becomes sibling order, and with it drawing order.
                object->AddChild(std::move(child.Value()));
            }
        }
        return object;
    }

    Result<void> AddComponent(Object& object, const json& entry, const std::string& path) {
        if (!entry.is_object()) return Fail(path + ": a component must be an object");
        auto typeIt = entry.find("type");
        if (typeIt == entry.end() || !typeIt->is_string()) {
            return Fail(path + ": a component needs \"type\", its type name");
        }
        const std::string typeName = typeIt->get<std::string>();
        const ComponentType* type = context.registry.Find(typeName);
        if (!type) return Fail(path + ": unknown component \"" + typeName + "\"");

        // Starts with the type's own defaults; fields absent from the entry keep them. On an early
        // return the unique_ptr frees the half-filled component.
        std::unique_ptr<Component> component = type->make();
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            // Reserved for the type name, so a declared field called "type" could not be set from
            // a layout.
            if (it.key() == "type") continue;
            const ComponentType::Field* field = type->FindField(it.key());
            if (!field) return Fail(path + ": " + typeName + ": unknown field \"" + it.key() + "\"");
            auto r = field->set(*component, it.value());
            if (!r) return Fail(path + ": " + typeName + ": field \"" + it.key() + "\": " + r.ErrorText());

            const std::string where = path + ": " + typeName + ": field \"" + it.key() + "\"";
            std::vector<ObjectRef*> found;
            // Collected only after the field is set: reading a list replaces the vector's storage,
            // so pointers taken earlier would dangle.
            field->refs(*component, found);
            for (ObjectRef* ref : found) refs.push_back({ref, where});
            std::vector<TemplateRef*> templates;
            field->templates(*component, templates);
            for (TemplateRef* ref : templates) {
                if (ref->name.empty()) continue;
                // The form is checked first, so templateExists is asked only about well-formed
                // names.
                if (!IsLayoutName(ref->name))
                    return Fail(where + ": \"" + ref->name + "\" is not a layout name");
                if (context.templateExists && !context.templateExists(ref->name)) {
                    return Fail(where + ": no layout \"" + ref->name + "\"");
                }
            }
        }
        object.AttachComponent(std::move(component));
        return {};
    }

    // A bare number turns about z alone: 45 gives {0, 0, 45}. The reader's own error is replaced
    // by one that names both accepted forms.
    static Result<void> ReadRotation(const json& value, Vec3& out) {
        if (value.is_number()) {
            out = {0, 0, value.get<float>()};
            return {};
        }
        auto r = detail::ReadField(value, out);
        if (!r) return Error{"expected degrees about z, or [x, y, z]"};
        return {};
    }

    // Accepts three forms: 2 gives {2, 2, 2}, [2, 3] gives {2, 3, 1}, and [2, 3, 4] is taken as it
    // stands.
    static Result<void> ReadScale(const json& value, Vec3& out) {
        if (value.is_number()) {
            const float s = value.get<float>();
            out = {s, s, s};
            return {};
        }
        // Two elements leave z at 1, which is no scaling. If either is unreadable, control falls
        // through to the last reader and the shared error.
        if (value.is_array() && value.size() == 2) {
            Vec2 xy;
            if (detail::ReadField(value, xy)) {
                out = {xy.x, xy.y, 1};
                return {};
            }
        }
        if (detail::ReadField(value, out)) return {};
        return Error{"expected a number, [x, y] or [x, y, z]"};
    }

    const LayoutContext& context;
    std::vector<PendingRef> refs;
};

}  // namespace

Result<nlohmann::json> ReadLayoutFile(const std::filesystem::path& file) {
    const auto text = base::ReadWholeFile(file);
    if (!text) return Error{file.string() + ": cannot be read"};
    // The parser reports through an exception; it stays inside this function.
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        return Error{file.string() + ": malformed JSON: " + e.what()};
    }
}

Result<std::unique_ptr<Object>> BuildLayout(const nlohmann::json& layout, const LayoutContext& context) {
    return Builder(context).Build(layout);
}

// Walks the name one segment at a time. For "templates/CardDown", the first pass checks
// "templates" and moves start to 10; the second finds no further slash, checks "CardDown" and ends
// the loop.
bool IsLayoutName(std::string_view name) {
    if (name.empty()) return false;
    size_t start = 0;
    // `<=` lets a trailing slash be caught: for "a/", start becomes 2, the name's size, and the
    // extra pass sees an empty segment and refuses it.
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string_view segment =
            name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        // Only these ASCII characters pass, so a backslash, a colon or any accented letter makes
        // the name malformed.
        for (char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '_' || c == '-' || c == ' ' || c == '.';
            if (!ok) return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace engine
